// The shader of the copy pass: a texture drawn over the whole target (CopyShader.hxsl).
#pragma once

#include "h3d/pass/CopyShader.shader.h"
#include "h3d/shader/ScreenShader.h"

namespace h3d::pass {

class CopyShader : public h3d::shader::ScreenShader {
    QV_CLASS(CopyShader, h3d::shader::ScreenShader)
    QV_SHADER_h3d__pass__CopyShader
};

}  // namespace h3d::pass
