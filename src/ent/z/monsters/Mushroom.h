// The walking spore mushrooms ("ZMushroom", "ZMushroom2"): slow wanderers that close in on the
// hero and puff a ring of eight spores; the second kind also answers each hurt with five spores
// aimed at the hero.
#pragma once

#include "ent/z/Mob.h"

namespace ent::z::monsters {

class Mushroom : public Mob {
    QV_CLASS(Mushroom, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);

    bool deadOrHurt() const { return state.kind == MobState::Dead || state.kind == MobState::Hurt; }
};

class Mushroom2 : public Mushroom {
    QV_CLASS(Mushroom2, Mushroom)
public:
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
};

}  // namespace ent::z::monsters
