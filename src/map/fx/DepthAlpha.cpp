/*
 * Runs the shader's no-argument construct first, then chooses luminance or alpha, and registers
 * the class.
 */
#include "map/fx/DepthAlpha.h"

#include "map/fx/DepthAlpha.shader.inc"

namespace map::fx {
void DepthAlpha::construct(bool lum) {
    construct();
    set_useLum(lum);
}
}  // namespace map::fx

QV_REFLECT(map::fx::DepthAlpha, "map.fx.DepthAlpha") {
    b.constructor<bool>();
    map::fx::DepthAlpha::reflectShader(b);
}
