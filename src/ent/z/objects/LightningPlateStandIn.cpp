/*
 * Builds the plate as a plain `ENull` entity, active from the start, and exposes only that flag to
 * reflection.
 */
#include "ent/z/objects/LightningPlateStandIn.h"

#include "rt/Reflect.h"

QV_REFLECT(ent::z::objects::LightningPlate, "ent.z.objects.LightningPlate") {
    b.field("active", &ent::z::objects::LightningPlate::active);
}

namespace ent::z::objects {

void LightningPlate::construct(double x, double y) {
    active = true;
    Entity::construct(EntityKind::plain(EntityKind::ENull), x, y);
}

}  // namespace ent::z::objects
