/*
 * Moves a platform between two ends with riders on it, drops a block some time after the hero
 * first stands on it, and lets a stalactite fall on the hero. The platform and the block have no
 * solid top: on each update they test for riders with landsOn and place them back on the surface.
 * Both set the hero's onLift when they hold him and clear it through heroApi once he is gone. The
 * stalactite instead moves as a Fighter, passing through the level at first and exploding when a
 * later move is blocked.
 */
#include "ent/p/objects/Lift.h"

#include <algorithm>
#include <cmath>

#include "ent/Damage.h"
#include "ent/Drop.h"
#include "ent/HeroApi.h"
#include "ent/fx/Explode.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::p::objects {

QV_REFLECT(ent::p::objects::Lift, "ent.p.objects.Lift") {
    b.field("size", &Lift::size);
    b.field("sign", &Lift::sign);
    b.field("wait", &Lift::wait);
    b.field("speed", &Lift::speed);
    b.field("hasHero", &Lift::hasHero);
}
QV_REFLECT(ent::p::objects::FallingRock, "ent.p.objects.FallingRock") {
    b.field("time", &FallingRock::time);
    b.field("tmax", &FallingRock::tmax);
    b.field("fall", &FallingRock::fall);
    b.field("hide", &FallingRock::hide);
}
QV_REFLECT(ent::p::objects::Stalactite, "ent.p.objects.Stalactite") { b.field("hitted", &Stalactite::hitted); }

namespace lift_impl {
namespace {

// Whether a rider at (x, y) with that box and vertical speed is falling onto the platform that
// spans [left, left + width) with its top at `top`.
bool landsOn(Entity& e, double zAcc, double left, double top, double width) {
    auto& b = *e.collideBounds;
    double off = e.sprite->y - top;
    // The window runs from 0.2 above the top to 1 below it, so a rider put back at 0.03 above
    // still passes next time. Needing zAcc above 0 lets a rising jumper through.
    return off > -0.2 && off < 1 && left < e.sprite->x + b.xMax && e.sprite->x + b.xMin < left + width && zAcc > 0;
}

}  // namespace
}  // namespace lift_impl
using namespace lift_impl;

// ---------------------------------------------------------------- Lift

void Lift::construct(int32_t x, int32_t y, int32_t sz, int32_t ax, int32_t ay, int32_t bx, int32_t by, double sp,
                     double sl) {
    size = sz, sx = ax, sy = ay, ex = bx, ey = by;
    wait = 0;
    hasHero = false;
    // If both coordinates differ, the lift moves only vertically.
    vertical = sy != ey;
    // Speed arrives per 60 units of dt: 3 becomes 0.05 per unit.
    speed = sp / 60;
    sleep = sl;
    onChange = [] {};
    Entity::construct(EntityKind::of(MiscKind::ILift), x, y);
    collideBounds->set(0, 0, size, 1);
    hitBounds->set(0, 0, size, 1);
    // Start away from the end the lift already stands on.
    sign = 1;
    // With size 3 and bx 10, far is 8, so a lift placed at x 8 starts with sign -1.
    int32_t far = sx != ex ? ex - (size - 1) : ex;
    if (x == far && far != sx) sign = -sign;
    if (y == ey && sy != ey) sign = -sign;
}

void Lift::releaseCallbacks() {
    Entity::releaseCallbacks();
    onChange = nullptr;
}

