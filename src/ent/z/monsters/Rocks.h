// The rocks of the top-down mode: the rock creature (`Rock`, "ZRock"), which lies disguised and
// lunges in a fan in front of it; three boulders that ordinary blows cannot break (`BigRock`,
// `BombRock`, `DynamiteRock`); the rock a generator rolls down a slope, or a still one placed by
// the level (`FallingRock`); and the floating rocks of the world map (`FlyRock`).
#pragma once

#include "ent/z/Mob.h"
#include "h2d/Bitmap.h"

namespace ent::z::monsters {

class Rock : public Mob {
    QV_CLASS(Rock, Mob)
public:
    static constexpr int RAYS = 7, POINTS = 5;
    // The share of "attack" played before the fan is tested.
    static constexpr double FAN_FROM = 0.6;

    void construct(const rt::String& kind, double x, double y);
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    // Whether the fan test runs at this frame of "attack" (of n frames).
    static bool fanActive(double frame, double n) { return frame >= FAN_FROM * n; }
    // The fan's point i of ray v, for a rock at (x, y) facing rot with the weapon's range.
    static void fanPoint(double x, double y, double rot, double range, int v, int i, double& px, double& py);

private:
    void attack();
};

// What a boulder does with a blow: only the power "Vadid" hurts it.
class BigRock : public Mob {
    QV_CLASS(BigRock, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    bool checkPowerHit(const rt::String& power) override;
    bool powerBlock(const rt::String& power) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    // Whether the attacker is the power "Vadid".
    static bool isVadid(Entity* attacker);
};

class BombRock : public Mob {
    QV_CLASS(BombRock, Mob)
public:
    double vz = 0.01, zacc = 0.02;  // falling speed and its growth per frame step

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    bool checkPowerHit(const rt::String& power) override;
    bool powerBlock(const rt::String& power) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
};

class DynamiteRock : public Mob {
    QV_CLASS(DynamiteRock, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    bool checkPowerHit(const rt::String& power) override;
    bool powerBlock(const rt::String& power) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;

private:
    bool blasted_ = false;
};

class FallingRock : public Mob {
    QV_CLASS(FallingRock, Mob)
public:
    rt::Ref<Entity> owner;  // the generator that made it, or none (a still rock)
    double dx = 0, zAcc = 0, zPow = 0;

    static inline int32_t made = 0;  // rocks made, for tests

    void construct(Entity* owner, double x, double y);
    void update(double dt) override;
    // One bounce and roll step of a rock with an owner (the base's update aside).
    void roll(double dt);
};

class FlyRock : public Mob {
    QV_CLASS(FlyRock, Mob)
public:
    rt::Ref<h2d::Bitmap> shadow;
    double phase = 0;

    void construct(const rt::String& kind, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void remove() override;

private:
    double amp_ = 0.001, step_ = 0.01;
};

}  // namespace ent::z::monsters
