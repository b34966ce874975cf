/*
 * Registers Skin for reflection as h3d.shader.Skin, built with no arguments.
 */
#include "h3d/shader/Skin.h"

#include "h3d/shader/Skin.shader.inc"

QV_REFLECT(h3d::shader::Skin, "h3d.shader.Skin") {
    b.constructor<>();
    h3d::shader::Skin::reflectShader(b);
}
