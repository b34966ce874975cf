/*
 * Ties a one-shot swing animation and its boxes to an owner: construct sets them up once, and
 * update keeps the sprite on the owner.
 */
#include "ent/fx/SwordRunner.h"

#include "h2d/col/Bounds.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::SwordRunner, "ent.fx.SwordRunner") {}

void SwordRunner::construct(Entity* o, double x, double y) {
    Entity::construct(EntityKind::of(FxKind::FxSwordRunner), x, y);
    collideBounds->set(0, -1.6, 1.8, -0.8);
    hitBounds->set(0, -1.6, 1.8, -0.8);
    owner = o;
    if (o->sprite->dir == 4) sprite->set_scaleX(-1);
    Sprite::PlayOptions opts;
    opts.speed = 3;
    opts.loop = false;
    opts.onEnd = endLink.removal(*this);
    sprite->play(rt::String("move"), opts);
}

void SwordRunner::update(double dt) {
    Entity::update(dt);
    // Copied after the base step, so the owner's place overrides any movement made there.
    sprite->set_x(owner->sprite->x);
    sprite->set_y(owner->sprite->y);
}

}  // namespace ent::fx
