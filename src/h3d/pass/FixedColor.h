// The picking pass's extra shader: object numbers drawn as colours around the picked point (FixedColor.hxsl).
#pragma once

#include "h3d/pass/FixedColor.shader.h"

namespace h3d::pass {

class FixedColor : public hxsl::Shader {
    QV_CLASS(FixedColor, hxsl::Shader)
    QV_SHADER_h3d__pass__FixedColor
};

}  // namespace h3d::pass
