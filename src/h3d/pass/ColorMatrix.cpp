/*
 * Sets up the matrix shader once, then for each apply binds the source and optional mask and draws
 * into out. The shader keeps its values between calls, so what apply does not set, such as
 * maskPower, stays as last left.
 */
#include "h3d/pass/ColorMatrix.h"

#include "h2d/col/Matrix.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/ColorMatrixShader.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::pass::ColorMatrix, "h3d.pass.ColorMatrix") {
    b.constructor<rt::Ref<h3d::Matrix>>();
    b.method("apply", &h3d::pass::ColorMatrix::apply);
}

namespace h3d::pass {

void ColorMatrix::construct(rt::Ref<Matrix> m) {
    Super::construct(rt::create<ColorMatrixShader>());
    ColorMatrixShader& s = matrixShader();
    if (m) s.matrix = std::move(m);
    else s.matrix->identity();
    s.maskPower = 1;
    s.maskChannel->set(1, 0, 0, 0);
}

ColorMatrixShader& ColorMatrix::matrixShader() const { return static_cast<ColorMatrixShader&>(*shader); }

void ColorMatrix::apply(const rt::Ref<mat::Texture>& src, const rt::Ref<mat::Texture>& out, const rt::Ref<mat::Texture>& mask,
                        const rt::Ref<h2d::col::Matrix>& maskMatrix) {
    engine->pushTarget(out);
    ColorMatrixShader& s = matrixShader();
    s.texture = src;
    // Set on every call, so a mask bound earlier has no effect on a call without one.
    s.set_useMask(bool(mask));
    if (mask) {
        s.mask = mask;
        if (maskMatrix) {
            // Each vector holds one row of the transform: u' = a * u + c * v + x, and likewise v'
            // from b, d and y.
            s.maskMatA->set(maskMatrix->a, maskMatrix->c, maskMatrix->x, 1);
            s.maskMatB->set(maskMatrix->b, maskMatrix->d, maskMatrix->y, 1);
        } else {
            s.maskMatA->set(1, 0, 0, 1);
            s.maskMatB->set(0, 1, 0, 1);
        }
    }
    render();
    engine->popTarget();
}

}  // namespace h3d::pass
