// A colour matrix over a sprite's picture (the colour as a row vector times the matrix, alpha
// included); the game turns a sprite grey with it.
#pragma once

#include "h2d/filter/Filter.h"
#include "h3d/pass/ColorMatrix.h"

namespace h2d::filter {

class ColorMatrix : public Filter {
    QV_CLASS(ColorMatrix, Filter)
public:
    rt::Ref<h3d::pass::ColorMatrix> pass;

    // The pass works on m itself (the identity when m is null).
    void construct(const rt::Ref<h3d::Matrix>& m = nullptr);
    rt::Ref<Tile> draw(RenderContext& ctx, const rt::Ref<Tile>& input) override;
};

}  // namespace h2d::filter
