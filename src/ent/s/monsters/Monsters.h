// The ordinary monsters of the shoot-em-up: the Zozodevov (aimed shots, turns its back when hit
// and then fires triple bursts), the Pumpkin (a fan of three ahead), the Vedid (aimed shots,
// closes its shell after two hits or one heavy one) and the Vovuz (no attack; retaliates with
// random bullets, darkens as it loses life and bursts into a ring of bullets).
#pragma once

#include "ent/s/Mob.h"

namespace ent::s::monsters {

// What the three attackers share: their weapon record with the class's reload, and the attack
// rule of `Stand` (hero alive, delay run out).
class Attacker : public Mob {
    QV_CLASS(Attacker, Mob)
public:
    void construct(const rt::String& kind, std::optional<double> z, double x, double y, double reload);
    void updateState(double dt) override;
    double reload() const;
    // A small bullet of this monster, pushed into its list of projectiles.
    void shoot(double x, double y, double heading, double speed, std::optional<int32_t> picture = std::nullopt);
};

class Zozodevov : public Attacker {
    QV_CLASS(Zozodevov, Attacker)
public:
    bool back = false;

    void construct(const rt::String& kind, std::optional<double> z, double x, double y);
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void moveToTarget(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void set_state(MobState s) override;
    void attack() override;
};

class Pumpkin : public Attacker {
    QV_CLASS(Pumpkin, Attacker)
public:
    void construct(const rt::String& kind, std::optional<double> z, double x, double y);
    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void set_state(MobState s) override;
    void attack() override;
};

class Vedid : public Attacker {
    QV_CLASS(Vedid, Attacker)
public:
    static constexpr int32_t MODEL_VARIANT = 1;  // its shape among the model file's variants
    double timeHit = 0, flipTime = 0;

    void construct(const rt::String& kind, std::optional<double> z, double x, double y);
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void set_state(MobState s) override;
    void updateState(double dt) override;
    void attack() override;
};

class Vovuz : public Mob {
    QV_CLASS(Vovuz, Mob)
public:
    double scale = 0.7;

    void construct(const rt::String& kind, std::optional<double> z, double x, double y);
    void set_state(MobState s) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void die() override;
    // The skin's darkness: 0 at full life, 6 at none.
    static int32_t woundLevel(int32_t life, int32_t maxLife);
};

}  // namespace ent::s::monsters
