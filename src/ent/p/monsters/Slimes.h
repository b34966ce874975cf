// The platform slimes: the green slime that creeps on floors and ceilings and jumps at the hero,
// the lava slime that jumps too and sheds a tiny slime for every hit it takes, the tiny slime that
// hops out and bursts on the hero, and the fire slime that runs round blocks and shrugs off the sword.
#pragma once

#include "ent/p/Mob.h"

namespace ent::p::monsters {

class GreenSlime : public Mob {
    QV_CLASS(GreenSlime, Mob)
public:
    int32_t gravity = 0;  // 1 pulled to the floor, -1 to the ceiling
    double sleep = 0;     // steps before the next switch of gravity
    double wait = 0;      // steps before the next jump

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void updateZ(double dt) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_gravity(int32_t g);
    void updateAggro(double dt);
};

class LavaSlime : public Mob {
    QV_CLASS(LavaSlime, Mob)
public:
    double wait = 0;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void updateAggro(double dt);
};

class TinySlime : public Mob {
    QV_CLASS(TinySlime, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
};

class FireSlime : public Mob {
    QV_CLASS(FireSlime, Mob)
public:
    int32_t way = 0;   // 1 round blocks clockwise on screen, -1 the other way; never changes
    double sleep = 0;  // steps without corner tests

    // `placement`: a record with `d` ("left" reverses) and `s` (a speed factor), or nothing.
    void construct(const rt::String& kind, const rt::Value& placement, double x, double y);
    void update(double dt) override;
    bool checkPowerHit(const rt::String& power) override;
    void updateZ(double) override {}
    void initC() override;
    void updatePos(double dt) override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void updateBounds();
    // The corner test: when the face it runs on ends, the turn and then the corner move.
    void updateWay();
    void cornerMove();
};

}  // namespace ent::p::monsters
