/*
 * Draws the first 16 x 16 picture of the strip 16 pixels left of and 4 above its position, or a
 * plain 6 x 6 square when the loader lacks the file.
 */
#include "ui/CursorStandIn.h"

#include "h2d/Tile.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "rt/Reflect.h"

namespace ui {

QV_REFLECT(ui::CursorStandIn, "ui.CursorStandIn") {}

void CursorStandIn::construct(const rt::Ref<h2d::Sprite>& parent) {
    rt::Ref<h2d::Tile> t;
    auto loader = hxd::Res::get_loader();
    if (loader && loader->exists(rt::String("ui/cursor.png")))
        t = loader->loadCache<hxd::res::Image>(rt::String("ui/cursor.png"))->toTile()->sub(0, 0, 16, 16, -16, -4);
    else
        t = h2d::Tile::fromColor(0xFFD040, 6, 6);
    Bitmap::construct(t, parent);
}

}  // namespace ui
