// Bends texture coordinates along a moving sine (SinusDeform.hxsl).
#pragma once

#include "h3d/shader/SinusDeform.shader.h"

namespace h3d::shader {

class SinusDeform : public hxsl::Shader {
    QV_CLASS(SinusDeform, hxsl::Shader)
    QV_SHADER_h3d__shader__SinusDeform
public:
    void construct(double frequency, double amplitude = 0.01, double speed = 1);
};

}  // namespace h3d::shader
