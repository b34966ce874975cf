// Scrolls texture coordinates with time (UVScroll.hxsl).
#pragma once

#include "h3d/shader/UVScroll.shader.h"

namespace h3d::shader {

class UVScroll : public hxsl::Shader {
    QV_CLASS(UVScroll, hxsl::Shader)
    QV_SHADER_h3d__shader__UVScroll
public:
    void construct(double uSpeed, double vSpeed = 0);
};

}  // namespace h3d::shader
