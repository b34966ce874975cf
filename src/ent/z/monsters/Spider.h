// The spider (`ent.z.monsters.Spider`, "ZSpider"). The ordinary one patrols, hops at the hero and
// spits webs; the one of the level "Catacombs" hangs on a thread from height 12, settles 1.5 above
// the floor, drops and patrols in right-angled turns.
#pragma once

#include "ent/z/Mob.h"
#include "game/Sprite3d.h"

namespace ent::z::monsters {

class Spider : public Mob {
    QV_CLASS(Spider, Mob)
public:
    bool isCatacombs = false;
    rt::Ref<Sprite3d> yarn;
    double yarnHeight = 0;
    double patrolZ = 0;
    double zAcc = 0;

    static constexpr double THREAD_TOP = 12;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void remove() override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void setRandomDir() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    void attack();
    // The thread's z-scale reaching from its top down to the spider; 1 for a model without height.
    double threadScale() const;
};

}  // namespace ent::z::monsters
