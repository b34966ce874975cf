/*
 * Shows a one-shot model animation at the pose its owner had at construction, without following it
 * afterwards. The owner must be set before the base construct, because init takes the playing
 * speed from it.
 */
#include "ent/fx/SwordTrail.h"

#include <vector>

#include "ent/fx/Pace.h"
#include "game/Sprite3d.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::SwordTrail, "ent.fx.SwordTrail") {}

void SwordTrail::construct(Entity* o) {
    owner = o;  // init reads the owner's speed
    Entity::construct(EntityKind::of(FxKind::FxSwordTrail), o->sprite->x, o->sprite->y);
    set_rotation(o->targetRotation);
    sprite->set_blendMode(Sprite::BlendMode::Add);
    sprite->set_z(o->sprite->get_z());
}

void SwordTrail::init() {
    sprite = rt::create<Sprite3d>(kind);
    Sprite::PlayOptions opts;
    opts.loop = false;
    opts.speed = owner ? owner->sprite->get_currentSpeed() : 1.0;
    opts.onEnd = endLink.removal(*this);
    sprite->play(rt::String("move"), opts);
}

void SwordTrail::update(double dt) {
    // Without a value from modelEffectStep the base update is skipped for this pass.
    if (auto own = modelEffectStep(*this, dt)) Entity::update(*own);
}

void SwordTrail::remove() {
    rt::Ref<Entity> keep(this);  // the owner's list may hold the last reference
    Entity::remove();
    if (Entity* o = owner) {
        // Cleared before the erase, so a repeated call skips the list.
        owner = nullptr;
        std::erase(o->fxs, keep);
    }
}

}  // namespace ent::fx
