/*
 * Carries a vector through a matrix, either as a point, moved by the translation, or as a
 * direction, which ignores it.
 */
#include "h3d/Vector.h"

#include "h3d/Matrix.h"
#include "rt/Reflect.h"

namespace h3d {

void Vector::transform(const Matrix& m) { m.transformPoint(x, y, z); }

void Vector::transform3x3(const Matrix& m) {
    double px = x * m._11 + y * m._21 + z * m._31;
    double py = x * m._12 + y * m._22 + z * m._32;
    double pz = x * m._13 + y * m._23 + z * m._33;
    // Stored last, since all three sums read the old x, y and z.
    x = px, y = py, z = pz;
}

}  // namespace h3d

QV_REFLECT(h3d::Vector, "h3d.Vector") {
    using V = h3d::Vector;
    b.constructor<double, double, double, double>();
    b.field("x", &V::x);
    b.field("y", &V::y);
    b.field("z", &V::z);
    b.field("w", &V::w);
}
