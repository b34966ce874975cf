/*
 * Makes the point constructible and its two coordinates reachable by name.
 */
#include "h2d/col/Point.h"
#include "rt/Reflect.h"

QV_REFLECT(h2d::col::Point, "h2d.col.Point") {
    using P = h2d::col::Point;
    b.constructor<double, double>();
    b.field("x", &P::x).field("y", &P::y);
}
