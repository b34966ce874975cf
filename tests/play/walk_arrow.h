// The arrow a top-down walker holds towards a place, shared by the play-tests that walk the hero
// by the keys.
#pragma once

#include <cmath>

#include "play/harness.h"

namespace walk_arrow {

// The arrow that walks the hero across (dx, dy), the place less where he stands: along x first
// (along y first with `yFirst`), NONE once he is within `near` of it both ways.
inline play::HeldKeys::Dir towards(double dx, double dy, bool yFirst, double near) {
    using Dir = play::HeldKeys::Dir;
    bool xDone = std::abs(dx) < near, yDone = std::abs(dy) < near;
    if (xDone && yDone) return Dir::NONE;
    bool doX = yFirst ? yDone : !xDone;
    return doX ? (dx < 0 ? Dir::LEFT : Dir::RIGHT) : (dy < 0 ? Dir::UP : Dir::DOWN);
}

}  // namespace walk_arrow
