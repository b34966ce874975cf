// The allies' projectiles of the shoot-em-up: Deza's leaf (`WDeza`: drifts and slows, then homes
// on the nearest monster within 9 degrees ahead, hurts once and ends; a trail of falling leaves)
// and Rariza's ice shard (`WRariza`: spins straight on through monsters, hurting and freezing
// each once, fading after 120 frames; a trail of snow). Both hurt in the ally's name.
#pragma once

#include <vector>

#include "ent/FighterBase.h"
#include "ent/s/Projectile.h"

namespace h3d::parts {
class Particles;
}

namespace ent::s::projectiles {

class WDeza : public Projectile {
    QV_CLASS(WDeza, Projectile)
public:
    double sp = 0;
    rt::Ref<Entity> target;
    double time = 0, a = 0, ta = 0;
    int32_t level = 0;
    double acc = 0.025;
    bool killed = false;

    void construct(Entity* owner, int32_t level, double heading, double speed);
    void update(double dt) override;
    void remove() override;
    rt::Ref<Entity> nearestTarget();
    void fx3D();
    // Whether a fighter at angle `ang` from the leaf (and `dz` apart in height, `dy` ahead when
    // negative) is a candidate.
    static bool inCone(double ang, double dz, double dy);
};

class WRariza : public Projectile {
    QV_CLASS(WRariza, Projectile)
public:
    double cpt = 0.01, ang = 0;
    std::vector<rt::Ref<FighterBase>> hitted;
    bool kill = false;
    rt::Ref<h3d::parts::Particles> P;
    double rx = 0, pmax = 0.99;

    WRariza();
    ~WRariza() override;
    void construct(Entity* owner, double heading, double speed);
    void update(double dt) override;
    void remove() override;
    void setFxs();

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::s::projectiles
