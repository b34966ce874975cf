// Copies a texture into another through the screen quad, with an optional blend mode or a pass
// of the caller's (its render state, its shaders after the copy shader).
#pragma once

#include <optional>

#include "h3d/pass/ScreenFx.h"

namespace h3d::mat {
class Texture;
}

namespace h3d::pass {

class CopyShader;

class Copy : public ScreenFx {
    QV_CLASS(Copy, ScreenFx)
public:
    void construct();
    CopyShader& copyShader() const;

    // Draws src into dst (pushed as the render target for the call); no blend mode means None.
    void apply(const rt::Ref<mat::Texture>& src, const rt::Ref<mat::Texture>& dst,
               std::optional<h2d::BlendMode> blend = std::nullopt, const rt::Ref<mat::Pass>& customPass = nullptr);
    // The same through the engine's one kept Copy (made on first use).
    static void run(const rt::Ref<mat::Texture>& src, const rt::Ref<mat::Texture>& dst,
                    std::optional<h2d::BlendMode> blend = std::nullopt, const rt::Ref<mat::Pass>& customPass = nullptr);
};

}  // namespace h3d::pass
