// A glow, outline or drop shape around a sprite: its blurred silhouette painted in one colour
// under it (or alone, with knockout).
#pragma once

#include "h2d/filter/Blur.h"

namespace h2d::filter {

class Glow : public Blur {
    QV_CLASS(Glow, Blur)
public:
    int color = 0;  // 0xRRGGBB
    double alpha = 0;
    // Cuts the sprite's own shape out of the glow.
    bool knockout = false;
    // The glow's alpha follows the blur (times alpha) rather than being alpha wherever it reaches.
    bool smoothColor = false;

    void construct(int color = 0xFFFFFF, double alpha = 1.0, int quality = 1, int passes = 1, double sigma = 1.0,
                   bool smoothColor = false);
    // Puts color, alpha and smoothColor into the blur shader.
    void setParams();
    rt::Ref<Tile> draw(RenderContext& ctx, const rt::Ref<Tile>& input) override;
};

}  // namespace h2d::filter
