/*
 * Finds the compressed twin of an image in the resource packs and prepares a material for blended
 * sprites. Neither function keeps state, and the first answers null when no twin can be used, so
 * its caller must test the result.
 */
#include "map/Sprite3dStandIn.h"

#include "h3d/Engine.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "hxd/Res.h"
#include "hxd/fs/FileEntry.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"

namespace map::sprite3d_stand_in {

rt::Ref<h3d::mat::Texture> loadCompressedTexture(const rt::String& folder, const rt::String& file) {
    // The search for "[" starts at index 1, so "[a].png" passes and "a[1].png" gives null.
    if (file.isNull() || file.length() < 4 || file.indexOf(rt::String("["), 1) >= 0) return nullptr;
    // Cutting three characters keeps the dot: "rock.png" becomes "rock." and then "rock.ktx".
    rt::String path = folder + file.substr(0, file.length() - 3) + rt::String("ktx");
    auto loader = hxd::Res::get_loader();
    if (!loader || !loader->exists(path)) return nullptr;
    return h3d::mat::Texture::fromKTX(loader->load(path)->entry->getBytes(), path);
}

void initAlphaMaterial(h3d::mat::Material& m) {
    m.set_blendMode(h2d::BlendMode::Alpha);
    m.mainPass()->set_depthWrite(false);
    m.mainPass()->enableLights = true;
    m.set_castShadows(false);
    m.set_receiveShadows(false);
}

}  // namespace map::sprite3d_stand_in
