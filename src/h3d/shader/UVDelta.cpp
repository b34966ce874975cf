/*
 * Sets the texture coordinate offset and scale, and registers the shader for reflection.
 */
#include "h3d/shader/UVDelta.h"

#include "h3d/shader/UVDelta.shader.inc"

namespace h3d::shader {
void UVDelta::construct(double dx, double dy, double sx, double sy) {
    construct();
    // Only x and y are parameters; the third component stays 0, in the scale too.
    uvDelta->set(dx, dy, 0);
    uvScale->set(sx, sy, 0);
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::UVDelta, "h3d.shader.UVDelta") {
    b.constructor<double, double, double, double>();
    h3d::shader::UVDelta::reflectShader(b);
}
