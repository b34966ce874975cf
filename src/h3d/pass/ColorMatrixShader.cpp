/*
 * Pulls in the colour-matrix shader's included definitions and registers it for reflection.
 */
#include "h3d/pass/ColorMatrixShader.h"

#include "h3d/pass/ColorMatrixShader.shader.inc"

QV_REFLECT(h3d::pass::ColorMatrixShader, "h3d.pass.ColorMatrixShader") {
    b.constructor<>();
    h3d::pass::ColorMatrixShader::reflectShader(b);
}
