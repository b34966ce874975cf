#include "ent/fx/TimedFx.h"

#include "ent/fx/Pace.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::TimedFx, "ent.fx.TimedFx") {}

TimedFx::~TimedFx() {
    if (endLink) *endLink = nullptr;
}

void TimedFx::init() {
    sprite = rt::create<Sprite3d>(kind);
    // The end callback lives in the sprite's animation, which the effect owns: a reference held
    // there would keep the effect alive through itself once removed.
    if (endLink) *endLink = nullptr;
    endLink = std::make_shared<TimedFx*>(this);
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [link = endLink] {
        if (TimedFx* fx = *link) {
            rt::Ref<Entity> keep(fx);  // removing drops the game list's reference
            fx->remove();
        }
    };
    sprite->play(rt::String("move"), o);
}

void TimedFx::update(double dt) {
    if (auto own = modelEffectStep(*this, dt)) Entity::update(*own);
}

}  // namespace ent::fx
