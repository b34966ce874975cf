// A plane: normal (nx, ny, nz) and d; a point p lies at signed distance n·p - d from it.
#pragma once

#include "rt/ClassDecl.h"

namespace h3d::col {

class Plane : public rt::Object {
    QV_CLASS(Plane, rt::Object)
public:
    double nx = 0, ny = 0, nz = 0, d = 0;
    void construct(double nx_, double ny_, double nz_, double d_) { nx = nx_, ny = ny_, nz = nz_, d = d_; }
    double distance(double x, double y, double z) const { return nx * x + ny * y + nz * z - d; }
};

}  // namespace h3d::col
