/*
 * Loads the shader's matrix from a runtime array of numbers and registers the class for
 * reflection.
 */
#include "h3d/shader/ColorMatrix.h"

#include <vector>

#include "h3d/shader/ColorMatrix.shader.inc"
#include "rt/Array.h"

namespace h3d::shader {
void ColorMatrix::construct(rt::Ref<rt::Array> values) {
    construct();
    // Null leaves the matrix as construct() set it, whereas an empty array still goes through
    // loadValues.
    if (!values) return;
    std::vector<double> v;
    for (int i = 0; i < values->length(); i++) v.push_back(values->get(i).toFloat());
    matrix->loadValues(v);
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::ColorMatrix, "h3d.shader.ColorMatrix") {
    b.constructor<rt::Ref<rt::Array>>();
    h3d::shader::ColorMatrix::reflectShader(b);
}
