// The top-down hero's sword trail in 3D levels (`ent.fx.SwordTrail`): construct(owner), an EFx
// entity on a 3D model sprite at the owner's place, rotation and height, playing once at the
// owner's animation speed and keeping its pace while time is stopped.
#pragma once

#include "ent/Entity.h"
#include "ent/fx/EndLink.h"

namespace ent::fx {

class SwordTrail : public Entity {
    QV_CLASS(SwordTrail, Entity)
public:
    // The hero whose swing it shows, which holds the trail among its effects: a back-pointer,
    // emptied when the trail goes.
    Entity* owner = nullptr;
    void construct(Entity* owner);
    void init() override;
    void update(double dt) override;
    // Also leaves its owner's effects, which would hold the trail until the next swing.
    void remove() override;

private:
    EndLink endLink;
};

}  // namespace ent::fx
