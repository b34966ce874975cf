// Transforms the pixel colour by a matrix (ColorMatrix.hxsl).
#pragma once

#include "h3d/shader/ColorMatrix.shader.h"

namespace rt {
class Array;
}

namespace h3d::shader {

class ColorMatrix : public hxsl::Shader {
    QV_CLASS(ColorMatrix, hxsl::Shader)
    QV_SHADER_h3d__shader__ColorMatrix
public:
    // The matrix from numbers in row order (missing ones are 0); null gives the identity.
    void construct(rt::Ref<rt::Array> values);
};

}  // namespace h3d::shader
