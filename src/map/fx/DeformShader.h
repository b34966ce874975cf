// The bend of the 3D level away from the camera, and the glitch shake (DeformShader.hxsl).
#pragma once

#include "map/fx/DeformShader.shader.h"

namespace h3d {
class Camera;
}

namespace map::fx {

class DeformShader : public hxsl::Shader {
    QV_CLASS(DeformShader, hxsl::Shader)
    QV_SHADER_map__fx__DeformShader
public:
    // offset := amount / drawBack x the squared distance from the camera to its target, so that
    // the target's distance keeps its height.
    void update(const h3d::Camera& camera);
    // The height change the shader gives a point at squared distance d2 from the camera.
    double bendAt(double d2) const { return offset - d2 * amount / drawBack; }
};

}  // namespace map::fx
