// A four-component vector of doubles; the driver reads it as a clear colour (red, green, blue,
// alpha from 0 to 1). The operations of the full vector come with the 3D math classes.
#pragma once

#include "rt/Class.h"

namespace h3d {

class Vector : public rt::Object {
    QV_CLASS(Vector, rt::Object)
public:
    double x = 0, y = 0, z = 0, w = 0;
    void construct(double x_ = 0, double y_ = 0, double z_ = 0, double w_ = 1) {
        x = x_, y = y_, z = z_, w = w_;
    }
};

}  // namespace h3d
