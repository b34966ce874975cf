// The platform hero's sword swing (`ent.fx.SwordRunner`): construct(owner, x, y), an EFx entity
// whose boxes span x 0..1.8 and y -1.6..-0.8, mirrored when the owner faces left, following the
// owner and removed at the end of its "move" (played at speed 3).
#pragma once

#include "ent/Entity.h"
#include "ent/fx/EndLink.h"

namespace ent::fx {

class SwordRunner : public Entity {
    QV_CLASS(SwordRunner, Entity)
public:
    rt::Ref<Entity> owner;
    void construct(Entity* owner, double x, double y);
    void update(double dt) override;

private:
    EndLink endLink;  // the end of its swing removes it
};

}  // namespace ent::fx
