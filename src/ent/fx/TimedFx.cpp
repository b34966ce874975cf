#include "ent/fx/TimedFx.h"

#include "ent/fx/Pace.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::TimedFx, "ent.fx.TimedFx") {}

void TimedFx::init() {
    sprite = rt::create<Sprite3d>(kind);
    rt::Ref<Entity> self(this);
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [self] { self->remove(); };
    sprite->play(rt::String("move"), o);
}

void TimedFx::update(double dt) {
    // A kind without a model animation would never end: it leaves at its first step.
    if (!playsModelAnim(*sprite)) {
        remove();
        return;
    }
    double own = effectStep(game, dt);
    if (own != dt) {
        rt::Ref<Entity> keep(this);
        advanceModelAnim(*sprite, (own - dt) / 60);
        if (isRemoved()) return;  // the extra advance reached the end
    }
    Entity::update(own);
}

}  // namespace ent::fx
