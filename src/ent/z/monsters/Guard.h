// The soldiers of the stealth levels. A guard standing in a `Patrol` trigger walks the chain of
// patrol corridors (`PatrolPoint`), watches a cone in front of it, raises an alarm mark when it
// notices the hero and arrests it (the level starts over); any other guard, and the captain, fight
// with a sword sweep. The sleeping guard dozes until the hero comes very close.
#pragma once

#include <optional>
#include <vector>

#include "ent/z/Mob.h"
#include "h2d/col/Point.h"

namespace h2d {
class Bitmap;
}
namespace map {
class Trigger;
}

namespace ent::z::monsters {

// One corridor of a patrol chain: a `Patrol` trigger and its two ends. The chain's links are plain
// pointers: the guard that built the chain owns every corridor of it (a loop would otherwise hold
// itself).
class PatrolPoint : public rt::Object {
    QV_CLASS(PatrolPoint, rt::Object)
public:
    int32_t id = 0;
    PatrolPoint* prev = nullptr;
    PatrolPoint* next = nullptr;
    double speed = 0;
    double sleep = 0;
    rt::Ref<map::Trigger> trigger;
    rt::Ref<h2d::col::Point> from, to;

    static inline int32_t n = 0;

    void construct(const rt::Ref<map::Trigger>& t);
    int32_t get_x() const;
    int32_t get_y() const;
    int32_t get_x2() const;
    int32_t get_y2() const;
    // The facing of the trigger's direction: Left pi, Right 0, Up 3pi/2, Down pi/2.
    double facing() const;
    bool singleCell() const;
};

class Guard : public Mob {
    QV_CLASS(Guard, Mob)
public:
    int32_t step = 1;
    rt::Ref<PatrolPoint> pCurr;
    bool patroller = false;
    rt::Ref<h2d::col::Point> target;
    rt::Ref<h2d::Bitmap> mark;
    double cpt = 0;
    std::optional<int32_t> oldDir;
    std::vector<rt::Ref<PatrolPoint>> chain;  // every corridor of the chain, which the guard owns
    bool arrestStarted = false;
    bool catchTargeted = false;

    static constexpr int MAX_CHAIN = 11;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void remove() override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void initC() override;
    bool canSeeHero(double dist) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    // The watch, run every update for patrollers.
    virtual void guardUpdate();

    void set_wkind(WeaponKind k);
    void setPatrols();
    void updateCatch(double dt);
    void updatePatrol(double dt);
    bool training();
    void weaponAttack();

    // The sword sweep that guards and captains share: five rays of five points from the facing plus
    // half the arc, the first hit ending a ray.
    static void sweep(Mob& m);
    // The sweep's start angle and height offset for a fighter's facing.
    static double sweepStart(int32_t dir, double arc);
    static double sweepOffset(const Mob& m);

protected:
    // Shows the alarm mark over the guard.
    void showMark();
    void hideMark();
    void placeMark();
    bool heroTouches();
    void releaseCallbacks() override;
};

class GuardSleep : public Guard {
    QV_CLASS(GuardSleep, Guard)
public:
    void construct(const rt::String& kind, double x, double y);
    bool canSeeHero(double dist) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void guardUpdate() override;
};

class Captain : public Mob {
    QV_CLASS(Captain, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    void weaponAttack();
};

}  // namespace ent::z::monsters
