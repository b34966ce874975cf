/*
 * Registers AmbientLight for reflection as h3d.shader.AmbientLight, constructible without
 * arguments.
 */
#include "h3d/shader/AmbientLight.h"

#include "h3d/shader/AmbientLight.shader.inc"

QV_REFLECT(h3d::shader::AmbientLight, "h3d.shader.AmbientLight") {
    b.constructor<>();
    h3d::shader::AmbientLight::reflectShader(b);
}
