/*
 * Forwards the interactive objects' sound and texture requests to Sfx and packTexture, which
 * thereby decide what happens when a resource is absent.
 */
#include "ent/active/ActiveKit.h"

#include "ent/Entity.h"
#include "ent/PackPictures.h"
#include "game/Sfx.h"
#include "h3d/mat/Texture.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "rt/String.h"

namespace ent::active::kit {

void sound(Entity& on, const char* path) {
    Sfx::playIfPresent(rt::String(path), &on);
}

rt::Ref<h3d::mat::Texture> texture(const char* path) {
    return packTexture(path);
}

}  // namespace ent::active::kit
