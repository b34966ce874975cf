// A Gaussian blur of a sprite's picture, worked in place in its texture or, with reduceSize, in a
// copy scaled down by 2^reduceSize that is shown stretched back. The area grows by the blur's
// reach, quality x passes x 2 on each side.
#pragma once

#include "h2d/filter/Filter.h"
#include "h3d/pass/Blur.h"

namespace h2d::filter {

class Blur : public Filter {
    QV_CLASS(Blur, Filter)
public:
    int reduceSize = 0;
    rt::Ref<h3d::pass::Blur> pass;

    void construct(int quality = 1, int passes = 1, double sigma = 1.0);
    void sync(RenderContext& ctx, Sprite& s) override;
    rt::Ref<Tile> draw(RenderContext& ctx, const rt::Ref<Tile>& input) override;
};

}  // namespace h2d::filter
