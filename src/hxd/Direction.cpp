/*
 * Turns a movement into a direction number, with tables for names and opposites.
 */
#include "hxd/Direction.h"

#include <cmath>

#include "rt/StaticInit.h"

namespace hxd {

std::vector<rt::String> Direction::VALUES;
std::vector<int32_t> Direction::INVERT;

QV_STATIC_INIT("hxd._Direction.Direction_Impl_") {
    Direction::VALUES.assign(10, rt::String());
    Direction::VALUES[0] = "none";
    Direction::VALUES[1] = "up";
    Direction::VALUES[4] = "left";
    Direction::VALUES[6] = "right";
    Direction::VALUES[9] = "down";
    // Indexed by direction: up (1) gives 9, left (4) gives 6, and back.
    Direction::INVERT = {10, 9, 2, 5, 6, 5, 4, 5, 8, 1, 0, 5};
}

int32_t Direction::from(double dx, double dy) {
    if (dx != 0 && dy != 0) {
        // The longer axis wins, a tie going to dy: (5, 2) gives 2 + 4 = 6, right.
        if (std::fabs(dy) < std::fabs(dx))
            dy = 0;
        else
            dx = 0;
    }
    int32_t x = dx < 0 ? 0 : dx > 0 ? 2 : 1;
    int32_t y = dy < 0 ? 0 : dy > 0 ? 8 : 4;
    return x + y;
}

}  // namespace hxd
