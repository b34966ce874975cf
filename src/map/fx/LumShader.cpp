/*
 * Makes LumShader known to reflection, constructible without arguments, through `reflectShader`.
 */
#include "map/fx/LumShader.h"

#include "map/fx/LumShader.shader.inc"

QV_REFLECT(map::fx::LumShader, "map.fx._Composite.LumShader") {
    b.constructor<>();
    map::fx::LumShader::reflectShader(b);
}
