// The 2D blend modes, in their declaration order (their values are the constructor indexes).
#pragma once

#include "rt/Class.h"

namespace h2d {

enum class BlendMode { None, Alpha, Add, SoftAdd, Multiply, Erase, Screen };

}  // namespace h2d

QV_ENUM(h2d::BlendMode)
