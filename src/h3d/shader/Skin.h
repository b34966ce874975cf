// Skinning by a palette of bone matrices, three influences per vertex (Skin.hxsl).
#pragma once

#include "h3d/shader/Skin.shader.h"

namespace h3d::shader {

class Skin : public hxsl::Shader {
    QV_CLASS(Skin, hxsl::Shader)
    QV_SHADER_h3d__shader__Skin
};

}  // namespace h3d::shader
