// The base of the 2D filters: an image effect on one sprite. The sprite and its children are drawn
// into a texture of their area; `draw` receives that texture as a tile, runs GPU passes over it
// and returns the tile shown in their place (null shows nothing).
#pragma once

#include "rt/ClassDecl.h"

namespace h2d {
class RenderContext;
class Sprite;
class Tile;
namespace col {
class Bounds;
}
}  // namespace h2d

namespace h2d::filter {

class Filter : public rt::Object {
    QV_CLASS(Filter, rt::Object)
public:
    // The area is the sprite's own bounds grown by boundsExtend on every side (a negative value
    // draws nothing); without autoBounds the filter's getBounds gives it.
    bool autoBounds = false;
    double boundsExtend = 0;
    // Linear sampling of the intermediate textures.
    bool smooth = false;

    void construct();

    // Each time the sprite is drawn, before its area is measured.
    virtual void sync(RenderContext& ctx, Sprite& s) {}
    // While a sprite in a scene carries the filter.
    virtual void bind(Sprite& s) {}
    virtual void unbind(Sprite& s) {}
    // The tile to show for the rendered input: the input itself by default.
    virtual rt::Ref<Tile> draw(RenderContext& ctx, const rt::Ref<Tile>& input);

    // The sprite's bounds relative to itself, grown by boundsExtend.
    void getBounds(Sprite& s, const rt::Ref<col::Bounds>& out);
};

}  // namespace h2d::filter
