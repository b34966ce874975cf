// A colour matrix applied to a texture into another, with an optional mask choosing where it acts
// (the 2D colour-matrix and ambient filters).
#pragma once

#include "h3d/pass/ScreenFx.h"

namespace h3d {
class Matrix;
namespace mat {
class Texture;
}
}  // namespace h3d
namespace h2d::col {
class Matrix;
}

namespace h3d::pass {

class ColorMatrixShader;

class ColorMatrix : public ScreenFx {
    QV_CLASS(ColorMatrix, ScreenFx)
public:
    // The shader's matrix becomes m itself (shared), or the identity when m is null.
    void construct(rt::Ref<Matrix> m = nullptr);
    ColorMatrixShader& matrixShader() const;

    // Draws src through the matrix into out (pushed for the call). With a mask, the mask's channel
    // (maskChannel, raised to maskPower) chooses where the matrix acts, read through maskMatrix
    // (a, b, c, d, x, y) from src's texture coordinates, or at the same coordinates without one.
    void apply(const rt::Ref<mat::Texture>& src, const rt::Ref<mat::Texture>& out, const rt::Ref<mat::Texture>& mask = nullptr,
               const rt::Ref<h2d::col::Matrix>& maskMatrix = nullptr);
};

}  // namespace h3d::pass
