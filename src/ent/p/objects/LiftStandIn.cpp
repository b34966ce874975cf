/*
 * Keeps the arguments in fields and places each object as an `ENull` entity; reflection exposes
 * only `size` and `delay` by name.
 */
#include "ent/p/objects/LiftStandIn.h"

#include "rt/Reflect.h"

namespace ent::p::objects {

QV_REFLECT(ent::p::objects::Lift, "ent.p.objects.Lift") { b.field("size", &Lift::size); }
QV_REFLECT(ent::p::objects::FallingRock, "ent.p.objects.FallingRock") { b.field("delay", &FallingRock::delay); }

void Lift::construct(int32_t cx_, int32_t cy_, int32_t size_, int32_t ax, int32_t ay, int32_t bx, int32_t by, double sp,
                     double sl) {
    cx = cx_, cy = cy_, size = size_, x0 = ax, y0 = ay, x1 = bx, y1 = by, liftSpeed = sp, sleep = sl;
    // The cell becomes the middle of its bottom edge: cell (3, 4) is placed at (3.5, 5.0).
    Entity::construct(EntityKind::plain(EntityKind::ENull), cx + 0.5, cy + 1.0);
}

void FallingRock::construct(double x, double y, double d) {
    delay = d;
    Entity::construct(EntityKind::plain(EntityKind::ENull), x, y);
}

}  // namespace ent::p::objects
