// The platform plants and fungi: the walking mushroom that puffs spores, the spore that sails,
// settles and bursts, the egg plant that fires eggs straight off the surface it grows on, and the
// pustule that pulses faster as the hero nears and bursts into blobs.
#pragma once

#include "ent/p/Mob.h"

namespace h2d {
class Bitmap;
}

namespace ent::p::monsters {

class Mushroom : public Mob {
    QV_CLASS(Mushroom, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
};

class Spore : public Mob {
    QV_CLASS(Spore, Mob)
public:
    double cpt = 0;  // steps at rest
    double ang = 0;  // flight angle
    bool stop = false;
    double vr[3] = {0, 0, 0};  // spin per step about x, y, z
    double R[3] = {0, 0, 0};   // accumulated spin
    double lt = 0;             // steps at rest before it bursts

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void die() override;
    void updateZ(double dt) override;
    void set_wkind(WeaponKind k);
};

class EggPlant : public Mob {
    QV_CLASS(EggPlant, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void updateZ(double) override {}
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
};

class Pustule : public Mob {
    QV_CLASS(Pustule, Mob)
public:
    double time = 0;  // steps before the next pulse
    rt::Ref<h2d::Bitmap> bg;  // the blotch behind it, which leaves with it
    double pulseSpeed = 0;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void add() override;
    void remove() override;
    void die() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
};

}  // namespace ent::p::monsters
