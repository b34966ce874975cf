/*
 * Flies a sword slash in a straight line, striking as it goes. construct picks the kind, box size,
 * speed and animation from level and era; update moves the slash along its rotation, fades it, and
 * passes it to powerStrike while it is nearly opaque. Alpha is the shared signal for its end: the
 * animation's callback and the fade both lower it, and update removes the slash once it falls
 * below 0.01.
 */
#include "ent/z/projectiles/DezaSlash.h"

#include <cmath>

#include "ent/fx/SwordLimit.h"
#include "ent/z/projectiles/PowerStrike.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/scene/Object.h"
#include "rt/Reflect.h"

namespace ent::z::projectiles {

QV_REFLECT(ent::z::projectiles::DezaSlash, "ent.z.projectiles.DezaSlash") {
    b.field("cpt", &DezaSlash::cpt);
    b.field("level", &DezaSlash::level);
    b.field("cptSpeed", &DezaSlash::cptSpeed);
}

ProjectileKind::Tag DezaSlash::kindFor(int32_t level, RestrictTime era) {
    return level == 1 && era != RestrictTime::Futur ? ProjectileKind::PSwordLimit2 : ProjectileKind::PSwordLimit;
}

void DezaSlash::construct(int32_t level_, const rt::Ref<Entity>& o, double x, double y) {
    hitted.clear();
    cptSpeed = 1;
    cpt = 0;
    RestrictTime era = Entity::era();
    ProjectileKind k;
    k.tag = kindFor(level_, era);
    Projectile::construct(k, o, x, y);
    level = level_;
    if (o && o->sprite) sprite->set_z(o->sprite->get_z());
    bool big = k.tag == ProjectileKind::PSwordLimit2;
    double side = big ? 3.2 : 1.6;
    initBounds(side, side, side, side, true);
    int32_t period = game && game->state ? game->state->currentTime.value_or(0) : 0;
    speed = period == 1 ? 0.47 : period == 2 ? 0.4 : 0.36;
    Sprite::PlayOptions opts;
    double turn = o ? o->targetRotation : 0;
    if (era == RestrictTime::Futur) {
        // At half speed cpt needs 40 steps to pass 20, which leaves the animation time to end the
        // slash before the timed fade does.
        cptSpeed = 0.5;
        opts.speed = 2;
        opts.loop = false;
        Sprite* raw = sprite.get();
        // The callback only hides the sprite; the next update sees the alpha and does the removal.
        // It holds a bare pointer, so it does not itself keep the sprite alive.
        opts.onEnd = [raw] { raw->set_alpha(0); };
        play(rt::String("move"), opts);
        targetRotation = turn;
        set_rotation(turn);
        if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.1, 0.4);
        // kindFor gives the larger kind only outside this era, so level 1 gets its size here: the
        // 1.6 boxes set above are replaced by 3.2.
        if (level == 1) {
            sprite->setScale(2.5);
            initBounds(3.2, 3.2, 3.2, 3.2, true);
            sprite->set_z(sprite->get_z() + 1.4);
        } else {
            sprite->set_z(sprite->get_z() + 0.7);
        }
    } else {
        opts.speed = 4;
        opts.loop = true;
        play(rt::String("move"), opts);
        sprite->set_rotation2D(turn);
        if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), big ? 0.75 : 0.5, 1.0);
    }
    rt::create<ent::fx::SwordLimit>(sprite.get(), o && o->sprite ? o->sprite->dir : 6, k, level);
}

void DezaSlash::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    if (is3D) {
        double a = get_rotation();
        sprite->set_x(sprite->x + speed * std::cos(a) * dt);
        sprite->set_y(sprite->y + speed * std::sin(a) * dt);
        if (sprite->dir == 1 || sprite->dir == 9)
            if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj) s3->obj->setRotate(M_PI / 2, 0, a);
    } else {
        double a = sprite->rotation2D;
        sprite->set_x(sprite->x + speed * std::cos(a) * dt);
        sprite->set_y(sprite->y + speed * std::sin(a) * dt);
    }
    cpt += cptSpeed * dt;
    if (sprite->get_alpha() < 0.01) {
        remove();
        return;
    }
    // At dt 1 the first fading step brings alpha to 0.8, under the 0.9 needed to strike, so the
    // slash does no harm during the 20 or so steps it takes to vanish.
    if (cpt > 20) {
        speed *= std::pow(0.8, dt);
        sprite->set_alpha(sprite->get_alpha() * std::pow(0.8, dt));
    }
    if (sprite->get_alpha() < 0.9) return;
    // Strikes are tested 0.7 below the drawn height, which for a level 0 slash in 3D undoes the
    // lift given in construct. The height is put back before the result is looked at.
    sprite->set_z(sprite->get_z() - 0.7);
    PowerStrike s{rt::String("Deza"), level, 0.3, false};
    bool stopped = powerStrike(*this, s, hitted);
    sprite->set_z(sprite->get_z() + 0.7);
    if (stopped) {
        sprite->set_alpha(0);
        remove();
    }
}

void DezaSlash::releaseCallbacks() {
    Projectile::releaseCallbacks();
    // These are counted references, so the struck entities would otherwise be held as long as the
    // slash.
    hitted.clear();
}

}  // namespace ent::z::projectiles
