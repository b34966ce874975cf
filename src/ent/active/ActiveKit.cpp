#include "ent/active/ActiveKit.h"

#include "ent/Entity.h"
#include "game/Sfx.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "rt/String.h"

namespace ent::active::kit {

void sound(Entity& on, const char* path) {
    Sfx::playIfPresent(rt::String(path), &on);
}

}  // namespace ent::active::kit
