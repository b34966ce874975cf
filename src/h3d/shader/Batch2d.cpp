/*
 * Registers Batch2d for reflection as h3d.shader.Batch2d, built with no arguments.
 */
#include "h3d/shader/Batch2d.h"

#include "h3d/shader/Batch2d.shader.inc"

QV_REFLECT(h3d::shader::Batch2d, "h3d.shader.Batch2d") {
    b.constructor<>();
    h3d::shader::Batch2d::reflectShader(b);
}
