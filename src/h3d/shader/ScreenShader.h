// The base of every full-screen shader: the screen quad's position and uv, and the output colour
// taken from pixelColor. Its program is ScreenShader.hxsl; subclasses repeat it in their own.
#pragma once

#include "h3d/shader/ScreenShader.shader.h"

namespace h3d::shader {

class ScreenShader : public hxsl::Shader {
    QV_CLASS(ScreenShader, hxsl::Shader)
    QV_SHADER_h3d__shader__ScreenShader
};

}  // namespace h3d::shader
