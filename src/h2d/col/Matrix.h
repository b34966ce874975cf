// A 2D affine transform: (px, py) goes to (px a + py c + x, px b + py d + y).
#pragma once

#include "rt/ClassDecl.h"

namespace h2d::col {

class Matrix : public rt::Object {
    QV_CLASS(Matrix, rt::Object)
public:
    double a = 0, b = 0, c = 0, d = 0, x = 0, y = 0;
    // A new matrix is the identity.
    void construct() { identity(); }
    void identity() { a = 1, b = 0, c = 0, d = 1, x = 0, y = 0; }

    void invert() { inverse(*this); }
    // this = the inverse of m (m may be this). No check: a singular m gives infinities or NaN.
    void inverse(const Matrix& m);
    // this = m1 followed by m2; either may be this.
    void multiply(const Matrix& m1, const Matrix& m2);
    double transformX(double px, double py) const { return px * a + py * c + x; }
    double transformY(double px, double py) const { return px * b + py * d + y; }
};

}  // namespace h2d::col
