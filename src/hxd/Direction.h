// A direction as a small code built from a vector's signs: x part 0 left, 1 none, 2 right, plus
// y part 0 up, 4 none, 8 down. The codes in use: 1 up, 4 left, 5 none, 6 right, 9 down.
#pragma once

#include <vector>

#include "rt/String.h"

namespace hxd {

class Direction {
public:
    enum : int32_t { Up = 1, Left = 4, None = 5, Right = 6, Down = 9 };
    // Names by code, appended to animation names; null for codes without a name.
    static std::vector<rt::String> VALUES;
    // The opposite code.
    static std::vector<int32_t> INVERT;
    // The direction of the longer axis (the vertical one on a tie).
    static int32_t from(double dx, double dy);
};

}  // namespace hxd
