/*
 * Makes TileWaterShader known to reflection, constructible without arguments, through
 * `reflectShader`.
 */
#include "map/fx/TileWaterShader.h"

#include "map/fx/TileWaterShader.shader.inc"

QV_REFLECT(map::fx::TileWaterShader, "map.fx.TileWaterShader") {
    b.constructor<>();
    map::fx::TileWaterShader::reflectShader(b);
}
