// A frame of constant colour (`color` of its shader, white at first) along the edges of the
// current render target: four strips `size` pixels wide for a target of width by height pixels.
// The shadow map draws one so that everything outside the map reads as unshadowed.
#pragma once

#include <vector>

#include "h3d/pass/ScreenFx.h"

namespace h3d::pass {

class BorderShader;

class Border : public ScreenFx {
    QV_CLASS(Border, ScreenFx)
public:
    void construct(int width, int height, int size = 1);
    BorderShader& borderShader() const;
    // Also disposes the frame's own geometry.
    void dispose() override;

    // The frame's clip-space vertices (x, y): four quads of four corners each (top, left, bottom,
    // right strips), corners in the order (x0, y0), (x1, y0), (x0, y1), (x1, y1).
    static std::vector<float> frame(int width, int height, int size);
};

}  // namespace h3d::pass
