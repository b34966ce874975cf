/*
 * Registers DirLight for reflection as h3d.shader.DirLight, built with no arguments.
 */
#include "h3d/shader/DirLight.h"

#include "h3d/shader/DirLight.shader.inc"

QV_REFLECT(h3d::shader::DirLight, "h3d.shader.DirLight") {
    b.constructor<>();
    h3d::shader::DirLight::reflectShader(b);
}
