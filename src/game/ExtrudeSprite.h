// A 3D model made from a 2D tile: every opaque pixel becomes a cube one pixel deep, front and back
// showing the tile's texture, the sides one colour taken from a second tile.
#pragma once

#include "h3d/prim/Polygon.h"

namespace h2d {
class Tile;
}
namespace hxd {
class BitmapData;
}

class ExtrudeSprite : public h3d::prim::Polygon {
    QV_CLASS(ExtrudeSprite, h3d::prim::Polygon)
public:
    // `bitmap` holds the pixels of the tile's whole image (only alpha is read); `scale` is the size
    // of one pixel. Fails for a tile whose point grid passes the 16-bit index range.
    void construct(const rt::Ref<h2d::Tile>& tile, const rt::Ref<hxd::BitmapData>& bitmap,
                   const rt::Ref<h2d::Tile>& colorTile, double scale = 1.0);
};
