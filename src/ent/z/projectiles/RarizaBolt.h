// Rariza's ice bolt (`ent.z.projectiles.RarizaBolt`): flies straight, strikes the level objects
// through their power hook and the fighters other than the hero and the characters once each,
// freezing what it wounds, and sheds a snow trail. After 60 steps it fades; spent, it stops and is
// removed when its last trail particle is gone.
#pragma once

#include <vector>

#include "ent/z/Projectile.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/parts/Particles.h"


namespace ent::z::projectiles {

class RarizaBolt : public Projectile {
    QV_CLASS(RarizaBolt, Projectile)
public:
    struct Part {
        rt::Ref<h2d::BatchElement> bmp;
        double speed = 0, dz = 0, t = 0;
    };
    double cpt = 0.01;
    double ang = 0;
    int32_t level = 0;
    std::vector<rt::Ref<Entity>> hitted;
    bool kill = false;
    rt::Ref<h2d::SpriteBatch> s;
    rt::Ref<h2d::Tile> t;
    std::vector<Part> parts;
    rt::Ref<h3d::parts::Particles> P;
    double rx = 0;
    double pmax = 0.99;

    void construct(int32_t level, const rt::Ref<Entity>& owner, double x, double y, double ang);
    void update(double dt) override;
    void updateParts(double dt);
    void remove() override;

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::z::projectiles
