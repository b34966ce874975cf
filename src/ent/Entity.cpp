#include "ent/Entity.h"

#include <algorithm>

#include "game/Game.h"
#include "h2d/col/Bounds.h"
#include "hxd/snd/Channel.h"
#include "rt/Reflect.h"

namespace ent {

QV_REFLECT(ent::Entity, "ent.Entity") {
    b.field("sprite", &Entity::sprite);
    b.method("remove", &Entity::remove);
}

void Entity::construct(rt::Ref<rt::EnumValue> k, double x, double y) {
    kind = std::move(k);
    sprite = rt::create<Sprite>(x, y);
    event = rt::create<WaitEvent>();
    collideBounds = rt::create<h2d::col::Bounds>();
    collideBounds->set(-0.5, -1, 0.5, 0);
    if (Game::inst) Game::inst->entities.push_back(rt::Ref<Entity>(this));
}

void Entity::update(double dt) {
    updates++;
    event->update(dt);
}

void Entity::remove() {
    rt::Ref<Entity> keep(this);  // the list may hold the last reference
    stopSounds();
    if (!Game::inst) return;
    auto& list = Game::inst->entities;
    auto it = std::find(list.begin(), list.end(), rt::Ref<Entity>(this));
    if (it != list.end()) list.erase(it);
}

bool Entity::collideWith(Entity*) { return true; }

void Entity::push(Entity*) {}

void Entity::stopSounds() {
    for (auto& c : channels) c->stop();
    channels.clear();
}

}  // namespace ent
