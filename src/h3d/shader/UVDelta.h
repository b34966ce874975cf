// Scales then offsets texture coordinates (UVDelta.hxsl).
#pragma once

#include "h3d/shader/UVDelta.shader.h"

namespace h3d::shader {

class UVDelta : public hxsl::Shader {
    QV_CLASS(UVDelta, hxsl::Shader)
    QV_SHADER_h3d__shader__UVDelta
public:
    void construct(double dx, double dy = 0, double sx = 1, double sy = 1);
};

}  // namespace h3d::shader
