#include "h3d/shader/Texture.h"

#include "h3d/mat/Defaults.h"
#include "h3d/shader/Texture.shader.inc"

namespace h3d::shader {
void Texture::construct(rt::Ref<h3d::mat::Texture> tex) {
    construct();
    texture = std::move(tex);
    // The engine-wide starting threshold, which a program may change before making materials.
    killAlphaThreshold = h3d::mat::Defaults::defaultKillAlphaThreshold;
}
}  // namespace h3d::shader

QV_REFLECT(h3d::shader::Texture, "h3d.shader.Texture") {
    b.constructor<rt::Ref<h3d::mat::Texture>>();
    h3d::shader::Texture::reflectShader(b);
}
