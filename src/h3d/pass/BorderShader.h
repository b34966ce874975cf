// The shader of the border pass: clip-space quads in one colour (BorderShader.hxsl).
#pragma once

#include "h3d/pass/BorderShader.shader.h"

namespace h3d::pass {

class BorderShader : public hxsl::Shader {
    QV_CLASS(BorderShader, hxsl::Shader)
    QV_SHADER_h3d__pass__BorderShader
};

}  // namespace h3d::pass
