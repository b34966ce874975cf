/*
 * Registers ScreenShader for reflection as h3d.shader.ScreenShader, built with no arguments.
 */
#include "h3d/shader/ScreenShader.h"

#include "h3d/shader/ScreenShader.shader.inc"

QV_REFLECT(h3d::shader::ScreenShader, "h3d.shader.ScreenShader") {
    b.constructor<>();
    h3d::shader::ScreenShader::reflectShader(b);
}
