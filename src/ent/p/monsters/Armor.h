// The flying final boss's servants: an armour part (corpse, head, chest or mouth), which refuses
// hits while armoured or "closed" and dies in a chain of twelve explosions; and the amoeba, which
// clings to the boss's head, then swims at the hero in pulses and bursts on touching it.
#pragma once

#include <vector>

#include "ent/p/Mob.h"


namespace ent::p::monsters {

class Armor : public Mob {
    QV_CLASS(Armor, Mob)
public:
    bool armored = false;
    bool dead = false;
    int32_t hits = 0;
    int32_t explosions = 0;  // explosions made by the death chain, for tests

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void die() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
};

class HybridAmibe : public Mob {
    QV_CLASS(HybridAmibe, Mob)
public:
    double dx = 0, dy = 0;
    bool moving = false;
    rt::Ref<Entity> spawn;
    double ang = 0;
    double oldF = 0;
    double spRef = 0;

    void construct(Entity* anchor, double dx, double dy);
    void update(double dt) override;
    void die() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void kill();

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::p::monsters
