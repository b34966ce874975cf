// The resource of a bitmap font description: toFont reads it once into an h2d.Font whose glyphs
// are cut from the atlas image at the same path with "png" in place of the three-letter extension.
// Two XML dialects, told apart by the first four bytes: "<?xm" (glyph elements with rect, offset,
// width and code) and "<fon" (info, common, chars and kernings elements).
#pragma once

#include <functional>

#include "h2d/Font.h"
#include "hxd/res/Any.h"

namespace hxd::res {

class BitmapFont : public Resource {
    QV_CLASS(BitmapFont, Resource)
public:
    // The loader current when this resource was made; the atlas is loaded through it.
    rt::Ref<Loader> loader;
    rt::Ref<h2d::Font> font;

    // How the atlas resource becomes a tile. Unset, it is the image resource's whole-image tile
    // (Any.toTile); tests without a GPU put their own here.
    static inline std::function<rt::Ref<h2d::Tile>(const rt::Ref<Any>&)> atlasTile;

    void construct(rt::Ref<fs::FileEntry> entry);
    // The font, built on the first call; a failure keeps nothing, so the next call tries again.
    rt::Ref<h2d::Font> toFont();

private:
    rt::Ref<h2d::Font> build();
};

}  // namespace hxd::res
