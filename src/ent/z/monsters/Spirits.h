// Immaterial creatures: the ghost (`ent.z.monsters.Ghost`, "ZGhost"), which floats through walls
// at the hero with inertia and cannot die until a script allows it; the wind spirit (`Spirit`,
// "ZSpirit" and "ZWindSpiritIce"), which sways half transparent and untouchable while it winds up
// a tornado; and the blue flame (`BlueFlame`, "ZBlueFlame"), which blocks the way, burns on contact
// and cannot be put out.
#pragma once

#include "ent/z/Mob.h"
#include "h2d/Bitmap.h"

namespace ent::z::monsters {

class Ghost : public Mob {
    QV_CLASS(Ghost, Mob)
public:
    double time = 0;
    double xTacc = 0, yTacc = 0;  // target velocity
    double xAcc = 0, yAcc = 0;    // current velocity, tiles per step
    double pwait = 0;
    bool canKill = false;
    bool invincible = false;
    rt::Value turnAround;  // {a, s, r, x, y} or null

    void construct(const rt::String& kind, double x, double y);
    void setZ() override {}
    bool move(double dx, double dy) override;
    void update(double dt) override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
};

class Spirit : public Mob {
    QV_CLASS(Spirit, Mob)
public:
    rt::Ref<h2d::Bitmap> shadow;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void remove() override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    void attack();
};

class BlueFlame : public Mob {
    QV_CLASS(BlueFlame, Mob)
public:
    void construct(const rt::String& kind, const rt::Value& show, double x, double y);
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
};

// "TODO: set weapon <kind>": the weapon kinds a monster's table lacks.
[[noreturn]] void unsupportedWeapon(WeaponKind k);
// Whether a trigger of the level, an anchor named "zone…", holds the point.
bool inZone(Game* g, double x, double y);
// The added colour (r, g, b) on a sprite.
void tint(Entity* e, double r, double g, double b);

}  // namespace ent::z::monsters
