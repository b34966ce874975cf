/*
 * Inverts and chains affine transforms, reading the operands into locals first so that the result
 * may overwrite one of them.
 */
#include "h2d/col/Matrix.h"
#include "rt/Reflect.h"

namespace h2d::col {

void Matrix::inverse(const Matrix& m) {
    const double ma = m.a, mb = m.b, mc = m.c, md = m.d, mx = m.x, my = m.y;
    double k = 1 / (ma * md - mb * mc);
    a = md * k, b = -mb * k, c = -mc * k, d = ma * k;
    // The move is undone in the inverted axes: scale 2 with x 10 gives scale 0.5 with x -5.
    x = (my * mc - md * mx) * k;
    y = (mx * mb - ma * my) * k;
}

void Matrix::multiply(const Matrix& m1, const Matrix& m2) {
    const double a1 = m1.a, b1 = m1.b, c1 = m1.c, d1 = m1.d, x1 = m1.x, y1 = m1.y;
    const double a2 = m2.a, b2 = m2.b, c2 = m2.c, d2 = m2.d, x2 = m2.x, y2 = m2.y;
    a = a1 * a2 + b1 * c2, b = a1 * b2 + b1 * d2;
    c = c1 * a2 + d1 * c2, d = c1 * b2 + d1 * d2;
    // m2 also transforms m1's translation, so the order of the operands matters.
    x = x1 * a2 + y1 * c2 + x2, y = x1 * b2 + y1 * d2 + y2;
}

}  // namespace h2d::col

QV_REFLECT(h2d::col::Matrix, "h2d.col.Matrix") {
    using M = h2d::col::Matrix;
    b.constructor<>();
    b.field("a", &M::a).field("b", &M::b).field("c", &M::c).field("d", &M::d).field("x", &M::x).field("y", &M::y);
}
