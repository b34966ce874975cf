// An air bubble rising from the platform hero under water (`ent.p.fx.Bubble`): it rises with a
// wobble while its cell is water and nothing solid is above, and fades when old, under the surface
// or under a ceiling. A plain object living in its callback on the game's queue.
#pragma once

#include <cstdint>

namespace ent::p::fx {

struct Bubble {
    static inline int32_t live = 0;  // bubbles alive (tests count them)
    // `single`: one frame only.
    static void construct(bool single, double x, double y);
};

}  // namespace ent::p::fx
