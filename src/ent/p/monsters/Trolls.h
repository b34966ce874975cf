// The platform trolls: the troll that blocks blows from the side it faces and swings its club,
// the troll rock that sits still and is hurt only while it throws, and the king troll, the boss of
// a fixed arena of eight perches that throws rolling rocks, leaps from perch to perch and brings
// stalactites down at each landing.
#pragma once

#include <vector>

#include "ent/p/Mob.h"

namespace h2d {
class Sprite;
}

namespace ent::p::monsters {

class Troll : public Mob {
    QV_CLASS(Troll, Mob)
public:
    rt::Ref<h2d::Sprite> marker;  // the swing's points in the HUD's debug layer

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    bool canSeeHero(double dist) override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    // The swing: its reach tested at five points along the club, step by step; one hurt at most.
    void weaponAttack();

protected:
    void releaseCallbacks() override;
};

class TrollRock : public Mob {
    QV_CLASS(TrollRock, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    bool canSeeHero(double dist) override;
    bool canAttack(double dist) override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
};

class KingTroll : public Mob {
    QV_CLASS(KingTroll, Mob)
public:
    struct Point {
        double x = 0, y = 0;
    };
    int32_t phase = 0;  // 0: unhurt, throws long-lived rocks; 1: hurt, leaps
    int32_t hits = 0;   // damaging hits since the last leap
    std::vector<Point> points;     // the eight perches
    std::vector<Point> midPoints;  // one per row, between the columns
    int32_t index = 0;             // the current or destination perch
    bool stopCollide = false;      // true while it leaps
    double timeStay = 0;           // steps before the next leap in phase 1
    bool warmup = false;

    void construct(const rt::String& kind, double x, double y);
    bool move(double dx, double dy) override;
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    void addStalactite(int32_t count);
    // The columns of the stalactites the last call dropped.
    std::vector<int32_t> lastStalactites;

private:
    double facing() const;
    void throwRock();
    void leap();
    void jumpTo(const Point& p);
    void arc(Point target);
    void land(Point target);
    void deathSequence();
};

}  // namespace ent::p::monsters
