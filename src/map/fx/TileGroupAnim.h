// One tile layer of a 2D level: every tile of one tileset texture in one vertex buffer of quads,
// drawn in one call. The ninth float of each vertex names the animation entry the tile animation
// shader reads (left vertices 2k, right 2k + 1); a water layer starts the world scene's next pass
// and samples the one before through its water shader.
#pragma once

#include <vector>

#include "h2d/Drawable.h"
#include "h3d/prim/Primitive.h"
#include "map/fx/TileWaterShader.h"

namespace h2d {
class Tile;
}

namespace map::fx {

// The layer's quads: 9 floats a vertex (x, y, u, v, r, g, b, a, anim), four vertices a tile.
class TileLayerContent : public h3d::prim::Primitive {
    QV_CLASS(TileLayerContent, h3d::prim::Primitive)
public:
    std::vector<float> tmp;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // +inf / -inf while empty

    void construct();
    void reset();
    void add(int x, int y, const h2d::Tile& tile, int anim);
    int triCount() override;
    void alloc(h3d::Engine* engine) override;
    void doRender(h3d::Engine& engine, int first, int count);
};

class TileGroupAnim : public h2d::Drawable {
    QV_CLASS(TileGroupAnim, h2d::Drawable)
public:
    rt::Ref<TileLayerContent> content;
    rt::Ref<TileWaterShader> wshader;
    bool isWater = false;
    rt::Ref<h2d::Tile> tile;
    int32_t rangeMin = 0, rangeMax = 0;  // tiles; -1: all

    ~TileGroupAnim() override;
    void construct(rt::Ref<h2d::Tile> tile, const rt::Ref<h2d::Sprite>& parent = nullptr);
    // Only true is taken: a water layer stays one.
    bool set_isWater(bool value);
    void reset();
    int count() { return content->triCount() / 2; }
    void getBoundsRec(h2d::Sprite* relativeTo, h2d::col::Bounds& out, bool forSize) override;
    void onRemove() override;
    void draw(h2d::RenderContext& ctx) override;
};

}  // namespace map::fx
