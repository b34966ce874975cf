// The laboratory projectiles' base (`ent.l.Projectile`): owner, speed and a copy of the owner's
// weapon stats; the turn towards its target angle; the burst of a hit that did nothing.
#pragma once

#include "ent/Entity.h"

namespace ent::l {

class Projectile : public Entity {
    QV_CLASS(Projectile, Entity)
public:
    rt::Ref<Entity> owner;
    double speed = 0;
    rt::Ref<rt::Anon> wstats;
    static inline int32_t alive = 0;  // laboratory projectiles in memory, for the leak checks

    Projectile() { alive++; }
    ~Projectile() override { alive--; }

    void construct(const ProjectileKind& k, const rt::Ref<Entity>& owner, double x, double y);
    void update(double dt) override;
    void remove() override;
    void hitFx();
};

}  // namespace ent::l
