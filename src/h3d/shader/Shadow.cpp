/*
 * Registers Shadow for reflection as h3d.shader.Shadow, built with no arguments.
 */
#include "h3d/shader/Shadow.h"

#include "h3d/shader/Shadow.shader.inc"

QV_REFLECT(h3d::shader::Shadow, "h3d.shader.Shadow") {
    b.constructor<>();
    h3d::shader::Shadow::reflectShader(b);
}
