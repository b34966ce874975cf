/*
 * Gives the shader its specular map and registers it for reflection.
 */
#include "h3d/shader/SpecularTexture.h"

#include "h3d/shader/SpecularTexture.shader.inc"

namespace h3d::shader {
void SpecularTexture::construct(rt::Ref<h3d::mat::Texture> tex) {
    construct();
    // The by-value parameter is moved on, which saves a second copy of the handle.
    texture = std::move(tex);
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::SpecularTexture, "h3d.shader.SpecularTexture") {
    b.constructor<rt::Ref<h3d::mat::Texture>>();
    h3d::shader::SpecularTexture::reflectShader(b);
}
