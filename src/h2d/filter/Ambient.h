// A colour matrix over a sprite's picture, weighted by a mask sprite drawn elsewhere in the scene
// (where the mask is bright the picture keeps its colour); without a mask this frame, applied
// everywhere. 2D levels tint their world with it, a light sprite as the mask.
#pragma once

#include "h2d/filter/AbstractMask.h"
#include "h3d/pass/ColorMatrix.h"

namespace h2d::filter {

class Ambient : public AbstractMask {
    QV_CLASS(Ambient, AbstractMask)
public:
    rt::Ref<h3d::pass::ColorMatrix> pass;

    void construct(const rt::Ref<Sprite>& mask, const rt::Ref<h3d::Matrix>& m = nullptr);
    rt::Ref<Tile> draw(RenderContext& ctx, const rt::Ref<Tile>& input) override;
};

}  // namespace h2d::filter
