// The platform shells and the woodlouse: the shell turret that clings to a wall, floor or ceiling
// and stands up to fire fans of shards, the blue shell that crawls floors and ceilings and is
// thrown on its back by an impact, and the woodlouse that sleeps while the camera is far, patrols
// and shoots pikes up at a hero who comes near.
#pragma once

#include "ent/p/Mob.h"

namespace ent::p::monsters {

class Shell : public Mob {
    QV_CLASS(Shell, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void die() override;
    void initC() override;
    bool canSeeHero(double dist) override;
    bool canAttack(double dist) override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    void resetBounds();
    // Fits the boxes and the facing to the surface found, the boxes `e` tiles off it.
    void updateBounds(double e = 0);
    // The five shards, from the point before the surface by the facing.
    void volley();
};

class BlueShell : public Mob {
    QV_CLASS(BlueShell, Mob)
public:
    int32_t gravity = 0;  // 1 on a floor, -1 on a ceiling
    bool back = false;    // on its back after an impact
    double vr[3] = {0, 0, 0};
    double R[3] = {0, 0, 0};
    double oldAcc = 0;
    rt::Value impact;  // the value the last impact carried

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    double set_rotation(double a) override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    bool checkPowerHit(const rt::String& power) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void updateZ(double dt) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;

private:
    void drawSpin();
    // In 2D the picture lies upside down on a ceiling and on its back.
    void flip2D();
};

class Cloporte : public Mob {
    QV_CLASS(Cloporte, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    bool canSeeHero(double dist) override;
    bool canAttack(double dist) override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    // The distance from the monster to the camera's centre.
    double cameraDist();
};

}  // namespace ent::p::monsters
