/*
 * Sets the shader's uvScale vector from two numbers, leaving its last components at 0 and 1.
 */
#include "logic/cg/UVScale.h"

#include "logic/cg/UVScale.shader.inc"

namespace logic::cg {
void UVScale::construct(double x, double y) {
    construct();
    uvScale->set(x, y, 0, 1);
}
}  // namespace logic::cg

QV_REFLECT(logic::cg::UVScale, "logic.cg.UVScale") {
    b.constructor<double, double>();
    logic::cg::UVScale::reflectShader(b);
}
