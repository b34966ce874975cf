// A rectangle of a texture with a drawing offset: the unit of every 2D image. Fonts cut glyphs
// from an atlas tile, image resources make a tile over their texture; the drawing side comes with
// the 2D scene graph.
#pragma once

#include "rt/Class.h"

#include <vector>

namespace h3d::mat {
class Texture;
}
namespace hxd {
class Pixels;
class BitmapData;
}  // namespace hxd

namespace h2d {

class Tile : public rt::Object {
    QV_CLASS(Tile, rt::Object)
public:
    // The texture the rectangle lies in (an h3d.mat.Texture), or null. Held as a plain object so
    // that texture objects of other kinds can carry a rectangle too; they get no texture coordinates.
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
    // The pivot moves to the centre (halves rounded down).
    rt::Ref<Tile> center() const;
    // In place: mirrors the image around the drawing position; twice restores the tile.
    void flipX();
    void flipY();
    void setPos(int x, int y);
    // Keeps u and v; the far corner follows the new size.
    void setSize(int w, int h);
    // The same texture area drawn stretched to the new size.
    void scaleToSize(int w, int h);
    rt::Ref<Tile> clone() const;
    // Equal frames along one axis; a count of 0 fits as many as the other side allows.
    std::vector<rt::Ref<Tile>> split(int frames = 0, bool vertical = false) const;
    // Square sub-tiles, row after row.
    std::vector<rt::Ref<Tile>> gridFlatten(int size, int dx = 0, int dy = 0) const;
    // True without a texture, or with one that has neither GPU memory nor a way to re-make it.
    bool isDisposed() const;
    h3d::mat::Texture* getTexture() const;

    // A tile over the whole texture, pivot 0, 0.
    static rt::Ref<Tile> fromTexture(const rt::Ref<h3d::mat::Texture>& t);
    // A texture of the pixels padded to powers of two; the tile covers the image's own pixels.
    static rt::Ref<Tile> fromPixels(const hxd::Pixels& pixels);
    static rt::Ref<Tile> fromBitmap(const hxd::BitmapData& bmp);
    // A solid colour (0xRRGGBB) of the given size over the engine's shared 1x1 texture.
    static rt::Ref<Tile> fromColor(int color, int width = 1, int height = 1, double alpha = 1.0);
};

}  // namespace h2d
