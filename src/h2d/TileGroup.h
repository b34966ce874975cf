// Many quads of one texture drawn from one GPU buffer: the quads' vertex content (uploaded once,
// again only after a loss of the buffer) and the drawable that shows it with its own colour,
// blend and shaders, or with another drawable's (texts draw their glyph groups that way).
#pragma once

#include <vector>

#include "h2d/Drawable.h"
#include "h2d/Tile.h"

namespace h3d {
class Buffer;
class Engine;
}  // namespace h3d

namespace h2d {

// Quads in the 2D vertex format (x, y, u, v, r, g, b, a), four vertices each.
class TileLayerContent : public rt::Object {
    QV_CLASS(TileLayerContent, rt::Object)
public:
    std::vector<float> tmp;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    rt::Ref<h3d::Buffer> buffer;

    void construct();
    void clear();
    bool isEmpty() const { return triCount() == 0; }
    int triCount() const;
    // One quad of tile at (x, y) plus the tile's pivot.
    void add(int x, int y, double r, double g, double b, double a, const Tile& t);
    // One vertex without texture; colour 0xAARRGGBB. Four make a quad.
    void addPoint(double x, double y, int color);
    void alloc(h3d::Engine& engine);
    void doRender(h3d::Engine& engine, int minTri, int count);
    void dispose();
};

class TileGroup : public Drawable {
    QV_CLASS(TileGroup, Drawable)
public:
    rt::Ref<TileLayerContent> content;
    rt::Ref<h3d::Vector> curColor;
    rt::Ref<Tile> tile;
    int rangeMin = 0, rangeMax = 0;  // quads; -1: all

    void construct(rt::Ref<Tile> tile = nullptr, const rt::Ref<Sprite>& parent = nullptr);
    void setDefaultColor(int rgb, double alpha = 1);
    void add(int x, int y, const Tile& t);
    void addColor(int x, int y, double r, double g, double b, double a, const Tile& t);
    void clear();
    int count() const { return content->triCount() >> 1; }
    void sync(RenderContext& ctx) override;
    void draw(RenderContext& ctx) override;
    // Draws the quads with obj's colour, transform, blend and shaders.
    void drawWith(RenderContext& ctx, Drawable& obj);
    void onRemove() override;
    void getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) override;
};

}  // namespace h2d
