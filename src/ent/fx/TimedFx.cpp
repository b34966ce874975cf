/*
 * Plays an entity's model once and removes the entity at the animation's end; update runs the base
 * step only with the time modelEffectStep yields.
 */
#include "ent/fx/TimedFx.h"

#include "ent/fx/Pace.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::TimedFx, "ent.fx.TimedFx") {}

void TimedFx::init() {
    sprite = rt::create<Sprite3d>(kind);
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = endLink.removal(*this);
    sprite->play(rt::String("move"), o);
}

void TimedFx::update(double dt) {
    if (auto own = modelEffectStep(*this, dt)) Entity::update(*own);
}

}  // namespace ent::fx
