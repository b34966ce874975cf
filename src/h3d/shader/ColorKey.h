// Discards the pixels whose texture colour is the key (ColorKey.hxsl).
#pragma once

#include "h3d/shader/ColorKey.shader.h"

namespace h3d::shader {

class ColorKey : public hxsl::Shader {
    QV_CLASS(ColorKey, hxsl::Shader)
    QV_SHADER_h3d__shader__ColorKey
public:
    // The key as 0xAARRGGBB.
    void construct(int argb);
};

}  // namespace h3d::shader
