// The duel against the warrior Vadid (`ent.z.monsters.Vadid`, "ZVadid", past era): he lines up with
// the hero and charges, or leaps out of sight and crashes down with a shock wave; blows wound him
// only in the short windows after a charge or a landing, and outside them he dodges. At no life
// left he plays "wounded" and tells the level script, which ends the duel. The wall only his power
// breaks (`WallVadid`, "ZWallVadid", "ZWallVadidJail") lives here too.
#pragma once

#include "ent/z/Mob.h"

namespace ent::z::monsters {

class Vadid : public Mob {
    QV_CLASS(Vadid, Mob)
public:
    double cpt = 0;  // time spent fleeing
    bool hurtAllowed = false;  // inside a window in which a blow wounds him
    bool powerplay = false;  // the leap runs

    void construct(const rt::String& kind, double x, double y);
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void getPosFromHero(double dist = 3) override;
    void updateAggro(double dt) override;
    bool canAttack() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;

    void set_wkind(WeaponKind k);
    void charge();
    // The leap; refused (its completion called at once) while one runs.
    void power(rt::Callback<void()> onEnd);
    void powerFx();
    void updateFlee(double dt);

    // Where the leap lands for a hero at (hx, hy) facing `heroRot`, the pad's axes and a draw in
    // [-0.2, 0.2) when the pad is released: one tile from the hero.
    static void landingPoint(double vx, double vy, double hx, double hy, double heroRot, double ax, double ay,
                             double draw, double& lx, double& ly);

private:
    bool heroWithin(double d);
    void backToChase();
};

class WallVadid : public Mob {
    QV_CLASS(WallVadid, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    bool checkPowerHit(const rt::String& power) override;
    bool powerBlock(const rt::String& power) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
};

}  // namespace ent::z::monsters
