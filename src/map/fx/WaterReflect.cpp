/*
 * Registers WaterReflect for reflection, with an argument-less constructor and `reflectShader`'s
 * additions.
 */
#include "map/fx/WaterReflect.h"

#include "map/fx/WaterReflect.shader.inc"

QV_REFLECT(map::fx::WaterReflect, "map.fx.WaterReflect") {
    b.constructor<>();
    map::fx::WaterReflect::reflectShader(b);
}
