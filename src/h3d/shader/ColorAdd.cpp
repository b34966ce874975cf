/*
 * Turns a packed integer colour into the shader's colour vector and registers the class for
 * reflection.
 */
#include "h3d/shader/ColorAdd.h"

#include <cstdint>

#include "h3d/shader/ColorAdd.shader.inc"

namespace h3d::shader {
void ColorAdd::construct(int argb) {
    construct();
    // Unsigned, so that the alpha shift brings in zeros: 0x80FF0000 gives (1, 0, 0, about 0.502).
    uint32_t c = uint32_t(argb);
    color->set(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::ColorAdd, "h3d.shader.ColorAdd") {
    b.constructor<int>();
    h3d::shader::ColorAdd::reflectShader(b);
}
