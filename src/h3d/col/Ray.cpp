/*
 * Registers the ray's default constructor and its origin and direction fields for reflection.
 */
#include "h3d/col/Ray.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::col::Ray, "h3d.col.Ray") {
    using R = h3d::col::Ray;
    b.constructor<>();
    b.field("px", &R::px).field("py", &R::py).field("pz", &R::pz);
    b.field("lx", &R::lx).field("ly", &R::ly).field("lz", &R::lz);
}
