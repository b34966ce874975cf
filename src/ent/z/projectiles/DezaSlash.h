// Deza's sword slash (`ent.z.projectiles.DezaSlash`): flies along the ally's facing, strikes the
// level objects through their power hook and the fighters other than the hero and the characters
// once each, and fades after 20 steps (2D) or vanishes at the end of its animation (3D). Level 1
// in the 2D eras is the larger kind `PSwordLimit2`.
#pragma once

#include <vector>

#include "ent/z/Projectile.h"

namespace ent::z::projectiles {

class DezaSlash : public Projectile {
    QV_CLASS(DezaSlash, Projectile)
public:
    double cpt = 0;
    int32_t level = 0;
    double cptSpeed = 1;
    std::vector<rt::Ref<Entity>> hitted;

    void construct(int32_t level, const rt::Ref<Entity>& owner, double x, double y);
    void update(double dt) override;

    // The kind for a level and era, and the half side of its boxes.
    static ProjectileKind::Tag kindFor(int32_t level, RestrictTime era);

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::z::projectiles
