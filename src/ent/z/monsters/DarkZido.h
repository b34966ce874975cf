// The hero's dark double (`ent.z.monsters.DarkZido`, "ZDarkZido"), a sword duel in the 3D levels
// whose arena holds a gravity rotator: from time to time the double runs to the rotator and strikes
// it, which turns the level to its platform form and back; a hit makes it translucent and
// untouchable until its alpha is whole again. `DarkZidoContainer` ("ZDarkZidoContainer") is an
// invisible double whose life is the total of the doubles', so that one boss bar shows them all.
#pragma once

#include "ent/active/Rotator.h"
#include "ent/z/Mob.h"

namespace ent::z::monsters {

class DarkZido : public Mob {
    QV_CLASS(DarkZido, Mob)
public:
    struct Target {
        double x = 0, y = 0, w = 0;
    };
    Target target;
    double timerChangeMod = 0;  // countdown until it goes for the rotator
    rt::Ref<ent::active::Rotator> rotator;
    bool willOfChangeMode = false;

    // Fails, naming the kind, outside a 3D level (its look needs a 3D model sprite).
    void construct(const rt::String& kind, const rt::Value& value, double x, double y);
    void update(double dt) override;
    bool canPowerHit(const rt::String& power) override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;

    void set_wkind(WeaponKind k);
    void weaponAttack();
    // The rotator's calls as the level turns back to its top-down form, and to its platform form.
    void backToZelda();
    void toPlateforme();

    // The sweep's progress limit for a frame of an animation of `count` frames: 0 counts as 1.
    static double progressLimit(double frame, double count, bool sword3d);
    // How far a parried blow pushes the double back, for the hero's mass.
    static double parryPush(double heroMass, bool futur);

protected:
    void releaseCallbacks() override;

private:
    void retarget();
};

class DarkZidoContainer : public DarkZido {
    QV_CLASS(DarkZidoContainer, DarkZido)
public:
    void construct(const rt::String& kind, const rt::Value& value, double x, double y);
    void init() override;
    void update(double dt) override;
    bool heroCollide() override;
};

}  // namespace ent::z::monsters
