/*
 * Looks a picture up in the resource loader and converts it to a tile or a texture. Both public
 * functions go through one helper that tests for the loader and the file before loading, so a
 * missing picture yields null.
 */
#include "ent/PackPictures.h"

#include "h2d/Tile.h"
#include "h3d/mat/Texture.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "rt/String.h"

namespace ent {

namespace pack_pictures {
namespace {

rt::Ref<hxd::res::Image> packImage(const char* path) {
    auto* loader = hxd::Res::get_loader().get();
    rt::String p(path);
    // The existence test has to precede loadCache, as callers rely on null for a missing file.
    if (!loader || !loader->exists(p)) return nullptr;
    return loader->loadCache<hxd::res::Image>(p);
}

}  // namespace
}  // namespace pack_pictures

rt::Ref<h2d::Tile> packTile(const char* path) {
    auto img = pack_pictures::packImage(path);
    return img ? img->toTile() : nullptr;
}

rt::Ref<h3d::mat::Texture> packTexture(const char* path) {
    auto img = pack_pictures::packImage(path);
    // The cast also gives null when the image's texture is of another class, so callers must test
    // the result even if the file exists.
    return img ? rt::Ref<h3d::mat::Texture>(dynamic_cast<h3d::mat::Texture*>(img->toTexture().get())) : nullptr;
}

}  // namespace ent
