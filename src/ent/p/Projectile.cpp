/*
 * Sets up a shot, takes it out of play and draws its blocked-hit burst. The fighter's weapon
 * record is copied key by key at launch, so a key the owner resets later keeps its launch value
 * here. Removal runs the entity's own removal first, then drops the shot from the owner's list and
 * clears its queue.
 */
#include "ent/p/Projectile.h"

#include <algorithm>

#include "ent/fx/Explode.h"
#include "ent/p/Fighter.h"
#include "game/Sfx.h"
#include "h2d/Tile.h"
#include "rt/Reflect.h"

namespace ent::p {

// The owner is read by name by the damage rule: a projectile hurts as the one who fired it.
QV_REFLECT(ent::p::Projectile, "ent.p.Projectile") {
    b.field("owner", &Projectile::owner);
    b.field("speed", &Projectile::speed);
}

void Projectile::construct(ProjectileKind::Tag k, Entity* o, double x, double y) {
    speed = 0.02;
    removeCount = true;
    removed_ = false;
    owner = rt::Ref<Entity>(o);
    // An owner that is not a Fighter leaves wstats untouched; a Fighter with a null W gives an
    // empty record.
    if (auto* f = dynamic_cast<Fighter*>(o)) {
        wstats = rt::create<rt::Anon>();
        if (f->W)
            for (auto& key : f->W->keys()) wstats->set(key, f->W->get(key));
    }
    ProjectileKind pk;
    pk.tag = k;
    Entity::construct(EntityKind::of(pk), x, y);
}

void Projectile::remove() {
    if (removed_) return;
    // Set before the rest, so a nested call made during removal returns at once.
    removed_ = true;
    Entity::remove();
    if (removeCount && dynamic_cast<Fighter*>(owner.get())) removeWeapon();
    event->clear(true);
}

void Projectile::removeWeapon() {
    auto* f = dynamic_cast<Fighter*>(owner.get());
    if (!f) return;
    auto& w = f->weapons;
    auto it = std::find_if(w.begin(), w.end(), [this](const rt::Ref<Projectile>& p) { return p.get() == this; });
    if (it != w.end()) w.erase(it);
}

void Projectile::hitFx() {
    // Both stay empty in 3D or when the sprite has no current tile.
    std::optional<int32_t> w, h;
    if (!is3D)
        if (auto t = sprite->getCurrentTile()) w = t->width - 4, h = t->height - 8;
    rt::create<ent::fx::Explode>(this, w, h, nullptr, 0.05);
    Sfx::playIfPresent(rt::String("sfxBank/fight/hit_block.wav"), this);
}

void Projectile::releaseCallbacks() {
    Entity::releaseCallbacks();
    owner = nullptr;
}

}  // namespace ent::p
