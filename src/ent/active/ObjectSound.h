// The sounds the interactive objects play: a file of the packs played for an object (positioned
// by the effect table), skipped when the packs hold no such file, so an object never fails for a
// missing sound.
#pragma once

#include "rt/Object.h"

namespace hxd::snd {
class Channel;
}

namespace ent {
class Entity;
}

namespace ent::active {

// Plays the sound at `path` for `who` (null: not tied to an entity); null when the file is missing.
rt::Ref<hxd::snd::Channel> playSound(Entity* who, const char* path, bool loop = false, double volume = 1.0);

}  // namespace ent::active
