/*
 * Gives the shader its normal map and registers it for reflection.
 */
#include "h3d/shader/NormalMap.h"

#include "h3d/shader/NormalMap.shader.inc"

namespace h3d::shader {
void NormalMap::construct(rt::Ref<h3d::mat::Texture> tex) {
    construct();
    // tex is this call's own handle, so moving from it leaves the caller's untouched.
    texture = std::move(tex);
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::NormalMap, "h3d.shader.NormalMap") {
    b.constructor<rt::Ref<h3d::mat::Texture>>();
    h3d::shader::NormalMap::reflectShader(b);
}
