#include "ent/fx/Pace.h"

#include "ent/Entity.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/anim/Animation.h"
#include "h3d/scene/Object.h"

namespace ent::fx {

double effectStep(const Game* g, double dt) {
    // A speed of 0 would stop the effect for good; it then keeps the world's step.
    if (g && g->stopTime && g->speed > 0) return dt / g->speed;
    return dt;
}

void advanceModelAnim(Sprite& s, double seconds) {
    auto* s3 = dynamic_cast<Sprite3d*>(&s);
    if (!s3 || !s3->obj) return;
    // Held: the animation's end may remove the sprite and its model.
    rt::Ref<h3d::anim::Animation> a = s3->obj->currentAnimation;
    if (a) a->update(seconds);
}

bool playsModelAnim(const Sprite& s) {
    auto* s3 = dynamic_cast<const Sprite3d*>(&s);
    return s3 && s3->obj && s3->obj->currentAnimation;
}

std::optional<double> modelEffectStep(Entity& e, double dt) {
    // A kind without a model animation would never end: it leaves at its first step.
    if (!playsModelAnim(*e.sprite)) {
        e.remove();
        return std::nullopt;
    }
    double own = effectStep(e.game, dt);
    if (own != dt) {
        rt::Ref<Entity> keep(&e);
        advanceModelAnim(*e.sprite, (own - dt) / 60);
        if (e.isRemoved()) return std::nullopt;  // the extra advance reached the end
    }
    return own;
}

}  // namespace ent::fx
