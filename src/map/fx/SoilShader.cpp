/*
 * Makes SoilShader known to reflection, constructible without arguments, through `reflectShader`.
 */
#include "map/fx/SoilShader.h"

#include "map/fx/SoilShader.shader.inc"

QV_REFLECT(map::fx::SoilShader, "map.fx.SoilShader") {
    b.constructor<>();
    map::fx::SoilShader::reflectShader(b);
}
