// Projects a box mesh's texture onto the scene behind it (VolumeDecal.hxsl).
#pragma once

#include "h3d/shader/VolumeDecal.shader.h"

namespace h3d::shader {

class VolumeDecal : public hxsl::Shader {
    QV_CLASS(VolumeDecal, hxsl::Shader)
    QV_SHADER_h3d__shader__VolumeDecal
public:
    // The box's width and height in its own space: the texture spans them.
    void construct(double objectWidth, double objectHeight);
};

}  // namespace h3d::shader
