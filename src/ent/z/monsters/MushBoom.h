// The giant mushroom boss (`ent.z.monsters.MushBoom`, "ZMushBoss"): summoned by the level script in
// a show of lightning, it wanders towards the hero (walls do not hide him from it), throws volleys
// of three spore bombs, answers every wound by diving into the ground (out of reach) and bursting
// out in six rings of blasts, and dies in a long chain of explosions and energies flowing to the
// level's "magilith"; the script hears of the death at once, the body goes 4 s later.
#pragma once

#include "ent/z/Mob.h"

namespace ent::z::monsters {

class MushBoom : public Mob {
    QV_CLASS(MushBoom, Mob)
public:
    void construct(const rt::String& kind, double x, double y);

    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    bool canSeeHero(double dist) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;

    void set_wkind(WeaponKind k);

    // The moment of summon flash k (1 to 40): 2 − 2 × 0.85^(k−1) s.
    static double flashDelay(int k);
    // The three volley angles from a and the two draws in [−0.5, 0.5).
    static void volleyAngles(double a, double d1, double d2, double out[3]);

private:
    void summon(rt::Callback<void()> onEnd);
    void ringWave(int i, double a);
    void deathChain();
    void explosionFx();
};

}  // namespace ent::z::monsters
