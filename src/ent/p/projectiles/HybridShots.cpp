/*
 * Moves the boss's shots step by step and strikes the hero when one touches him. Each construct
 * sets the flight state and starts an animation; the updates then move the shot, age it and test
 * the sprite's point against the hero. Small helpers share that hit test, the damage and the
 * one-off animations whose end removes the shot. An exploding shot is known only by the name of
 * its current animation, so the shots that can explode check that name before they strike. The
 * missile moves from an event callback, not from its update.
 */
#include "ent/p/projectiles/HybridShots.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Scene.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::p::projectiles {

QV_REFLECT(ent::p::projectiles::HybridBolt, "ent.p.projectiles.HybridBolt") { b.field("type", &HybridBolt::type); }
QV_REFLECT(ent::p::projectiles::HybridBoltSmall, "ent.p.projectiles.HybridBoltSmall") {}
QV_REFLECT(ent::p::projectiles::HybridMissile, "ent.p.projectiles.HybridMissile") {
    b.field("canRotate", &HybridMissile::canRotate);
}
QV_REFLECT(ent::p::projectiles::HybridMeteor, "ent.p.projectiles.HybridMeteor") {
    b.field("canExplode", &HybridMeteor::canExplode);
}

namespace hybrid_shots {
namespace {

using hxd::Math;

void box(Entity& e, double r) {
    e.collideBounds->set(-r, -r, r, r);
    e.hitBounds->set(-r, -r, r, r);
}

// Tests only the sprite's own point, so the shot's boxes play no part here. A true result also
// proves that game and hero are set, which strikeHero relies on.
bool pointHitsHero(Entity& p) {
    Game* g = p.game;
    if (!g || !g->hero || g->hero->isRemoved() || !g->hero->canBeHit()) return false;
    return g->hero->hit(nullptr, p.sprite->x, p.sprite->y);
}

// Call only after pointHitsHero returned true in the same step, as game and hero are used
// unchecked. The local reference keeps the hero alive through hurt, and a shot without wstats
// falls back to the default weapon.
void strikeHero(Projectile& p) {
    rt::Ref<FighterBase> hero = p.game->hero;
    hero->hurt(&p, p.wstats ? p.wstats : Entity::defaultWeapon(0));
}

void sound(Entity& e, const char* path) { Sfx::playIfPresent(rt::String(path), &e); }

// Turns `from` towards `to` by at most `m`, snapping when closer.
double turn(double from, double to, double m) {
    // remainder brings the difference into -pi to pi, so the turn takes the short way round. From
    // 3 to -3 the raw difference is -6, which becomes about 0.28; with m = 0.1 the result is 3.1,
    // not 2.9.
    double d = std::remainder(to - from, 2 * M_PI);
    // An exact half turn counts as +pi, so its direction does not depend on the sign of the
    // rounding.
    if (d <= -M_PI) d += 2 * M_PI;
    if (-m < d && d < m) return to;
    return from + (d < 0 ? -m : m);
}

void playOnce(Entity& e, const char* name, double speed, bool removeAtEnd) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = false;
    if (removeAtEnd) {
        // The callback holds a reference, so the entity outlives the animation that will remove
        // it.
        rt::Ref<Entity> self(&e);
        o.onEnd = [self] { self->remove(); };
    }
    e.play(rt::String(name), o);
}

// The pop-in: grow past 1.3, then settle back at exactly 1.
void popIn(Entity& e, double delay) {
    // Scale 0 hides the sprite until the delay has passed; the delay touches neither flight nor
    // hit test.
    e.sprite->setScale(0);
    rt::Ref<Entity> self(&e);
    e.event->wait(delay, [self] {
        // The two values live on the heap because the inner callback must keep them from one step
        // to the next. At dt = 1 the scale climbs by 0.15 to 1.35, then goes 1.2, 1.05, 1.
        auto s = std::make_shared<double>(0);
        auto shrinking = std::make_shared<bool>(false);
        self->event->waitUntil([self, s, shrinking](double dt) {
            if (!*shrinking) {
                self->sprite->setScale(*s);
                if (*s > 1.3) *shrinking = true;
                else *s += 0.15 * dt;
                return false;
            }
            *s = std::max(*s - 0.15 * dt, 1.0);
            self->sprite->setScale(*s);
            // The exact comparison is sound because max returns 1.0 itself once the scale would
            // drop below it. Returning true ends the wait.
            return *s == 1;
        });
    });
}

}  // namespace
}  // namespace hybrid_shots
using namespace hybrid_shots;

