// The base shader of every 2D drawable (Base2d.hxsl): sprite and target transforms, texture
// sub-rectangle, vertex colour and the optional discard of transparent pixels.
#pragma once

#include "h3d/shader/Base2d.shader.h"

namespace h3d::shader {

class Base2d : public hxsl::Shader {
    QV_CLASS(Base2d, hxsl::Shader)
    QV_SHADER_h3d__shader__Base2d
};

}  // namespace h3d::shader