void Lift::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    wait -= dt;
    double dx = 0;
    // A speed of 0 holds the lift where it is, and no end is then reached.
    if (wait < 0 && speed != 0) {
        double d = speed * sign * dt;
        double v;
        bool atEnd;
        if (vertical) {
            // The clamp needs sy <= ey, and sx <= ex below. It returns the bound itself, so the
            // exact comparison for atEnd is reliable.
            v = std::min(std::max(sprite->y + d, double(sy)), double(ey));
            sprite->set_y(v);
            atEnd = v == sy || v == ey;
        } else {
            v = std::min(std::max(sprite->x + d, double(sx)), double(ex));
            sprite->set_x(v);
            dx = d;
            atEnd = v == sx || v == ex;
        }
        if (atEnd) {
            sign = -sign;
            // A sleep of 2 keeps the lift at the end for 120 units of dt.
            wait = sleep * 60;
            if (onChange) {
                auto f = onChange;  // the callback may replace itself
                f();
            }
        }
    }
    if (!game) return;
    bool carried = false;
    double lx = sprite->x, ly = sprite->y;
    auto entities = game->entities;
    for (auto& e : entities) {
        if (!e || e->isRemoved()) continue;
        if (auto* h = dynamic_cast<Hero*>(e.get())) {
            if (!landsOn(*h, h->zAcc, lx, ly, size)) continue;
            // Read before the hero is moved, so that recal gets the real vertical shift.
            double y0 = h->sprite->y;
            h->zAcc = 0;
            h->sprite->set_x(h->sprite->x + dx);
            h->sprite->set_y(ly - 0.03);
            if (game->level) game->level->recal(*h, dx, (ly - 0.03) - y0);
            h->onLift = true;
            carried = true;
            hasHero = true;
        } else if (auto* m = dynamic_cast<Mob*>(e.get())) {
            // The king troll is never carried; a patrolling spider walks its own way.
            const rt::String& k = m->kind.name;
            if (k == rt::String("PKingTroll")) continue;
            if (!landsOn(*m, m->zAcc, lx, ly, size)) continue;
            if ((k == rt::String("PSpider") || k == rt::String("PSpider2")) && m->state == MobState::Patrol) continue;
            m->zAcc = 0;
            m->sprite->set_x(m->sprite->x + dx);
            m->sprite->set_y(ly);
        } else if (auto* r = dynamic_cast<projectiles::RollingRock*>(e.get())) {
            // Thrown rocks bounce on it.
            if (!landsOn(*r, r->zAcc, lx, ly, size)) continue;
            // A fall of 0.2 turns into a rise of 0.076, and landsOn then ignores the rock until it
            // falls again.
            r->zAcc *= -0.38;
            r->sprite->set_x(r->sprite->x + dx);
            r->sprite->set_y(ly - 0.03);
        }
    }
    // Cleared only on the update that loses the hero; doing it on every empty update would wipe
    // the flag another platform had set.
    if (!carried && hasHero) {
        if (game->heroApi) game->heroApi->onLift = false;
        hasHero = false;
    }
}

void Lift::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("moveEnd")) {
        // Jumps to the opposite end, or to the far one when the lift is between ends. Direction
        // and wait stay as they are.
        if (vertical)
            sprite->set_y(sprite->y == ey ? sy : ey);
        else
            sprite->set_x(sprite->x == ex ? sx : ex);
        if (onEnd) onEnd();
    } else if (name == rt::String("speed")) {
        speed = args.toFloat() / 60;
        if (onEnd) onEnd();
    } else if (name == rt::String("waitEnd")) {
        // A later wait replaces this one, whose continuation is then dropped.
        Lift* self = this;
        // onChange is reset before onEnd runs, so onEnd may install a new wait without losing it.
        // The copy made in update keeps this closure alive meanwhile.
        onChange = [self, onEnd] {
            self->onChange = [] {};
            if (onEnd) onEnd();
        };
    } else {
        Entity::scriptSpecial(name, args, std::move(onEnd));
    }
}

// ---------------------------------------------------------------- FallingRock

void FallingRock::construct(double x, double y, double delay) {
    hasHero = countDown = fall = hide = false;
    zAcc = 0;
    // A delay of 0.1 gives 60 units of dt before the fall.
    tmax = delay * 600;
    time = tmax;
    sx = x, sy = y;
    Entity::construct(EntityKind::of(MiscKind::IFallBlock), x, y);
    collideBounds->set(0, 0, 2, 1);
    hitBounds->set(0, 0, 2, 1);
    play(rt::String(hxd::Math::random() < 0.5 ? "a" : "b"));
}

// Leaves the position alone, because wait has already put the block back.
void FallingRock::reset() {
    fall = hide = hasHero = countDown = false;
    time = tmax;
    zAcc = 0;
    sprite->set_alpha(1);
}

void FallingRock::updateZ(double dt) {
    zAcc += 0.04 * dt;
    sprite->set_y(sprite->y + zAcc * dt);
}

