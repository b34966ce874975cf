/*
 * Sets the scroll speed along u and v, and registers the shader for reflection.
 */
#include "h3d/shader/UVScroll.h"

#include "h3d/shader/UVScroll.shader.inc"

namespace h3d::shader {
void UVScroll::construct(double uSpeed, double vSpeed) {
    construct();
    // The third component has no parameter and stays 0.
    uvSpeed->set(uSpeed, vSpeed, 0);
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::UVScroll, "h3d.shader.UVScroll") {
    b.constructor<double, double>();
    h3d::shader::UVScroll::reflectShader(b);
}
