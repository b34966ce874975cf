// The platform fliers: the bat that hangs under a roof and swoops along a fixed path to the far
// side, the eye bat that keeps its distance and lobs bolts, and the flying mine that bobs and
// drifts with the wind.
#pragma once

#include "ent/p/Mob.h"

namespace ent::p::monsters {

class Bat : public Mob {
    QV_CLASS(Bat, Mob)
public:
    double ox = 0, oy = 0;  // the swoop's reference point; oy the hanging height after a swoop
    int32_t ray = 0;        // swoop radius

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void updateZ(double) override {}
    // The dive, the low pass and the climb back under a roof, set on the sprite directly.
    void swoop();
};

class EyeBat : public Mob {
    QV_CLASS(EyeBat, Mob)
public:
    double cpt = 0;  // bob phase

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    bool canAttack(double dist) override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
};

class FlyingMine : public Mob {
    QV_CLASS(FlyingMine, Mob)
public:
    double ox = 0, oy = 0;  // rest position
    double sx = 0, sy = 0;  // bob phases
    double dx = 0;          // wind displacement

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    bool checkPowerHit(const rt::String&) override { return false; }
    void updateZ(double) override {}
    void initC() override;
    MobState set_state(MobState s) override;
};

}  // namespace ent::p::monsters
