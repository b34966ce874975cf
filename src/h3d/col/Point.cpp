/*
 * Moves points by a matrix and registers them for reflection.
 */
#include "h3d/col/Point.h"

#include "h3d/Matrix.h"
#include "rt/Reflect.h"

namespace h3d::col {

// transformPoint writes its results back into x, y and z.
void Point::transform(const Matrix& m) { m.transformPoint(x, y, z); }

}  // namespace h3d::col

QV_REFLECT(h3d::col::Point, "h3d.col.Point") {
    using P = h3d::col::Point;
    b.constructor<double, double, double>();
    b.field("x", &P::x).field("y", &P::y).field("z", &P::z);
}
