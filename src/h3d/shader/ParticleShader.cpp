/*
 * Registers ParticleShader for reflection as h3d.shader.ParticleShader, built with no arguments.
 */
#include "h3d/shader/ParticleShader.h"

#include "h3d/shader/ParticleShader.shader.inc"

QV_REFLECT(h3d::shader::ParticleShader, "h3d.shader.ParticleShader") {
    b.constructor<>();
    h3d::shader::ParticleShader::reflectShader(b);
}
