/*
 * Sets the line shader's width and length scale, and registers it for reflection.
 */
#include "h3d/shader/LineShader.h"

#include "h3d/shader/LineShader.shader.inc"

namespace h3d::shader {
void LineShader::construct(double w, double ls) {
    // Runs before the fields are set, so that its own setup cannot overwrite them.
    construct();
    width = w;
    lengthScale = ls;
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::LineShader, "h3d.shader.LineShader") {
    b.constructor<double, double>();
    h3d::shader::LineShader::reflectShader(b);
}
