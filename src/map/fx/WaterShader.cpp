/*
 * Makes WaterShader known to reflection, constructible without arguments, through `reflectShader`.
 */
#include "map/fx/WaterShader.h"

#include "map/fx/WaterShader.shader.inc"

QV_REFLECT(map::fx::WaterShader, "map.fx.WaterShader") {
    b.constructor<>();
    map::fx::WaterShader::reflectShader(b);
}
