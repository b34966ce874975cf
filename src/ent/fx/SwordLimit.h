// The sparks (2D periods) or leaves (futur) a limit-break slash sheds while its sprite shows
// (`ent.fx.SwordLimit`): a spawner that stops once the sprite's alpha is below 0.1 and a mover that
// stops, taking its particle system away in 3D, once nothing it moves is left. Nothing holds the
// object but those two callbacks on `Game.event`.
#pragma once

#include <optional>
#include <vector>

#include "ent/EntityKind.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "h3d/parts/Particles.h"
#include "rt/ClassDecl.h"

class Game;
class Sprite;

namespace ent::fx {

class SwordLimit : public rt::Object {
    QV_CLASS(SwordLimit, rt::Object)
public:
    struct Spark {
        rt::Ref<h2d::Bitmap> pix;
        double vx = 0, vy = 0;
    };
    Game* game = nullptr;
    double size = 16;
    int32_t dir = 6;
    rt::Ref<Sprite> sprite;
    ProjectileKind k;
    int32_t level = 0;
    std::vector<Spark> sparks;                // 2D
    rt::Ref<h3d::parts::Particles> leaves;    // 3D

    void construct(Sprite* sprite, int32_t dir, std::optional<ProjectileKind> k, int32_t level);
    void fx2D();
    void fx3D();
};

}  // namespace ent::fx
