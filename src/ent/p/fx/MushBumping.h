// The green light burst of a bouncing mushroom in the 3D levels (`ent.p.fx.MushBumping`): nine
// glowing specks drift out from the mushroom's cap, slow down, sink a little and fade. A plain
// object living in its callback on the game's queue; nothing is made without a 3D scene.
#pragma once

#include <cstdint>

namespace ent {
class Entity;
}

namespace ent::p::fx {

struct MushBumping {
    static inline int32_t live = 0;  // bursts alive (tests count them)
    static constexpr int32_t COUNT = 9;
    static void construct(Entity& owner);
};

}  // namespace ent::p::fx
