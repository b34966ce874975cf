// The projectile base of the shoot-em-up (`ent.s.Projectile`): its owner, its speed and a copy
// of a shooter owner's weapon record; it leaves the owner's list of projectiles when removed, and
// a hit that took no life ends it with the blue splash (`shieldFx`).
#pragma once

#include "ent/Entity.h"

namespace ent::s {

class Projectile : public Entity {
    QV_CLASS(Projectile, Entity)
public:
    double speed = 0.02;
    rt::Ref<Entity> owner;
    rt::Ref<rt::Anon> wstats;

    void construct(const ProjectileKind& kind, Entity* owner, double x, double y);
    // Idempotent.
    void remove() override;
    void shieldFx();
    // The kind PBullet carrying the image resource at `path`.
    static ProjectileKind bulletKind(const char* path);

protected:
    void releaseCallbacks() override;

private:
    bool removed_ = false;
};

}  // namespace ent::s
