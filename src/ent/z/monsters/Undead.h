// Undead creatures that lie dormant until the hero comes near: the skeleton
// (`ent.z.monsters.Skeleton`, "ZSkeleton", 3D levels), which falls to pieces at every ordinary blow
// and rises again; the zombie (`Zombie`, "ZZombie"), which climbs out of its grave and wakes its
// buried neighbours; and the ectoplasm (`Ectoplasm`, "ZEctoplasm", "ZEctoplasmIce"), which drifts
// at the hero and sleeps again after every wound.
#pragma once

#include "ent/z/Mob.h"

namespace ent::z::monsters {

class Skeleton : public Mob {
    QV_CLASS(Skeleton, Mob)
public:
    bool awake = false;
    bool wasAwake = false;
    double sleepTime = 0;  // seconds in pieces
    double targetX = 0, targetY = 0;

    // Target draws before the search settles for the last one drawn.
    static constexpr int TARGET_TRIES = 200;

    void construct(const rt::String& kind, double x, double y);
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;

    // Whether a blow of this attacker really wounds a skeleton: Vadid's power or the breaker.
    static bool woundedBy(Entity* attacker);
};

// The zombie and the ectoplasm step towards a point, shouldered aside by the fighters they touch.
class Zombie : public Mob {
    QV_CLASS(Zombie, Mob)
public:
    double wait = 0;
    double targetX = 0, targetY = 0;
    int32_t attackDist = 3;
    double lastDirChange = 0;  // seconds on the wall clock

    void construct(const rt::String& kind, double x, double y);
    void die() override;
    bool canBeHit() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    bool moveBy(double dx, double dy);
    void wakeup();

    // The wall clock the turn limit reads; tests replace it.
    static double (*clock)();
};

class Ectoplasm : public Mob {
    QV_CLASS(Ectoplasm, Mob)
public:
    int32_t attackDist = 4;
    double targetX = 0, targetY = 0;
    int32_t nb = 0;

    void construct(const rt::String& kind, double x, double y);
    bool canBeHit() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
};

// One step of s × dt towards (px, py), pushed off lower-numbered fighters it touches; false when
// the move is blocked. A monster already on the point does not move.
bool stepTowards(Mob* m, double px, double py, double s, double dt, bool (*moveFn)(Mob*, double, double));

}  // namespace ent::z::monsters
