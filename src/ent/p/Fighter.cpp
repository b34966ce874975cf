/*
 * Runs the per-frame physics and terrain damage shared by platform fighters. An update runs the
 * base update, then gravity through updateZ, then the turn towards targetRotation, and last the
 * deadly and harmful cells at the new position. Gravity goes through the virtual move, whose
 * result tells updateZ whether to drop the vertical speed. The cell probes all read the level
 * through kindAt with the corners of hitBounds, which are offsets from the sprite's position at
 * the feet.
 */
#include "ent/p/Fighter.h"

#include <algorithm>
#include <cmath>

#include "ent/Damage.h"
#include "ent/HeroApi.h"
#include "ent/p/Projectile.h"
#include "game/Game.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "map/Level.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::p {

QV_REFLECT(ent::p::Fighter, "ent.p.Fighter") {
    b.field("attackDelay", &Fighter::attackDelay);
    b.field("speed", &Fighter::speed);
    b.field("hasGravity", &Fighter::hasGravity);
    b.field("zAcc", &Fighter::zAcc);
}

void Fighter::construct(const EntityKind& k, double x, double y) {
    attackDelay = 0;
    moveLock = false;
    speed = 0.05;
    hasGravity = true;
    underwater = false;
    blinkTime = 0;
    zAcc = 0;
    FighterBase::construct(k, x, y);
    weapons.clear();
}

namespace {
// A debug flag of the settings record, `absent` when unset.
bool debugFlag(const rt::String& name, bool absent) {
    if (!Game::Props) return absent;
    rt::Value v = Game::Props->get(name);
    return v.isNull() ? absent : v.isTrue();
}
}  // namespace

// Asked by every fighter on every frame: the names are made once.
bool Fighter::collides() {
    static const rt::String name("collide");
    return debugFlag(name, true);
}

bool Fighter::godMode() {
    static const rt::String name("godMode");
    return debugFlag(name, false);
}

// Without a game or level every cell reads as Null, so the pike and kill probes find nothing.
map::CollideKind Fighter::kindAt(double x, double y, bool extra) const {
    if (!game || !game->level) return map::CollideKind::Null;
    return game->level->getCollideKind(rt::truncToInt(x), rt::truncToInt(y), extra);
}

void Fighter::releaseCallbacks() {
    FighterBase::releaseCallbacks();
    weapons.clear();
}

double Fighter::gravity() const { return underwater ? 0.015 : is3D ? 0.012 : 0.025; }

void Fighter::updateZ(double dt) {
    if (!hasGravity) {
        zAcc = 0;
        return;
    }
    // A long frame counts as at most 2 steps of fall: with dt 5 in 2D the speed gains 0.05, not
    // 0.125. The final cap of 0.7 is reached from rest after 28 steps of dt 1.
    double dtc = std::min(dt, 2.0);
    double g;
    if (underwater) {
        // Only a fall is damped by water, so an upward stroke keeps its speed apart from gravity.
        if (zAcc > 0) zAcc *= std::pow(0.9, dt);
        g = 0.015;
    } else {
        g = is3D ? 0.012 : 0.025;
    }
    static const rt::String shell("PShell");
    if (kind.tag == EntityKind::EMob && kind.name == shell) g = 0.02;
    zAcc = std::min(zAcc + dtc * g, 0.7);
    // A blocked move clears the speed, or it would keep building up while the fighter stands on
    // the ground.
    if (!move(0, dtc * zAcc)) zAcc = 0;
}

bool Fighter::move(double dx, double dy) {
    if (dy < 0 && game && game->heroApi && !game->heroApi->doCollide) {
        sprite->set_x(sprite->x + dx);
        sprite->set_y(sprite->y + dy);
        return true;
    }
    // A long move (ten steps' worth under time stop) goes in pieces of at most half a tile, so the
    // level's push-out never carries the fighter through a wall.
    double len = std::max(std::abs(dx), std::abs(dy));
    // A move of 1.2 gives 3 pieces of 0.4. A length that is not finite goes straight to the base,
    // since no piece count can be made from it.
    if (len <= 0.5 || !std::isfinite(len)) return FighterBase::move(dx, dy);
    int n = rt::clampToInt(std::ceil(len / 0.5));
    bool moved = false;
    for (int i = 0; i < n; i++) {
        double x0 = sprite->x, y0 = sprite->y;
        bool m = FighterBase::move(dx / n, dy / n);
        moved = moved || m;
        // A piece that changed neither coordinate means the fighter is stuck, and the remaining
        // equal pieces are skipped.
        if (sprite->x == x0 && sprite->y == y0) break;
    }
    return moved;
}

