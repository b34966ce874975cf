/*
 * Registers the shader's constructor and its shader data with the runtime.
 */
#include "ent/active/PixelateShader.h"

#include "ent/active/PixelateShader.shader.inc"

QV_REFLECT(ent::active::PixelateShader, "ent.active.PixelateShader") {
    b.constructor<>();
    ent::active::PixelateShader::reflectShader(b);
}
