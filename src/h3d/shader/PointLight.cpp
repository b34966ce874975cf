/*
 * Registers PointLight for reflection as h3d.shader.PointLight, built with no arguments.
 */
#include "h3d/shader/PointLight.h"

#include "h3d/shader/PointLight.shader.inc"

QV_REFLECT(h3d::shader::PointLight, "h3d.shader.PointLight") {
    b.constructor<>();
    h3d::shader::PointLight::reflectShader(b);
}
