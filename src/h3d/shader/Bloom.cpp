/*
 * Registers Bloom for reflection as h3d.shader.Bloom, built with no arguments.
 */
#include "h3d/shader/Bloom.h"

#include "h3d/shader/Bloom.shader.inc"

QV_REFLECT(h3d::shader::Bloom, "h3d.shader.Bloom") {
    b.constructor<>();
    h3d::shader::Bloom::reflectShader(b);
}
