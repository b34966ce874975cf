/*
 * Registers the compositing shader with reflection and its generated fields.
 */
#include "map/fx/CompoShader.h"

#include "map/fx/CompoShader.shader.inc"

QV_REFLECT(map::fx::CompoShader, "map.fx._Composite.CompoShader") {
    b.constructor<>();
    map::fx::CompoShader::reflectShader(b);
}
