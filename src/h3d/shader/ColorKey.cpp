/*
 * Unpacks an integer colour into the shader's key vector and registers the class for reflection.
 */
#include "h3d/shader/ColorKey.h"

#include <cstdint>

#include "h3d/shader/ColorKey.shader.inc"

namespace h3d::shader {
void ColorKey::construct(int argb) {
    construct();
    // As a signed int 0xFFFF00FF is negative and its top byte would shift down to -1; unsigned it
    // gives 255, so the key is (1, 0, 1, 1).
    uint32_t c = uint32_t(argb);
    colorKey->set(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::ColorKey, "h3d.shader.ColorKey") {
    b.constructor<int>();
    h3d::shader::ColorKey::reflectShader(b);
}
