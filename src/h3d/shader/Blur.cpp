/*
 * Registers Blur for reflection as h3d.shader.Blur, built with no arguments.
 */
#include "h3d/shader/Blur.h"

#include "h3d/shader/Blur.shader.inc"

QV_REFLECT(h3d::shader::Blur, "h3d.shader.Blur") {
    b.constructor<>();
    h3d::shader::Blur::reflectShader(b);
}
