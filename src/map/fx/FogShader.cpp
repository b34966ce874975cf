/*
 * Registers FogShader for reflection, with an argument-less constructor and `reflectShader`'s
 * additions.
 */
#include "map/fx/FogShader.h"

#include "map/fx/FogShader.shader.inc"

QV_REFLECT(map::fx::FogShader, "map.fx._Composite.FogShader") {
    b.constructor<>();
    map::fx::FogShader::reflectShader(b);
}
