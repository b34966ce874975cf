/*
 * Turns a C string path into a runtime string and returns the effect table's channel, or null,
 * unchanged.
 */
#include "ent/active/ObjectSound.h"

#include "game/Sfx.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"

namespace ent::active {

rt::Ref<hxd::snd::Channel> playSound(Entity* who, const char* path, bool loop, double volume) {
    return Sfx::playIfPresent(rt::String(path), who, volume, loop);
}

}  // namespace ent::active
