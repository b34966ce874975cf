/*
 * Registers Base2d for reflection as h3d.shader.Base2d, built with no arguments.
 */
#include "h3d/shader/Base2d.h"

#include "h3d/shader/Base2d.shader.inc"

QV_REFLECT(h3d::shader::Base2d, "h3d.shader.Base2d") {
    b.constructor<>();
    h3d::shader::Base2d::reflectShader(b);
}