bool advanceExplosion(Entity& e, double dt) {
    // A prefix test, because the meteor's explosions are named "explode_" plus its earlier
    // animation.
    if (!e.sprite->get_currentAnim().startsWith(rt::String("explode"))) return false;
    Game* g = e.game;
    if (g && g->stopTime && g->speed > 0 && e.sprite->anim) {
        auto& a = *e.sprite->anim;
        // Adds only the part of the step that the slowed clock held back. With g->speed 0.25 and
        // dt 0.25 the full step is 1, so the frame gains a.speed * 0.75 / 60. The g->speed > 0
        // test above guards this division.
        double f = a.get_currentFrame() + a.speed * (dt / g->speed - dt) / 60;
        if (f >= e.sprite->get_frameCount()) {
            // Frames set by hand may pass the end here, so the end callback is called directly; it
            // is what removes the shot. It is copied first because it may change the animation it
            // belongs to.
            if (auto end = a.onAnimEnd) end();
        } else {
            a.set_currentFrame(f);
        }
    }
    // True at normal speed too, so that callers stop moving and striking as soon as the explosion
    // starts.
    return true;
}

// ---------------------------------------------------------------- star bolt

void HybridBolt::construct(Entity* o, std::optional<int32_t> pattern, double x, double y, double b, double c,
                           double delay) {
    Projectile::construct(ProjectileKind::PHybridBolt, o, x, y);
    box(*this, 0.5);
    // Between 90 and 150 steps, counted only once sleep has run out.
    life = Math::random() * 60 + 90;
    ang = c;
    type = pattern.value_or(0);
    sleep = 15;
    soundPlayed = false;
    cpt = 0;
    switch (type) {
        case 0:
            // ta is the heading that ang will later turn towards, up to one radian either side of
            // the starting angle.
            ta = c + Math::srand(1);
            dist = b;
            if (o) sprite->set_x(o->sprite->x + std::cos(c) * b), sprite->set_y(o->sprite->y - 1 + std::sin(c) * b);
            speed = Math::random() * 0.1 + 0.2;
            break;
        case 1: speed = 0.45; break;
        case 2: tx = b, ty = c, speed = 0.2; break;
        default: speed = 0.4; break;
    }
    playOnce(*this, era() == RestrictTime::Present ? "stand" : "move", 2, false);
    popIn(*this, delay);
}

// Only starts the animation. The bolt stays until its end, and update returns early meanwhile, so
// one bolt strikes once.
void HybridBolt::explode() {
    sound(*this, "sfxBank/mobs/finalBoss/explode.wav");
    playOnce(*this, "explode", 2, true);
}

