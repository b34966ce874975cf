/*
 * Registers SkyShader for reflection, with an argument-less constructor and `reflectShader`'s
 * additions.
 */
#include "map/fx/SkyShader.h"

#include "map/fx/SkyShader.shader.inc"

QV_REFLECT(map::fx::SkyShader, "map.fx._Composite.SkyShader") {
    b.constructor<>();
    map::fx::SkyShader::reflectShader(b);
}
