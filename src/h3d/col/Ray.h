// A ray: origin (px, py, pz) and direction (lx, ly, lz), normally of length 1.
#pragma once

#include <cmath>

#include "rt/ClassDecl.h"

namespace h3d::col {

class Ray : public rt::Object {
    QV_CLASS(Ray, rt::Object)
public:
    double px = 0, py = 0, pz = 0;
    double lx = 0, ly = 0, lz = 0;
    void construct() {}
    void set(double px_, double py_, double pz_, double lx_, double ly_, double lz_) {
        px = px_, py = py_, pz = pz_, lx = lx_, ly = ly_, lz = lz_;
    }

    // Direction to length 1; one shorter than 1e-5 becomes (0, 0, 0); exactly 1 is left alone.
    void normalize() {
        double s = lx * lx + ly * ly + lz * lz;
        if (s == 1) return;
        if (s < 1e-10) {
            lx = ly = lz = 0;
            return;
        }
        s = 1 / std::sqrt(s);
        lx *= s, ly *= s, lz *= s;
    }
};

}  // namespace h3d::col