void Fighter::blink() {
    isBlinking = false;
    double old = blinkTime;
    blinkTime = 2;
    // A hit during a flash only refills the time; the waiter already running sees the new value,
    // so no second one is started.
    if (old > 0) return;
    double c = is3D ? 0.6 : 1.0;
    sprite->set_colorAdd(rt::create<h3d::Vector>(c, c, c, 1.0));
    Fighter* self = this;
    // Counted in unscaled time, so the flash ends on time while the world is slowed.
    event->waitUntil(
        [self](double) {
            if (self->blinkTime < 0) {
                self->sprite->set_colorAdd(nullptr);
                self->moveLock = false;
                return true;
            }
            Game* g = self->game;
            if (g && g->stopTime && g->speed > 0) self->realdt = self->realdt / g->speed;
            self->blinkTime -= self->realdt;
            return false;
        },
        false);
}

bool Fighter::isPike(double x, double y) {
    return kindAt(hitBounds->xMin + x, y) == map::CollideKind::Pike ||
           kindAt(hitBounds->xMax + x, y) == map::CollideKind::Pike;
}

// Looks 0.1 above the top of the hit box, so a spike touching the head counts before the box
// enters its cell.
bool Fighter::isStalactite(double x, double y) {
    double r = hitBounds->yMin + y - 0.1;
    return kindAt(hitBounds->xMin + x, r) == map::CollideKind::Pike ||
           kindAt(hitBounds->xMax + x, r) == map::CollideKind::Pike;
}

bool Fighter::isKillTag(double x, double y) {
    using map::CollideKind;
    if (godMode()) return false;
    // The feet must be more than half a cell deep while falling or at rest: y 12.6 kills in row
    // 12, 12.4 does not yet. The second test is for the head while rising: a top at 8.6 kills in
    // row 8, at 8.8 it does not.
    double row = std::trunc(y);
    if ((kindAt(hitBounds->xMin + x, row) == CollideKind::Kill || kindAt(hitBounds->xMax + x, row) == CollideKind::Kill) &&
        zAcc >= 0 && y - row > 0.5)
        return true;
    double top = hitBounds->yMin + y;
    if ((kindAt(hitBounds->xMin + x, top) == CollideKind::Kill || kindAt(hitBounds->xMax + x, top) == CollideKind::Kill) &&
        zAcc < 0 && top - std::trunc(top) < 0.7)
        return true;
    return false;
}

void Fighter::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("gravity")) {
        hasGravity = args.isTrue();
        if (onEnd) onEnd();
        return;
    }
    FighterBase::scriptSpecial(name, args, onEnd);
}

void Fighter::update(double dt) {
    FighterBase::update(dt);
    updateZ(dt);
    attackDelay -= dt;
    if (is3D) {
        // Wraps an angle into the range above -pi up to pi, so the turn takes the short way: from
        // 0.1 to 6.2 the difference becomes about -0.18 instead of 6.1.
        auto reduce = [](double a) {
            a = std::fmod(a, 2 * M_PI);
            if (a > M_PI) a -= 2 * M_PI;
            if (a <= -M_PI) a += 2 * M_PI;
            return a;
        };
        double r = get_rotation(), t = targetRotation;
        double e = reduce(r - t);
        double m = kind.tag == EntityKind::EMob ? 0.3 : 0.5;
        // The turn slows as it nears its target: half a turn away a monster steps 0.35 a frame at
        // dt 1, others 0.55. The constant 0.05 keeps the last part from taking forever.
        double step = (m * std::abs(e) / M_PI + 0.05) * dt;
        double d = reduce(t - r);
        if (-step < d && d < step)
            set_rotation(t);
        else
            set_rotation(r + (d < 0 ? -step : step));
    } else {
        set_rotation(targetRotation);
    }
    // The base update or the move may have removed the fighter, and the damage below must not
    // reach it then.
    if (isRemoved()) return;
    if (life > 0 && isKillTag(sprite->x, sprite->y)) {
        auto dmg = rt::create<Damage>(10000, sprite->x, sprite->y + 0.1);
        hurt(dmg.get(), Entity::defaultWeapon());
    }
    if (!canBeHit()) return;
    RestrictTime e = era();
    double push = e == RestrictTime::Past ? 0.2 : e == RestrictTime::Present ? 0.25 : 0.3;
    int32_t L = 0, D = 0;
    if (game && game->state && game->state->level) L = game->state->level->life, D = game->state->level->defense;
    if (zAcc >= 0 && isPike(sprite->x, sprite->y - 0.2)) {
        // With a level life of 100 and defense of 10 a pike deals 40 and a stalactite 20. The
        // damage is placed below the feet here and above the head there.
        auto dmg = rt::create<Damage>(rt::clampToInt(D + L * 0.3), sprite->x, sprite->y + 0.1);
        hurt(dmg.get(), Entity::defaultWeapon(push));
    }
    if (isStalactite(sprite->x, sprite->y)) {
        auto dmg = rt::create<Damage>(rt::clampToInt(D + L * 0.1), sprite->x, sprite->y - 2);
        hurt(dmg.get(), Entity::defaultWeapon(push));
    }
}

}  // namespace ent::p
