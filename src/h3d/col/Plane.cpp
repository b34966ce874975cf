/*
 * Registers the plane's constructor and its numbers with the reflection layer.
 */
#include "h3d/col/Plane.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::col::Plane, "h3d.col.Plane") {
    using P = h3d::col::Plane;
    b.constructor<double, double, double, double>();
    b.field("nx", &P::nx).field("ny", &P::ny).field("nz", &P::nz).field("d", &P::d);
}
