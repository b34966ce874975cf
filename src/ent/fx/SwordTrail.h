// The top-down hero's sword trail in 3D levels (`ent.fx.SwordTrail`): construct(owner), an EFx
// entity on a 3D model sprite at the owner's place, rotation and height, playing once at the
// owner's animation speed and keeping its pace while time is stopped.
#pragma once

#include "ent/Entity.h"

namespace ent::fx {

class SwordTrail : public Entity {
    QV_CLASS(SwordTrail, Entity)
public:
    rt::Ref<Entity> owner;
    void construct(Entity* owner);
    void init() override;
    void update(double dt) override;
};

}  // namespace ent::fx
