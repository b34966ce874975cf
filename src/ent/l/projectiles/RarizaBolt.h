// One of Rariza's bolts (`ent.l.projectiles.RarizaBolt`): it flies straight on trailing falling
// sparkles, hurts and slows every robot it touches once, fades out after 60 steps and reports its
// end once; it goes when its last sparkle is gone.
#pragma once

#include <vector>

#include "ent/l/Projectile.h"
#include "rt/Function.h"

#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
namespace logic {
class LaboModeIA;
}

namespace ent::l {
class Fighter;
}

namespace ent::l::projectiles {

class RarizaBolt : public Projectile {
    QV_CLASS(RarizaBolt, Projectile)
public:
    struct Spark {
        rt::Ref<h2d::BatchElement> bmp;
        double dz = 0, speed = 0, t = 0;
    };
    double cpt = 0, ang = 0;
    int32_t level = 0;
    std::vector<Fighter*> hitted;
    bool kill = false;
    rt::Ref<logic::LaboModeIA> ia;
    rt::Ref<h2d::SpriteBatch> s;
    rt::Ref<h2d::Tile> t;
    std::vector<Spark> parts;
    rt::Callback<void()> onEnd;

    void construct(int32_t level, const rt::Ref<Fighter>& owner, rt::Callback<void()> onEnd, double x, double y, double ang);
    void update(double dt) override;
    void remove() override;
    void updateParts(double dt);
};

}  // namespace ent::l::projectiles
