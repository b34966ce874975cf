// Where the listener stands, looks and moves; sent to the driver every update.
#pragma once

#include <cmath>

#include "rt/Object.h"

namespace hxd::snd {

// A 3D vector of the sound system (listener and spatialized sources).
struct Vec3 {
    double x = 0, y = 0, z = 0;
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    void normalize() {
        double l = length();
        if (l > 0) x /= l, y /= l, z /= l;
    }
};

class Listener : public rt::Object {
public:
    Vec3 position{0, 0, 0};
    Vec3 direction{1, 0, 0};
    Vec3 velocity{0, 0, 0};
    Vec3 up{0, 0, 1};
};

}  // namespace hxd::snd
