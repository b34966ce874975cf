#include "h3d/shader/Texture.h"

#include "h3d/shader/Texture.shader.inc"

namespace h3d::shader {
void Texture::construct(rt::Ref<h3d::mat::Texture> tex) {
    construct();
    texture = std::move(tex);
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::Texture, "h3d.shader.Texture") {
    b.constructor<rt::Ref<h3d::mat::Texture>>();
    h3d::shader::Texture::reflectShader(b);
}