void FallingRock::update(double dt) {
    Entity::update(dt);
    if (hide || isRemoved() || !game) return;
    auto* h = dynamic_cast<Hero*>(game->hero.get());
    if (h && !fall && landsOn(*h, h->zAcc, sprite->x, sprite->y, 2)) {
        h->zAcc = 0;
        h->sprite->set_y(sprite->y - 0.03);
        h->onLift = true;
        hasHero = true;
        // Stepping off doesn't stop the countdown; only reset does. Once fall is set, the test
        // above fails and the next branch releases the hero.
        countDown = true;
    } else if (hasHero) {
        if (game->heroApi) game->heroApi->onLift = false;
        hasHero = false;
    }
    if (fall) {
        time -= dt;
        updateZ(dt);
        // Time keeps running below zero during the fall: fading starts past -15 and takes about 10
        // more units.
        if (time < -15) {
            sprite->set_alpha(sprite->get_alpha() - 0.1 * dt);
            if (sprite->get_alpha() <= 0) wait();
        }
    } else if (countDown) {
        // The shake is measured from sx, not from the current x, so it can't drift.
        sprite->set_x(sx + hxd::Math::random() * 0.15);
        // A missing gameMode counts as 1. Mode 0 halves the countdown rate, so 60 units last 120.
        bool easy = game->state && game->state->gameMode.value_or(1) == 0;
        time -= easy ? dt * 0.5 : dt;
        if (time < 0) fall = true;
    }
}

// Hides the block at its start and reuses time as an upward counter. It returns once the hero is
// more than 40 away or after 300 units, whichever is first; without a hero only the counter
// decides.
void FallingRock::wait() {
    hide = true;
    sprite->set_x(sx);
    sprite->set_y(sy);
    time = 0;
    FallingRock* self = this;
    event->waitUntil([self](double dt) {
        Game* g = self->game;
        Entity* h = g && g->hero ? g->hero.get() : nullptr;
        if ((h && self->getDistTo(h) > 40) || self->time > 300) {
            self->reset();
            return true;
        }
        self->time += dt;
        return false;
    });
}

// ---------------------------------------------------------------- Stalactite

void Stalactite::construct(double x, double y, double sl) {
    // For 50 to 100 units the stalactite ignores collisions, which lets it leave the ceiling it
    // hangs in. This runs during sleep too, so after a long sleep it falls with collisions already
    // on.
    time = 50 + hxd::Math::random() * 50;
    stopCollide = true;
    sleep = sl;
    hitted = false;
    Fighter::construct(EntityKind::of(MiscKind::IStalactite), x, y);
    collideBounds->set(0.9, 0.6, 1.3, 2.0);
    hitBounds->set(0.9, 0.6, 1.3, 2.0);
    play(rt::String("move"));
}

bool Stalactite::move(double dx, double dy) {
    if (stopCollide) {
        sprite->set_y(sprite->y + dy);
        return true;
    }
    if (Fighter::move(dx, dy)) return true;
    explode();
    return false;
}

void Stalactite::updateZ(double dt) {
    if (sleep > 0) return;
    // The fall speed reaches its cap of 0.3 after 15 units of dt.
    zAcc = std::min(zAcc + 0.02 * dt, 0.3);
    move(0, zAcc * dt);
}

void Stalactite::update(double dt) {
    Fighter::update(dt);
    if (isRemoved()) return;
    updateZ(dt);
    // The move in updateZ may have exploded and removed it.
    if (isRemoved()) return;
    sleep -= dt;
    time -= dt;
    if (time < 0) stopCollide = false;
    if (!game || !game->hero || hitted || (game->heroApi && game->heroApi->isDead())) return;
    if (!game->hero->collide(this)) return;
    Entity* h = game->hero.get();
    auto dmg = rt::create<Damage>(7, h->sprite->x, h->sprite->y + 1);
    // This reference keeps the hero alive through hurt, even if game->hero changes during the
    // call.
    rt::Ref<FighterBase> hero = game->hero;
    hero->hurt(dmg.get(), Mob::pushWeapon(Mob::eraPush()));
    // One hurt at most; the stalactite falls on afterwards.
    hitted = true;
}

int32_t Stalactite::get_totalDrops() {
    int32_t n = 0;
    if (game)
        for (auto& e : game->entities)
            if (e && !e->isRemoved() && e->isKind(EntityKind::EDrop)) n++;
    return n;
}

void Stalactite::explode() {
    // A second call does nothing, so there is one drop and one effect at most.
    if (isRemoved()) return;
    // One chance in five, and only while no more than 6 drops lie in the level.
    if (hxd::Math::random() < 0.2 && get_totalDrops() <= 6 && game && game->logic)
        game->logic->drop(std::nullopt, 0, 0, sprite->x, sprite->y, sprite->get_z());
    rt::create<ent::fx::Explode>(this, std::nullopt, std::nullopt, nullptr, 0.35);
    remove();
}

}  // namespace ent::p::objects
