// A rectangle of a texture with a drawing offset: the unit of every 2D image. This is the plain
// data the resource side needs (fonts cut glyphs from an atlas tile); the texture side comes with
// the 2D scene graph.
#pragma once

#include "rt/rt.h"

namespace h2d {

class Tile : public rt::Object {
    QV_CLASS(Tile, rt::Object)
public:
    // The texture the rectangle lies in (an h3d.mat.Texture), or null.
    rt::Ref<rt::Object> innerTex;
    double u = 0, v = 0, u2 = 0, v2 = 0;
    int dx = 0, dy = 0;
    int x = 0, y = 0;
    int width = 0, height = 0;

    void construct(rt::Ref<rt::Object> tex, int x, int y, int w, int h, int dx = 0, int dy = 0);
    // A new tile over the same texture at this tile's position plus (x, y); the pivot is not inherited.
    rt::Ref<Tile> sub(int x, int y, int w, int h, int dx = 0, int dy = 0) const;
};

}  // namespace h2d
