// A four-component vector of doubles: a position or direction (x, y, z; w usually 1), or a colour
// (red, green, blue, alpha from 0 to 1). Shared by reference like every engine object, but also
// usable as a plain local (`Vector v; v.construct(...)`) where no one keeps it.
#pragma once

#include <cmath>

#include "rt/ClassDecl.h"

namespace h3d {

class Matrix;

class Vector : public rt::Object {
    QV_CLASS(Vector, rt::Object)
public:
    double x = 0, y = 0, z = 0, w = 0;
    void construct(double x_ = 0, double y_ = 0, double z_ = 0, double w_ = 1) {
        x = x_, y = y_, z = z_, w = w_;
    }
    void set(double x_, double y_, double z_, double w_ = 1) { x = x_, y = y_, z = z_, w = w_; }
    void load(const Vector& v) { x = v.x, y = v.y, z = v.z, w = v.w; }

    // Scales x, y, z to length 1; a vector shorter than 1e-5 becomes (0, 0, 0). w is kept.
    Vector& normalize() {
        double k = x * x + y * y + z * z;
        k = k < 1e-10 ? 0 : 1 / std::sqrt(k);
        x *= k, y *= k, z *= k;
        return *this;
    }

    // The arithmetic below reads x, y, z only and keeps w.
    double dot3(const Vector& v) const { return x * v.x + y * v.y + z * v.z; }
    double lengthSq() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(lengthSq()); }
    double distance(const Vector& v) const {
        double dx = v.x - x, dy = v.y - y, dz = v.z - z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // this = a × b; a or b may be this.
    void cross(const Vector& a, const Vector& b) {
        double cx = a.y * b.z - a.z * b.y, cy = a.z * b.x - a.x * b.z, cz = a.x * b.y - a.y * b.x;
        x = cx, y = cy, z = cz;
    }
    // As a point: (x, y, z, 1) × m, w kept.
    void transform(const Matrix& m);
    // As a direction: (x, y, z) × the upper 3×3 of m, w kept.
    void transform3x3(const Matrix& m);
};

}  // namespace h3d