void HybridBolt::update(double dt) {
    Entity::update(dt);
    if (isRemoved() || advanceExplosion(*this, dt)) return;
    sleep -= dt;
    Entity* o = owner.get();
    auto& s = *sprite;
    // The waiting phase: pattern 0 circles the scroll centre, 1 and 3 stick to the owner, and 2
    // stays where it was made. The hit test at the end still runs, so a waiting bolt can strike.
    if (sleep > 0) {
        if (type == 0 && game && game->scroll) {
            ang += 0.05 * dt;
            s.set_x(game->scroll->x + dist * std::cos(ang));
            s.set_y(game->scroll->y - 0.5 + dist * std::sin(ang));
        } else if (type == 1 && o) {
            s.set_x(o->sprite->x - 1), s.set_y(o->sprite->y - 0.8);
        } else if (type == 3 && o) {
            s.set_x(o->sprite->x), s.set_y(o->sprite->y - 0.8);
        }
    } else {
        if (!soundPlayed) {
            soundPlayed = true;
            sound(*this, "sfxBank/mobs/finalBoss/starBolt.wav");
        }
        switch (type) {
            case 0: {
                // ang was the orbit angle until now and becomes the heading, so the bolt leaves
                // straight outwards from the centre.
                s.set_x(s.x + speed * std::cos(ang) * dt);
                s.set_y(s.y + speed * std::sin(ang) * dt);
                s.set_currentSpeed(0);
                speed = std::min(speed + 0.005 * dt, 0.5);
                if (game && game->scroll && game->level && game->level->cellSize > 0) {
                    double cx = game->scroll->x, cy = game->scroll->y, c = game->level->cellSize;
                    double w = game->ui && game->ui->s2d ? game->ui->s2d->width : 0;
                    double h = game->ui && game->ui->s2d ? game->ui->s2d->height : 0;
                    // Half the screen in tiles: 640 pixels with 16-pixel cells give 20. A bolt
                    // beyond cx + 21 then reappears at cx - 21. It lands exactly on the opposite
                    // limit, which the strict comparisons don't count as outside, so it isn't sent
                    // straight back.
                    double hw = w / c / 2, hh = h / c / 2;
                    if (s.y > cy + hh + 2) s.set_y(cy - hh);
                    else if (s.y < cy - hh) s.set_y(cy + hh + 2);
                    if (s.x > cx + hw + 1) s.set_x(cx - hw - 1);
                    else if (s.x < cx - hw - 1) s.set_x(cx + hw + 1);
                }
                // Dividing the random number by dt makes the chance about 0.1 * dt, so the rate of
                // new headings doesn't depend on the step length.
                if (game && game->hero && getDistTo(game->hero.get()) > 12 &&
                    Math::random() / (game->dt > 0 ? game->dt : 1) < 0.1)
                    ta += Math::srand(1);
                ang = turn(ang, ta, 0.1 * dt);
                break;
            }
            case 1:
                s.set_x(s.x + 0.45 * std::cos(ang) * dt);
                // The sine is added to the vertical speed, not the position; at dt = 1 a full wave
                // takes about 12.6 steps.
                s.set_y(s.y + 0.45 * std::sin(ang) * dt + std::sin(cpt) * 0.12 * dt);
                cpt += 0.5 * dt;
                break;
            case 2: {
                // Aims afresh at the fixed point on each step. Arrival means closer than 0.2
                // tiles.
                double a = std::atan2(ty - s.y, tx - s.x);
                s.set_x(s.x + speed * std::cos(a) * dt);
                s.set_y(s.y + speed * std::sin(a) * dt);
                if (std::hypot(tx - s.x, ty - s.y) < 0.2) {
                    // The burst of eight hurts nobody.
                    double r = Math::srand(M_PI);
                    // Eight headings 45 degrees apart, all shifted by the same random angle.
                    for (int i = 0; i < 8; i++) rt::create<HybridBoltSmall>(o, s.x, s.y, r + i * 2 * M_PI / 8);
                    explode();
                    return;
                }
                break;
            }
            default:
                s.set_x(s.x + speed * std::cos(ang) * dt);
                s.set_y(s.y + speed * std::sin(ang) * dt);
                break;
        }
        life -= dt;
        if (life < 0) {
            // From full alpha the fade takes about 25 steps at dt = 1, and the bolt can still
            // strike during it.
            s.set_alpha(s.get_alpha() - 0.04 * dt);
            if (s.get_alpha() <= 0) return remove();
            speed -= 0.02 * dt;
        }
    }
    if (pointHitsHero(*this)) {
        strikeHero(*this);
        explode();
    }
}

// ---------------------------------------------------------------- small bolt

void HybridBoltSmall::construct(Entity* o, double x, double y, double angle) {
    Projectile::construct(ProjectileKind::PHybridBoltSmall, o, x, y);
    collideBounds->set(-0.25, -0.25, 0.25, 0.25);
    hitBounds->set(-0.25, -0.25, 0.75, 0.25);
    speed = 0.2;
    life = 180;
    // targetRotation serves as the fixed heading. At speed 0.2, 180 steps carry the bolt 36 tiles
    // before it starts to fade.
    targetRotation = angle;
    sprite->set_rotation2D(angle);
    Sprite::PlayOptions opt;
    opt.speed = 2;
    play(rt::String("stand"), opt);
}

void HybridBoltSmall::update(double dt) {
    sprite->set_x(sprite->x + speed * std::cos(targetRotation) * dt);
    sprite->set_y(sprite->y + speed * std::sin(targetRotation) * dt);
    life -= dt;
    if (life < 0) {
        sprite->set_alpha(sprite->get_alpha() - 0.04 * dt);
        if (sprite->get_alpha() <= 0) return remove();
        speed -= 0.02 * dt;
    }
    if (pointHitsHero(*this)) {
        strikeHero(*this);
        remove();
    }
}

// ---------------------------------------------------------------- missile

void HybridMissile::construct(Entity* o, double x, double y) {
    Projectile::construct(ProjectileKind::PHybridBolt, o, x, y);
    sound(*this, "sfxBank/mobs/finalBoss/missile.wav");
    box(*this, 0.5);
    speed = Math::random() * 0.1 + 0.2;
    // Starts to the left and slightly down, since y grows downwards.
    ang = targetRotation = 0.9 * M_PI;
    time = 300;
    canRotate = true;
    playOnce(*this, "stand", 2, false);
    // steer changes this value by reference, so it must outlive each call of the callback.
    auto grow = std::make_shared<double>(Math::random() * 0.2 + 0.1);
    sprite->setScale(*grow);
    rt::Ref<HybridMissile> self(this);
    event->waitUntil([self, grow](double dt) { return self->steer(dt, *grow); });
}

