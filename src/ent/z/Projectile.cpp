/*
 * Ties a projectile to its owner, turns it while it flies and undoes the tie at the end. The
 * record copy is made before the base constructor runs, and update settles the rotation before the
 * base class gets the step. After the base removal, the shot leaves a fighter owner's weapons
 * list.
 */
#include "ent/z/Projectile.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ent/fx/Explode.h"
#include "ent/z/Fighter.h"
#include "ent/z/Mob.h"
#include "game/Sprite.h"
#include "h2d/Anim.h"
#include "h2d/Tile.h"
#include "rt/Reflect.h"

namespace ent::z {

QV_REFLECT(ent::z::Projectile, "ent.z.Projectile") {
    b.field("owner", &Projectile::owner);
    b.field("speed", &Projectile::speed);
    b.field("wstats", &Projectile::wstats);
    b.method("hitFx", &Projectile::hitFx);
}

void Projectile::construct(const ProjectileKind& k, const rt::Ref<Entity>& o, double x, double y) {
    owner = o;
    speed = 0.02;
    if (auto* f = dynamic_cast<Fighter*>(o.get())) {
        // A copy: later changes on either side stay apart.
        wstats = rt::create<rt::Anon>();
        // A fighter whose W is null still gets an empty record, so a null wstats means the owner
        // is null or no fighter.
        if (f->W)
            for (auto& [name, v] : f->W->fields()) wstats->set(name, v);
    }
    Entity::construct(EntityKind::of(k), x, y);
    targetRotation = 0;
    set_rotation(0);
}

double Projectile::turnTowards(double r, double t, double dt) {
    double d = Fighter::wrapAngle(r - t), e = Fighter::wrapAngle(t - r);
    // The step grows with the gap: from 0 towards 1 with dt 1 it is 0.1 / pi + 0.05, about 0.082.
    // A gap below the step returns t itself, so the angle cannot swing around its target.
    double f = (std::abs(d) * 0.1 / M_PI + 0.05) * dt;
    if (-f < e && e < f) return t;
    return e >= 0 ? r + f : r - f;
}

void Projectile::update(double dt) {
    if (era() != RestrictTime::Futur)
        set_rotation(targetRotation);
    else
        set_rotation(turnTowards(get_rotation(), targetRotation, dt));
    Entity::update(dt);
}

void Projectile::hitFx() {
    // The burst takes the shown frame less a margin (the 3D form takes no size).
    auto tile = sprite->getCurrentTile();
    std::optional<int32_t> w, h;
    if (tile && era() != RestrictTime::Futur) {
        // A 20 by 30 frame gives 16 by 22; the floor of 0 covers frames smaller than the margin.
        w = std::max(0, int32_t(tile->width) - 4);
        h = std::max(0, int32_t(tile->height) - 8);
    }
    rt::create<ent::fx::Explode>(this, w, h, nullptr, 0.05);
    Mob::sound(this, "sfxBank/fight/hit_block.wav");
}

void Projectile::remove() {
    // The weapons list may hold the last other reference; this one keeps event usable below.
    rt::Ref<Projectile> keep(this);
    Entity::remove();
    if (auto* f = dynamic_cast<Fighter*>(owner.get()); f && f->weapons) f->weapons->remove(rt::Value(keep));
    event->clear(true);
}

void Projectile::releaseCallbacks() {
    Entity::releaseCallbacks();
    owner = nullptr;
    // A shot removed before its animation's end keeps no handler that holds it.
    if (sprite && sprite->anim) sprite->anim->onAnimEnd = nullptr;
}

}  // namespace ent::z
