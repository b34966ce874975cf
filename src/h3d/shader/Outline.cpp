/*
 * Registers Outline for reflection as h3d.shader.Outline, built with no arguments.
 */
#include "h3d/shader/Outline.h"

#include "h3d/shader/Outline.shader.inc"

QV_REFLECT(h3d::shader::Outline, "h3d.shader.Outline") {
    b.constructor<>();
    h3d::shader::Outline::reflectShader(b);
}
