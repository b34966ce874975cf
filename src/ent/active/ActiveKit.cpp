#include "ent/active/ActiveKit.h"

#include "ent/Entity.h"
#include "game/Sfx.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "rt/String.h"

namespace ent::active::kit {

void sound(Entity& on, const char* path) {
    auto loader = hxd::Res::get_loader();
    rt::String p(path);
    if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p), &on);
}

}  // namespace ent::active::kit
