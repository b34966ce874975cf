/*
 * Runs the no-argument construct() before storing the bias, and registers both with reflection.
 */
#include "map/DepthBias.h"

#include "map/DepthBias.shader.inc"

namespace map {
void DepthBias::construct(double b) {
    construct();
    bias = b;
}
}  // namespace map

QV_REFLECT(map::DepthBias, "map.DepthBias") {
    b.constructor<double>();
    map::DepthBias::reflectShader(b);
}
