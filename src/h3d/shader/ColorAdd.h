// Adds a constant colour to the pixel colour (ColorAdd.hxsl).
#pragma once

#include "h3d/shader/ColorAdd.shader.h"

namespace h3d::shader {

class ColorAdd : public hxsl::Shader {
    QV_CLASS(ColorAdd, hxsl::Shader)
    QV_SHADER_h3d__shader__ColorAdd
public:
    // The colour as 0xAARRGGBB.
    void construct(int argb);
};

}  // namespace h3d::shader
