#include "h3d/col/Point.h"

#include "h3d/Matrix.h"

namespace h3d::col {

void Point::transform(const Matrix& m) {
    double px = x * m._11 + y * m._21 + z * m._31 + m._41;
    double py = x * m._12 + y * m._22 + z * m._32 + m._42;
    double pz = x * m._13 + y * m._23 + z * m._33 + m._43;
    x = px, y = py, z = pz;
}

}  // namespace h3d::col

QV_REFLECT(h3d::col::Point, "h3d.col.Point") {
    using P = h3d::col::Point;
    b.constructor<double, double, double>();
    b.field("x", &P::x).field("y", &P::y).field("z", &P::z);
}
