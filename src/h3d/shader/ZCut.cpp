/*
 * Sets the two depth bounds and registers the shader for reflection.
 */
#include "h3d/shader/ZCut.h"

#include "h3d/shader/ZCut.shader.inc"

namespace h3d::shader {
void ZCut::construct(double lo, double hi) {
    construct();
    // The bounds are stored as given, neither ordered nor clamped here.
    zMin = lo;
    zMax = hi;
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::ZCut, "h3d.shader.ZCut") {
    b.constructor<double, double>();
    h3d::shader::ZCut::reflectShader(b);
}
