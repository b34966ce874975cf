// The top-down projectile base (`ent.z.Projectile`): what flies, rolls or spreads on its own. It
// remembers who fired it and a copy of the owner's weapon record, which the damage formula reads,
// turns towards its target angle (at once in 2D, eased in 3D), and on removal drops every callback
// of its own queue.
#pragma once

#include "ent/Entity.h"

namespace ent::z {

class Projectile : public Entity {
    QV_CLASS(Projectile, Entity)
public:
    rt::Ref<Entity> owner;
    double speed = 0;
    rt::Ref<rt::Anon> wstats;  // a copy of a top-down fighter owner's weapon record; null otherwise

    void construct(const ProjectileKind& kind, const rt::Ref<Entity>& owner, double x, double y);

    void update(double dt) override;
    void remove() override;
    // The impact of a blow that did no damage: the picture bursts, the block sound plays.
    void hitFx();

    // The eased 3D turn from r towards t for a step dt.
    static double turnTowards(double r, double t, double dt);

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::z
