/*
 * Registers the shader for reflection; reflectShader adds to the plain constructor.
 */
#include "h3d/pass/FXAAShader.h"

#include "h3d/pass/FXAAShader.shader.inc"

QV_REFLECT(h3d::pass::FXAAShader, "h3d.pass._FXAA.FXAAShader") {
    b.constructor<>();
    h3d::pass::FXAAShader::reflectShader(b);
}
