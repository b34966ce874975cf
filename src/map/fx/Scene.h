// The game's 2D world scene: it draws its content into full-size off-screen targets ("passes")
// and shows the last one through the hidden bitmap `fx`, which carries the colour grading (its
// colour-matrix shader) and any full-screen 2D filter. A layer may start the next pass in the
// middle of the drawing (`nextPass`) so that its shader reads what was drawn before it.
#pragma once

#include <vector>

#include "h2d/RenderContext.h"
#include "h2d/Scene.h"

namespace h2d {
class Bitmap;
class RenderContext;
}  // namespace h2d
namespace h3d {
class Matrix;
namespace mat {
class Texture;
}
}  // namespace h3d

namespace map::fx {

class Scene : public h2d::Scene {
    QV_CLASS(Scene, h2d::Scene)
public:
    int32_t currentPass = 0;  // -1 before a frame's first pass; after a frame, its last
    std::vector<rt::Ref<h3d::mat::Texture>> targets;
    rt::Ref<h2d::Bitmap> mask;
    rt::Ref<h2d::Bitmap> fx;
    rt::Ref<h3d::Matrix> colorMatrix;

    void construct();
    // The current pass's target, or null.
    h3d::mat::Texture* getCurrent() const;
    void nextPass(bool noClear = false);
    void drawRec(h2d::RenderContext& ctx) override;
    // A bitmap of the last pass's target, which leaves the list.
    rt::Ref<h2d::Bitmap> captureBitmap();
    void clearPasses();
    void dispose() override;
};

}  // namespace map::fx
