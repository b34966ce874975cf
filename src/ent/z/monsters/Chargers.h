// The straight-line chargers and the creatures that answer blows otherwise than by losing life:
// the creeper (`ent.z.monsters.Creeper`, "ZCreeper"), which dashes along one axis and explodes
// into a creeper bomb when struck or touching the hero; the mole (`Mole`, "ZMole"), which dashes
// the same way and burrows to resurface near its spot; the shell (`Shell`, "ZShell"), flipped on
// its back by a first blow and wounded only there; and the mammoth (`Mamut`, "ZMamut"), an obstacle
// that an ally's power sets running until it hits something.
#pragma once

#include "ent/z/Mob.h"

namespace ent::z::monsters {

// The dash direction towards the hero along the longer axis; sets the sprite's direction and angle.
int32_t dashDirection(Mob* m);

class Creeper : public Mob {
    QV_CLASS(Creeper, Mob)
public:
    double timeBetweenAggro = 0.5;  // in steps
    double currentTimeAggro = 0;
    bool dying = false;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    bool heroCollide() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
};

class Mole : public Mob {
    QV_CLASS(Mole, Mob)
public:
    double timeBetweenAggro = 0.5;
    double currentTimeAggro = 0;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    void teleport();
    // The resurfacing search: a spot within 3 cells that is free and sees the hero within 4 tiles,
    // tried in random order; the mole stays where it dug when none does.
    void resurface();
};

class Shell : public Mob {
    QV_CLASS(Shell, Mob)
public:
    bool isReverse = false;
    double timerToReverseUpMax = 200;
    double timerToReverseUp = 0;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    bool powerBlock(const rt::String& power) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    void reverse();
    void reverseUp();
};

class Mamut : public Mob {
    QV_CLASS(Mamut, Mob)
public:
    bool moving = false;
    double moveSpeed = 0;  // stride phase, radians

    void construct(const rt::String& kind, double x, double y);
    bool powerBlock(const rt::String& power) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void updateState(double dt) override;
};

}  // namespace ent::z::monsters
