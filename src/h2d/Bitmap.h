// A drawable that shows one tile.
#pragma once

#include "h2d/Drawable.h"
#include "h2d/Tile.h"

namespace h2d {

class Bitmap : public Drawable {
    QV_CLASS(Bitmap, Drawable)
public:
    rt::Ref<Tile> tile;

    void construct(rt::Ref<Tile> tile = nullptr, const rt::Ref<Sprite>& parent = nullptr);
    void draw(RenderContext& ctx) override;
    void getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) override;
    // Fails with "Cannot set tileWrap on a non power-of-two texture" for such a texture.
    bool set_tileWrap(bool b);
};

}  // namespace h2d
