// Play-tests' reading of where a drawn sprite lies on the screen.
#pragma once

#include "h2d/Sprite.h"
#include "h2d/col/Bounds.h"

namespace play {

// The screen rectangle of a drawn sprite, in device pixels.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The sprite's bounds in its scene, at the scene's zoom.
inline Box onScreen(h2d::Sprite& s, int zoom) {
    auto b = s.getBounds();
    return {b->xMin * zoom, b->yMin * zoom, b->xMax * zoom, b->yMax * zoom};
}

}  // namespace play
