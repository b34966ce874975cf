/*
 * Ties a shot to its shooter: construct keeps the owner and copies its weapon record, remove takes
 * the shot out of the owner's list, and shieldFx shows a splash before removing it.
 */
#include "ent/s/Projectile.h"

#include <algorithm>

#include "ent/fx/Explode.h"
#include "ent/s/Fighter.h"
#include "game/Sfx.h"
#include "h2d/Tile.h"
#include "hxd/Res.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::s::Projectile, "ent.s.Projectile") { b.field("speed", &ent::s::Projectile::speed); }

namespace ent::s {

ProjectileKind Projectile::bulletKind(const char* path) {
    ProjectileKind k;
    k.tag = ProjectileKind::PBullet;
    k.resource = hxd::Res::load(rt::String(path));
    return k;
}

// For an owner that is not a Fighter, wstats is left unset; a Fighter without a weapon gives an
// empty record.
void Projectile::construct(const ProjectileKind& k, Entity* o, double x, double y) {
    speed = 0.02;
    removed_ = false;
    owner = rt::Ref<Entity>(o);
    if (auto* f = dynamic_cast<Fighter*>(o)) {
        // A copy: a damage factor set on the shot never reaches its owner.
        wstats = rt::create<rt::Anon>();
        if (f->W)
            for (auto& key : f->W->keys()) wstats->set(key, f->W->get(key));
    }
    Entity::construct(EntityKind::of(k), x, y);
}

void Projectile::remove() {
    if (removed_) return;
    // Set before the base removal, so a nested call returns at once.
    removed_ = true;
    Entity::remove();
    if (auto* f = dynamic_cast<Fighter*>(owner.get())) {
        auto& w = f->weapons;
        auto it = std::find_if(w.begin(), w.end(), [this](const rt::Ref<Projectile>& p) { return p.get() == this; });
        if (it != w.end()) w.erase(it);
    }
    event->clear(true);
}

void Projectile::shieldFx() {
    std::optional<int32_t> w, h;
    // In 2D the splash is smaller than the picture: a 16 by 24 tile gives 12 by 16. In 3D both
    // sizes stay unset.
    if (!is3D)
        if (auto t = sprite->getCurrentTile()) w = t->width - 4, h = t->height - 8;
    rt::create<ent::fx::Explode>(this, w, h, nullptr, 0.05);
    Sfx::playIfPresent(rt::String("sfxBank/fight/hit_shield.wav"), this);
    remove();
}

void Projectile::releaseCallbacks() {
    Entity::releaseCallbacks();
    // The owner's list refers to the shot and the shot to its owner; letting go here breaks that
    // cycle.
    owner = nullptr;
}

}  // namespace ent::s
