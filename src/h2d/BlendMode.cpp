// Registration of the 2D blend modes.
#include "h2d/BlendMode.h"
#include "rt/Reflect.h"

QV_ENUM_IMPL(h2d::BlendMode, "h2d.BlendMode", None, Alpha, Add, SoftAdd, Multiply, Erase, Screen);
