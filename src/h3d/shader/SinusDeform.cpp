/*
 * Sets the sine's frequency, amplitude and speed, and registers the shader for reflection.
 */
#include "h3d/shader/SinusDeform.h"

#include "h3d/shader/SinusDeform.shader.inc"

namespace h3d::shader {
void SinusDeform::construct(double frequency_, double amplitude_, double speed_) {
    construct();
    // The underscores keep the parameters from hiding the fields, which would make these
    // self-assignments.
    frequency = frequency_;
    amplitude = amplitude_;
    speed = speed_;
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::SinusDeform, "h3d.shader.SinusDeform") {
    b.constructor<double, double, double>();
    h3d::shader::SinusDeform::reflectShader(b);
}
