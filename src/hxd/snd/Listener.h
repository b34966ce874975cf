// Where the listener stands, looks and moves; sent to the driver every update.
#pragma once

#include "h3d/Vector.h"

namespace hxd::snd {

class Listener : public rt::Object {
public:
    rt::Ref<h3d::Vector> position, direction, velocity, up;

    void construct() {
        position = rt::create<h3d::Vector>(0, 0, 0);
        direction = rt::create<h3d::Vector>(1, 0, 0);
        velocity = rt::create<h3d::Vector>(0, 0, 0);
        up = rt::create<h3d::Vector>(0, 0, 1);
    }
};

}  // namespace hxd::snd
