// The bear (`ent.z.monsters.Bear`, "ZBear"), which chases with a stamina that swells and ebbs and
// strikes with a claw or a bite tested along a fan of points; the fleeing bear (`BearCol`,
// "ZBearCol"), which after a wound sometimes runs away; and the wooden totem (`TotemWood`,
// "ZTotemWood") of the futur era, which lunges and hops after the hero.
#pragma once

#include "ent/z/Mob.h"
#include "h2d/Sprite.h"

namespace ent::z::monsters {

class Bear : public Mob {
    QV_CLASS(Bear, Mob)
public:
    double staminaRef = 0;
    double stamina = 0;
    double sleep = 0;
    rt::Ref<h2d::Sprite> markers;  // the fan's points, on the HUD's debug layer

    static constexpr int RAYS = 7, POINTS = 5;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    void attack(const rt::String& name);
    // The weapon record of a kind in the current era; fails with "TODO: set weapon <kind>".
    static rt::Ref<rt::Anon> weaponOf(WeaponKind k, RestrictTime era);
    // The fan's point i of ray v, for a bear at (x, y) facing rot with the weapon's range.
    static void fanPoint(double x, double y, double rot, double range, int v, int i, double& px, double& py);

protected:
    // The completion of a wound: Aggro for the bear.
    virtual void afterHurt();
    void clearMarkers();
};

class BearCol : public Bear {
    QV_CLASS(BearCol, Bear)
public:
    double cpt = 0;

    void construct(const rt::String& kind, double x, double y);
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void updateFlee(double dt);

protected:
    void afterHurt() override;
};

class TotemWood : public Mob {
    QV_CLASS(TotemWood, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
};

}  // namespace ent::z::monsters
