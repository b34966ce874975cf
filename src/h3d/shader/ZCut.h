// Clips geometry outside a range of projected depth (ZCut.hxsl).
#pragma once

#include "h3d/shader/ZCut.shader.h"

namespace h3d::shader {

class ZCut : public hxsl::Shader {
    QV_CLASS(ZCut, hxsl::Shader)
    QV_SHADER_h3d__shader__ZCut
public:
    void construct(double zMin, double zMax = 1);
};

}  // namespace h3d::shader
