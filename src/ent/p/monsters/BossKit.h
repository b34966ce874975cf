// What the platform bosses share: an animation played once whose end carries a sequence on. A
// sprite that lacks the animation runs the end at once, so no sequence waits for ever on it.
#pragma once

#include "ent/Entity.h"
#include "game/Sprite.h"

namespace ent::p::monsters {

inline void playOnce(Entity& e, const rt::String& name, Sprite::PlayOptions o) {
    if (e.sprite->hasAnim(name)) {
        e.play(name, o);
        return;
    }
    e.play(name);
    if (auto end = o.onEnd) end();
}

}  // namespace ent::p::monsters
