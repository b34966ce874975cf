// A rectangle of a texture with a drawing offset: the unit of every 2D image. Fonts cut glyphs
// from an atlas tile, image resources make a tile over their texture; the drawing side comes with
// the 2D scene graph.
#pragma once

#include "rt/Class.h"

namespace h3d::mat {
class Texture;
}

namespace h2d {

class Tile : public rt::Object {
    QV_CLASS(Tile, rt::Object)
public:
    // The texture the rectangle lies in (an h3d.mat.Texture), or null. Held as a plain object so
    // that stand-ins of other kinds can carry a rectangle too; they get no texture coordinates.
    rt::Ref<rt::Object> innerTex;
    double u = 0, v = 0, u2 = 0, v2 = 0;  // the rectangle's corners as fractions of the texture size
    int dx = 0, dy = 0;
    int x = 0, y = 0;
    int width = 0, height = 0;

    void construct(rt::Ref<rt::Object> tex, int x, int y, int w, int h, int dx = 0, int dy = 0);
    // Puts the tile on the texture, keeping its rectangle; with a texture the four coordinates
    // are computed again from the rectangle and the texture's size.
    void setTexture(rt::Ref<rt::Object> tex);
    // A new tile over the same texture at this tile's position plus (x, y); the pivot is not inherited.
    rt::Ref<Tile> sub(int x, int y, int w, int h, int dx = 0, int dy = 0) const;
    // A tile over the whole texture, pivot 0, 0.
    static rt::Ref<Tile> fromTexture(const rt::Ref<h3d::mat::Texture>& t);
};

}  // namespace h2d
