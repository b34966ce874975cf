// The robots' glow (`ent.z.monsters.TextureAlpha`, TextureAlpha.hxsl): a texture added over the
// model's colour, scaled by `alpha`. It has the texture shader's parameters, not its program, so
// it is a shader of its own rather than a subclass (a subclass cannot replace stages).
#pragma once

#include "ent/z/monsters/TextureAlpha.shader.h"
#include "hxsl/Shader.h"

namespace h3d::mat {
class Texture;
}

namespace ent::z::monsters {

class TextureAlpha : public hxsl::Shader {
    QV_CLASS(TextureAlpha, hxsl::Shader)
    QV_SHADER_ent__z__monsters__TextureAlpha
public:
    void construct(rt::Ref<h3d::mat::Texture> tex);
};

}  // namespace ent::z::monsters
