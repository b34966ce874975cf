// Widens line segments to a constant width in pixels (LineShader.hxsl).
#pragma once

#include "h3d/shader/LineShader.shader.h"

namespace h3d::shader {

class LineShader : public hxsl::Shader {
    QV_CLASS(LineShader, hxsl::Shader)
    QV_SHADER_h3d__shader__LineShader
public:
    void construct(double width, double lengthScale = 1);
};

}  // namespace h3d::shader
