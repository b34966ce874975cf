#include "ent/active/ObjectSound.h"

#include "game/Sfx.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"

namespace ent::active {

rt::Ref<hxd::snd::Channel> playSound(Entity* who, const char* path, bool loop, double volume) {
    auto loader = hxd::Res::get_loader();
    rt::String p(path);
    if (!loader || !loader->exists(p)) return nullptr;
    return Sfx::play(loader->loadCache<hxd::res::Sound>(p), who, volume, loop);
}

}  // namespace ent::active
