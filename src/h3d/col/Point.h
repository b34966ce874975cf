// A 3D point of doubles.
#pragma once

#include <cmath>

#include "rt/ClassDecl.h"

namespace h3d {
class Matrix;
}

namespace h3d::col {

class Point : public rt::Object {
    QV_CLASS(Point, rt::Object)
public:
    double x = 0, y = 0, z = 0;
    void construct(double x_ = 0, double y_ = 0, double z_ = 0) { x = x_, y = y_, z = z_; }
    void set(double x_, double y_, double z_) { x = x_, y = y_, z = z_; }

    // To length 1; a point closer than 1e-5 to the origin becomes the origin.
    void normalize() {
        double s = x * x + y * y + z * z;
        if (s < 1e-10) {
            x = y = z = 0;
            return;
        }
        s = 1 / std::sqrt(s);
        x *= s, y *= s, z *= s;
    }
    double dot(const Point& p) const { return x * p.x + y * p.y + z * p.z; }
    // p × m with m's translation row.
    void transform(const Matrix& m);
};

}  // namespace h3d::col
