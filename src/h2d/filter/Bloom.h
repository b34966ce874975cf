// A bloom over a sprite: the sprite with its blurred bright parts (brightness raised to `power`,
// times `amount`) added on top.
#pragma once

#include "h2d/filter/Blur.h"

namespace h2d::filter {

class Bloom : public Blur {
    QV_CLASS(Bloom, Blur)
public:
    // The bright pass over the blurred picture, added to the sharp one (blend One, One).
    rt::Ref<h3d::pass::ScreenFx> bloom;

    void construct(double power = 2.0, double amount = 1.0, int quality = 2, int passes = 1, double sigma = 1.0);
    rt::Ref<Tile> draw(RenderContext& ctx, const rt::Ref<Tile>& input) override;
};

}  // namespace h2d::filter
