/*
 * Registers VertexColorAlpha for reflection as h3d.shader.VertexColorAlpha, built with no
 * arguments.
 */
#include "h3d/shader/VertexColorAlpha.h"

#include "h3d/shader/VertexColorAlpha.shader.inc"

QV_REFLECT(h3d::shader::VertexColorAlpha, "h3d.shader.VertexColorAlpha") {
    b.constructor<>();
    h3d::shader::VertexColorAlpha::reflectShader(b);
}
