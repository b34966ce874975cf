/*
 * Sets the shader up with its texture at full strength and registers it for reflection with that
 * texture as constructor argument.
 */
#include "ent/z/monsters/TextureAlpha.h"

#include "ent/z/monsters/TextureAlpha.shader.inc"

namespace ent::z::monsters {
void TextureAlpha::construct(rt::Ref<h3d::mat::Texture> tex) {
    construct();
    texture = std::move(tex);
    alpha = 1;
}
}  // namespace ent::z::monsters

QV_REFLECT(ent::z::monsters::TextureAlpha, "ent.z.monsters.TextureAlpha") {
    b.constructor<rt::Ref<h3d::mat::Texture>>();
    ent::z::monsters::TextureAlpha::reflectShader(b);
}