bool HybridMissile::steer(double dt, double& grow) {
    // Returning true ends the wait, and with it all movement, once the missile explodes.
    if (sprite->get_currentAnim() == rt::String("explode")) return true;
    // While growing it keeps its first heading; steering starts only at full size.
    if (sprite->get_scaleX() < 1) {
        sprite->setScale(grow);
        grow += 0.03 * dt;
    } else {
        sprite->setScale(1);
        Entity* h = game && game->hero ? game->hero.get() : nullptr;
        // Within 4 tiles it flies straight for good.
        if (h && getDistTo(h) < 4) canRotate = false;
        if (canRotate && h) {
            // Aims one tile above the hero's position and turns by at most 0.1 radians per unit of
            // dt.
            ang = getAngTo(nullptr, h->sprite->x, h->sprite->y - 1);
            targetRotation = turn(targetRotation, ang, 0.1 * dt);
        }
    }
    sprite->set_x(sprite->x + speed * std::cos(targetRotation) * dt);
    sprite->set_y(sprite->y + speed * std::sin(targetRotation) * dt);
    return false;
}

void HybridMissile::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    time -= dt;
    // The timer runs on during the explosion, so 300 steps are the limit for both together.
    if (time < 0) return remove();
    if (sprite->get_currentAnim() != rt::String("explode") && pointHitsHero(*this)) {
        strikeHero(*this);
        playOnce(*this, "explode", 2, true);
    }
}

// ---------------------------------------------------------------- meteor

void HybridMeteor::construct(const rt::String& anim, Entity* o, double x, double y, double angle, double tx_,
                             double ty_) {
    Projectile::construct(ProjectileKind::PHybridMeteor, o, x, y);
    box(*this, 0.5);
    speed = 0.45;
    ang = angle;
    ds = Math::random() * 0.015;
    tx = tx_, ty = ty_;
    canExplode = false;
    time = 0;
    sprite->set_rotation2D(angle);
    Sprite::PlayOptions opt;
    opt.speed = 2;
    play(anim, opt);
    int32_t n = sprite->get_frameCount();
    // Starts on a random frame so that meteors don't animate in step. The last frame is never
    // drawn: with n = 8 the result is 0 to 6.
    if (n > 1) sprite->set_currentFrame(double(int32_t(Math::random() * (n - 1))));
    sprite->setScale(1 + Math::srand(0.1));
}

void HybridMeteor::play(const rt::String& name, std::optional<Sprite::PlayOptions> options) {
    if (name == rt::String("explode")) {
        // Mirrors the sprite for headings below a quarter turn, which leaves scaleX negative; the
        // shake in update therefore takes its absolute value.
        if (ang < M_PI / 2) sprite->set_scaleX(-sprite->get_scaleX());
        // The current animation must be read before the new one replaces it: "a" leads to
        // "explode_a".
        return Projectile::play(rt::String("explode_") + sprite->get_currentAnim(), std::move(options));
    }
    Projectile::play(name, std::move(options));
}

void HybridMeteor::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    time += dt;
    if (time > 300) return remove();
    if (advanceExplosion(*this, dt)) return;
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    speed += ds * dt;
    // Armed near its target: until then it passes through ground.
    if (std::hypot(tx - sprite->x, ty - sprite->y) < 2) canExplode = true;
    if (canExplode && game && game->level && game->level->collide(sprite->x, sprite->y)) {
        sprite->set_rotation2D(0);
        sound(*this, "sfxBank/mobs/finalBoss/meteorExplode.wav");
        rt::Ref<HybridMeteor> self(this);
        Sprite::PlayOptions o;
        o.speed = 2;
        o.loop = false;
        o.onEnd = [self] { self->remove(); };
        play(rt::String("explode"), o);
        if (game->scroll) game->scroll->shake(rt::Ref<Entity>(this), std::abs(sprite->get_scaleX()), 0.25);
        return;
    }
    // A hit doesn't use up the meteor: it flies on and strikes again on each step where the test
    // passes.
    if (pointHitsHero(*this)) strikeHero(*this);
}

}  // namespace ent::p::projectiles
