// The constructs of the top-down mode: the stone sentinel (`StoneSentinel`, "ZStoneSentinel"),
// which sleeps until the script wakes it, walks straight legs and blocks every blow from in front;
// the spinning top of the 3D levels (`Top`, "ZTop"), which chases points round the hero faster as
// it spins and which the script can steer; and the robots that add boxes, a shadow and at most a
// small behaviour to the monster base (`Turret`, `SpiderBot`, `SoldierBot`, `TankBot`,
// `MotherBrain`, `AntikBot`).
#pragma once

#include <functional>
#include <optional>

#include "ent/z/Mob.h"

namespace ent::z::monsters {

class StoneSentinel : public Mob {
    QV_CLASS(StoneSentinel, Mob)
public:
    struct WakeUp {
        double x = 0, y = 0, t = 0;
    };
    std::optional<WakeUp> wakeUp;
    double moveDist = 0, maxDist = 0;
    double nearTime = 0;  // seconds the hero has been within 5 tiles
    double stunTime = 0;  // seconds left in the blocking pose

    // The widest angle off its facing from which a blow is blocked.
    static constexpr double BLOCK_ANGLE = 1.65 * 3.141592653589793 / 4;

    void construct(const rt::String& kind, const rt::Value& value, double x, double y);
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    bool checkPowerHit(const rt::String& power) override;
    bool powerBlock(const rt::String& power) override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;

    // Whether a blow from an attacker in direction `toAttacker` is blocked by a sentinel facing `rot`.
    static bool blocks(double rot, double toAttacker);
    // The heading after a wall: a quarter turn to `side` (+1 or −1), and up to two more the same
    // way while the point 0.7 ahead in the new heading collides.
    static double turnAtWall(double rot, int side, const std::function<bool(double)>& blockedAhead);

private:
    void faceHero();
};

class Top : public Mob {
    QV_CLASS(Top, Mob)
public:
    double acc = 0, rot = 0, vx = 0, vy = 0;
    std::optional<std::pair<double, double>> target;
    double lastHit = 0;  // wall-clock seconds of the last bump sound

    // Refuses a level other than a 3D one: the top is a model.
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    bool collideWith(Entity* other) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;

protected:
    void releaseCallbacks() override;

private:
    void step(double dt);
    void clearTarget();
    rt::Callback<void()> onTarget_;
};

class Turret : public Mob {
    QV_CLASS(Turret, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
};

class SpiderBot : public Mob {
    QV_CLASS(SpiderBot, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
};

class SoldierBot : public Mob {
    QV_CLASS(SoldierBot, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
};

class TankBot : public Mob {
    QV_CLASS(TankBot, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
};

class MotherBrain : public Mob {
    QV_CLASS(MotherBrain, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
};

class AntikBot : public Mob {
    QV_CLASS(AntikBot, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
};

}  // namespace ent::z::monsters
