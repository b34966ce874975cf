// Stand-in for a level trigger until the levels land: a rectangle in tiles with its action.
#pragma once

#include "rt/Enum.h"

namespace map {

struct Trigger {
    int32_t x = 0, y = 0, width = 0, height = 0;
    rt::Ref<rt::EnumValue> action;  // an Action value
};

}  // namespace map
