/*
 * Registers the cloth shader with reflection, including its generated shader fields.
 */
#include "map/fx/ClothShader.h"

#include "map/fx/ClothShader.shader.inc"

QV_REFLECT(map::fx::ClothShader, "map.fx.ClothShader") {
    b.constructor<>();
    map::fx::ClothShader::reflectShader(b);
}
