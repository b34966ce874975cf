/*
 * Gives laboratory projectiles their shared start, turning and removal. Construction records the
 * owner and its weapon stats before the entity itself is built; update then steers the rotation
 * towards targetRotation ahead of the base update. Subclasses call these first and add their own
 * flight.
 */
#include "ent/l/Projectile.h"

#include <algorithm>
#include <cmath>

#include "ent/fx/Explode.h"
#include "ent/l/Fighter.h"
#include "ent/z/Fighter.h"
#include "game/Sfx.h"
#include "game/WaitEvent.h"
#include "h2d/Tile.h"
#include "rt/Reflect.h"

namespace ent::l {

QV_REFLECT(ent::l::Projectile, "ent.l.Projectile") {
    b.field("owner", &Projectile::owner);
    b.field("speed", &Projectile::speed);
    b.field("wstats", &Projectile::wstats);
    b.method("hitFx", &Projectile::hitFx);
}

void Projectile::construct(const ProjectileKind& k, const rt::Ref<Entity>& o, double x, double y) {
    owner = o;
    speed = 0.02;
    if (auto* f = dynamic_cast<Fighter*>(o.get())) {
        wstats = rt::create<rt::Anon>();
        // Copied field by field, so a later change to the owner's weapon fields leaves this shot
        // alone. An owner without a weapon gives an empty set, and one that is no laboratory
        // fighter leaves it null.
        if (f->W)
            for (auto& [n, v] : f->W->fields()) wstats->set(n, v);
    }
    Entity::construct(EntityKind::of(k), x, y);
    targetRotation = 0;
    set_rotation(0);
}

void Projectile::update(double dt) {
    if (era() != RestrictTime::Futur) {
        set_rotation(targetRotation);
    } else {
        double r = get_rotation();
        double d = ent::z::Fighter::wrapAngle(r - targetRotation), e = ent::z::Fighter::wrapAngle(targetRotation - r);
        // The step grows with the angle left: 0.15 radians per unit of dt at a half turn, 0.1 at a
        // quarter. Once the rest is smaller than a step, the rotation snaps to the target instead
        // of swinging past it.
        double f = (std::abs(d) * 0.1 / M_PI + 0.05) * dt;
        set_rotation(-f < e && e < f ? targetRotation : e >= 0 ? r + f : r - f);
    }
    Entity::update(dt);
}

void Projectile::remove() {
    Entity::remove();
    if (event) event->clear(true);
}

void Projectile::hitFx() {
    auto tile = sprite->getCurrentTile();
    std::optional<int32_t> w, h;
    if (tile && era() != RestrictTime::Futur) {
        // The burst is a little smaller than the tile, never below zero: 16 by 16 gives 12 by 8.
        w = std::max(0, int32_t(tile->width) - 4);
        h = std::max(0, int32_t(tile->height) - 8);
    }
    rt::create<ent::fx::Explode>(this, w, h, nullptr, 0.05);
    Sfx::playIfPresent(rt::String("sfxBank/fight/hit_block.wav"), this);
}

}  // namespace ent::l
