// Breakable scenery of the top-down mode (`ent.z.monsters.Bush`): bushes, icy bushes, laboratory
// debris and pots. One blow breaks it: a sound and an effect by kind, maybe loot, and it goes.
// Bushes count towards two achievements; once the forest's state record exists a broken bush
// stays broken through the visit, and the charmed dragon's fire burns bushes.
#pragma once

#include "ent/z/Mob.h"

namespace ent::z::monsters {

class Bush : public Mob {
    QV_CLASS(Bush, Mob)
public:
    bool drop = true;

    void construct(const rt::String& kind, double x, double y);
    void init() override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    // Breaks the bush; nothing when it is already broken (its collision is off).
    void die() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
};

}  // namespace ent::z::monsters
