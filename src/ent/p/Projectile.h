// The platform projectile base (`ent.p.Projectile`): an entity with an owner, a speed and a copy of
// the owner's weapon record taken at launch; it leaves its owner's list of live projectiles when
// it is removed.
#pragma once

#include "ent/Entity.h"

namespace ent::p {

class Projectile : public Entity {
    QV_CLASS(Projectile, Entity)
public:
    rt::Ref<Entity> owner;
    bool removeCount = true;
    double speed = 0.02;
    rt::Ref<rt::Anon> wstats;

    void construct(ProjectileKind::Tag kind, Entity* owner, double x, double y);
    // Idempotent: a second call does nothing.
    void remove() override;
    void removeWeapon();
    // The blocked-hit burst and sound, without removal.
    void hitFx();

protected:
    void releaseCallbacks() override;

private:
    bool removed_ = false;
};

}  // namespace ent::p
