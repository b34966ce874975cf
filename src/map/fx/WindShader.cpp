/*
 * Registers WindShader for reflection, with an argument-less constructor and `reflectShader`'s
 * additions.
 */
#include "map/fx/WindShader.h"

#include "map/fx/WindShader.shader.inc"

QV_REFLECT(map::fx::WindShader, "map.fx.WindShader") {
    b.constructor<>();
    map::fx::WindShader::reflectShader(b);
}
