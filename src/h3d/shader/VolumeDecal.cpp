/*
 * Derives the decal's scale from the box size and registers the shader for reflection.
 */
#include "h3d/shader/VolumeDecal.h"

#include "h3d/shader/VolumeDecal.shader.inc"

namespace h3d::shader {
void VolumeDecal::construct(double objectWidth, double objectHeight) {
    construct();
    // Stored as reciprocals: a 4 by 2 box gives 0.25 and 0.5, so neither size may be 0.
    scale->x = 1 / objectWidth, scale->y = 1 / objectHeight;
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::VolumeDecal, "h3d.shader.VolumeDecal") {
    b.constructor<double, double>();
    h3d::shader::VolumeDecal::reflectShader(b);
}
