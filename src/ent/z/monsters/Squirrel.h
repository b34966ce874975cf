// Small forest dwellers: the squirrel ("ZSquirrel", "ZSquirrel2") wanders, spots the hero, hops
// and throws a nut, then flees and dashes away; one made with a value is a ninja (past era only:
// its own skin, three-quarter size, shuriken and erratic dashes). The butterfly rests, takes off
// when the hero comes near or at random, flutters for one to four seconds and lands; nothing
// hurts it.
#pragma once

#include "ent/z/Mob.h"

namespace ent::z::monsters {

class Squirrel : public Mob {
    QV_CLASS(Squirrel, Mob)
public:
    bool ninja = false;

    // Fails with "TODO: set weapon WWeapon2" for a ninja outside the past era, before it joins the game.
    void construct(const rt::String& kind, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);

    // The 2D throw's quarter turn for an angle: 0 right, 1 down, 2 left, 3 up.
    static int quarterOf(double angle);

private:
    void attack2D(double angle);
    void attack3D(double angle);
};

class Squirrel2 : public Squirrel {
    QV_CLASS(Squirrel2, Squirrel)
};

class Butterfly : public Mob {
    QV_CLASS(Butterfly, Mob)
public:
    double cpt = 0;
    double dz = 0;
    double ang = 0;
    rt::String colorAnim;

    void construct(const rt::String& kind, double x, double y);
    void hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value& = rt::Value()) override {}
    void initC() override;
    void updatePos(double dt) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
};

}  // namespace ent::z::monsters
