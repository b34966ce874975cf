/*
 * Draws one optional tile and adds its rectangle to the bounds; a null tile adds nothing.
 */
#include "h2d/Bitmap.h"

#include "h3d/mat/Texture.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h2d {

void Bitmap::construct(rt::Ref<Tile> t, const rt::Ref<Sprite>& parent) {
    Super::construct(parent);
    tile = std::move(t);
}

void Bitmap::draw(RenderContext& ctx) { emitTile(ctx, tile.get()); }

void Bitmap::getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) {
    Super::getBoundsRec(relativeTo, out, forSize);
    if (tile) addBounds(relativeTo, out, tile->dx, tile->dy, tile->width, tile->height);
}

bool Bitmap::set_tileWrap(bool b) {
    // The texture is checked only when wrapping is turned on with a tile present. The throw comes
    // before the assignment, so a refused call leaves tileWrap as it was.
    if (b && tile) {
        auto* t = tile->getTexture();
        if (t && t->has(h3d::mat::TextureFlags::IsNPOT))
            rt::throwError("Cannot set tileWrap on a non power-of-two texture");
    }
    tileWrap = b;
    return b;
}

}  // namespace h2d

QV_REFLECT(h2d::Bitmap, "h2d.Bitmap") {
    b.constructor<rt::Ref<h2d::Tile>, rt::Ref<h2d::Sprite>>();
    b.field("tile", &h2d::Bitmap::tile);
}
