// A four-component vector of doubles: a position or direction (the sound listener and sources),
// or a colour (red, green, blue, alpha from 0 to 1; the driver's clear colour). The other
// operations of the full vector come with the 3D math classes.
#pragma once

#include <cmath>

#include "rt/Class.h"

namespace h3d {

class Vector : public rt::Object {
    QV_CLASS(Vector, rt::Object)
public:
    double x = 0, y = 0, z = 0, w = 0;
    void construct(double x_ = 0, double y_ = 0, double z_ = 0, double w_ = 1) {
        x = x_, y = y_, z = z_, w = w_;
    }
    // Scales x, y, z to length 1; a vector shorter than 1e-5 becomes (0, 0, 0). w is kept.
    Vector& normalize() {
        double k = x * x + y * y + z * z;
        k = k < 1e-10 ? 0 : 1 / std::sqrt(k);
        x *= k, y *= k, z *= k;
        return *this;
    }
};

}  // namespace h3d
