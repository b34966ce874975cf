/*
 * Moves and animates the constructs through the Mob hooks for state, damage, script commands and
 * updates. The sentinel is a state machine: Sleep until the script's wakeup, then Stand while it
 * turns and Patrol while it walks a leg, with Dodge after a blocked blow. The top instead
 * integrates its own velocity in small steps, chasing a target drawn near the hero or set by the
 * script, whose callback it holds until the target is dropped. The robots mostly set boxes and
 * shadows once the base construction is done.
 */
#include "ent/z/monsters/Constructs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "h2d/col/Bounds.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "map/Level.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::StoneSentinel, "ent.z.monsters.StoneSentinel") {
    b.field("moveDist", &StoneSentinel::moveDist);
    b.field("maxDist", &StoneSentinel::maxDist);
    b.field("nearTime", &StoneSentinel::nearTime);
    b.field("stunTime", &StoneSentinel::stunTime);
}
QV_REFLECT(ent::z::monsters::Top, "ent.z.monsters.Top") {
    b.field("acc", &Top::acc);
    b.field("rot", &Top::rot);
    b.field("vx", &Top::vx);
    b.field("vy", &Top::vy);
    b.field("lastHit", &Top::lastHit);
}
QV_REFLECT(ent::z::monsters::Turret, "ent.z.monsters.Turret") {}
QV_REFLECT(ent::z::monsters::SpiderBot, "ent.z.monsters.SpiderBot") {}
QV_REFLECT(ent::z::monsters::SoldierBot, "ent.z.monsters.SoldierBot") {}
QV_REFLECT(ent::z::monsters::TankBot, "ent.z.monsters.TankBot") {}
QV_REFLECT(ent::z::monsters::MotherBrain, "ent.z.monsters.MotherBrain") {}
QV_REFLECT(ent::z::monsters::AntikBot, "ent.z.monsters.AntikBot") {}

namespace constructs_impl {
namespace {



bool isName(const rt::String& s, const char* t) { return s == rt::String(t); }

// The angle of the nearest of the four directions to a.
double sentinelQuarter(double a) { return std::round(a / (std::numbers::pi / 2)) * (std::numbers::pi / 2); }

// Boxes of width × height standing on the position (not centred).
void robotBoxes(Mob& m, double cw, double ch, double hw, double hh) {
    m.setBoxes(-cw / 2, -ch, cw / 2, 0, -hw / 2, -hh, hw / 2, 0);
}

}  // namespace
}  // namespace constructs_impl

using namespace constructs_impl;

// ---- the stone sentinel

bool StoneSentinel::blocks(double rot, double toAttacker) {
    // BLOCK_ANGLE is about 1.3 radians, or 74°: a blow 70° off the facing is blocked, one at 80°
    // gets through. Wrapping matters at the seam, where 350° and 10° are only 20° apart.
    return std::abs(Fighter::wrapAngle(rot - toAttacker)) < BLOCK_ANGLE;
}

// From heading 0 with side +1 it tries π/2, then π, then settles for 3π/2 without probing it. The
// result is not wrapped, so a comparison of headings has to wrap the difference.
double StoneSentinel::turnAtWall(double rot, int side, const std::function<bool(double)>& blockedAhead) {
    double r = rot + side * std::numbers::pi / 2;
    if (blockedAhead(r)) r += side * std::numbers::pi / 2;
    if (blockedAhead(r)) r += side * std::numbers::pi / 2;
    return r;
}

void StoneSentinel::construct(const rt::String& k, const rt::Value&, double x, double y) {
    nearTime = stunTime = 0;
    Mob::construct(k, x, y);
    targetRotation = std::numbers::pi / 2;
    initBounds(0.9, 0.9, 0.8, 0.8, true);
    set_isCollide(true);
    set_state(MobState::Sleep);
    C.speed *= 0.3;
    checkFullMove = true;
    rotationVar = 0.5;
    mass = 4;
    // Has to follow set_state, which plays stand02 for Sleep and would replace this pose.
    play(rt::String("stand01"));
}

// The state stays Sleep through the trembling and the rising animation, so the sentinel cannot be
// hit until that animation ends.
bool StoneSentinel::canBeHit() { return state.kind != MobState::Sleep && Mob::canBeHit(); }
bool StoneSentinel::checkPowerHit(const rt::String& power) { return !isName(power, "Vadid"); }
bool StoneSentinel::powerBlock(const rt::String&) { return true; }

void StoneSentinel::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value& extra) {
    // A blow from in front does not reach Mob::hurt; it only starts the Dodge pose, and a further
    // one restarts its 0.5 s. Without an attacker there is no direction to test.
    if (attacker && blocks(get_rotation(), getAngTo(attacker))) return set_state(MobState::Dodge);
    Mob::hurt(attacker, w, extra);
}

void StoneSentinel::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (!isName(name, "wakeup")) return Mob::scriptSpecial(name, args, std::move(onEnd));
    if (state.kind == MobState::Sleep && !wakeUp) wakeUp = WakeUp{sprite->x, sprite->y, 0};
    if (onEnd) onEnd();
}

void StoneSentinel::faceHero() {
    // Rounds the direction to a quarter turn: 1.2 radians is 0.76 quarters and becomes π/2. Only
    // targetRotation is set; the Stand state waits for the body to come round.
    if (game && game->hero) targetRotation = sentinelQuarter(getAngTo(game->hero.get()));
}

void StoneSentinel::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Stand:
        case MobState::Sleep: play(rt::String("stand02")); break;
        case MobState::Patrol:
            // A leg is 6, 8, 10 or 12 long: a random value of 0.6 gives int(2.4) = 2 and so 10.
            // The min holds the ceiling at 12.
            maxDist = 6 + 2 * std::min(3, int(hxd::Math::random() * 4));
            moveDist = 0;
            play(rt::String("move"));
            break;
        case MobState::Dodge:
            play(rt::String("stand02"));
            stunTime = 0.5;
            break;
        case MobState::Hurt: {
            Mob::set_state(s);
            if (life > 0) faceHero();
            return;
        }
        default: return Mob::set_state(s);
    }
    state = s;
}

void StoneSentinel::updateState(double dt) {
    switch (state.kind) {
        case MobState::Sleep: {
            if (!wakeUp) break;
            wakeUp->t += dt;
            // Trembling on its spot.
            sprite->set_x(wakeUp->x + hxd::Math::srand(0.01));
            sprite->set_y(wakeUp->y + hxd::Math::srand(0.01));
            if (wakeUp->t <= 60) break;
            // Cleared before the animation starts: the state is still Sleep, and a wakeUp left in
            // place would restart the animation on the next update.
            wakeUp.reset();
            set_isCollide(false);
            rt::Ref<StoneSentinel> self(this);
            Sprite::PlayOptions o;
            o.loop = false;
            o.onEnd = [self] {
                self->faceHero();
                self->set_state(MobState::Stand);
            };
            play(rt::String("stand_to_stand"), o);
            break;
        }
        case MobState::Stand:
            if (std::abs(Fighter::wrapAngle(get_rotation() - targetRotation)) < 1e-3) set_state(MobState::Patrol);
            break;
        case MobState::Patrol: {
            maxDist -= C.speed * dt;
            moveDist += C.speed * dt;
            Entity* h = game && game->hero ? game->hero.get() : nullptr;
            // After more than 0.8 s near the hero, an update may turn the sentinel that way. If
            // the direction rounds to the present heading the leg goes on; otherwise it stands to
            // turn first.
            if (h && getDistTo(h) < 5) {
                nearTime += dt / 60;
                if (nearTime > 0.8 && chance(0.3)) {
                    nearTime = 0;
                    double before = targetRotation;
                    faceHero();
                    if (std::abs(Fighter::wrapAngle(before - targetRotation)) > 1e-9) {
                        set_state(MobState::Stand);
                        break;
                    }
                }
            } else {
                nearTime = 0;
            }
            double a = targetRotation;
            bool stepped = move(C.speed * dt * std::cos(a), C.speed * dt * std::sin(a));
            auto collides = [this](double ang, double d) {
                return game && game->level && game->level->collide(sprite->x + d * std::cos(ang), sprite->y + d * std::sin(ang));
            };
            // A used-up leg falls through to the same turn as a wall, so the sentinel changes
            // heading either way.
            if (stepped && !collides(a, 0.5) && maxDist >= 0) break;
            int side = hxd::Math::random() < 0.5 ? -1 : 1;
            targetRotation = turnAtWall(a, side, [&](double r) { return collides(r, 0.7); });
            set_state(MobState::Stand);
            break;
        }
        case MobState::Dodge:
            stunTime -= dt / 60;
            if (stunTime < 0) set_state(MobState::Stand);
            break;
        default: break;
    }
}

// ---- the spinning top

void Top::construct(const rt::String& k, double x, double y) {
    lastHit = acc = rot = vx = vy = 0;
    target.reset();
    if (era() != RestrictTime::Futur)
        rt::throwError(rt::Value(rt::String("a 3D model, not placed in a 2D level")));
    Mob::construct(k, x, y);
    speed = 0;
    checkFullMove = true;
    set_isCollide(true);
    initBounds(0.9, 0.9, 0.9, 0.9, true);
    mass = 0.1;
    sprite->set_outlineColor(0);
}

// While scriptLock is set the top passes through every entity; otherwise only through the hero.
bool Top::collideWith(Entity* other) {
    if (scriptLock) return false;
    return !(game && other == game->hero.get());
}

void Top::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value& extra) {
    Mob::hurt(attacker, w, extra);
    // Tripling acc makes the pull in step up to nine times stronger, as it grows with the square
    // of the spin.
    acc *= 3;
    vx = vy = 0;
}

void Top::releaseCallbacks() {
    onTarget_ = nullptr;
    Mob::releaseCallbacks();
}

void Top::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (isName(name, "acc")) {
        acc = args.toFloat();
        if (onEnd) onEnd();
        return;
    }
    if (isName(name, "target")) {
        target = std::pair{rt::getField(args, rt::String("x")).toFloat(), rt::getField(args, rt::String("y")).toFloat()};
        onTarget_ = std::move(onEnd);
        return;
    }
    Mob::scriptSpecial(name, args, std::move(onEnd));
}

void Top::clearTarget() {
    target.reset();
    // Target and callback are both cleared before the call, since the callback may order a new
    // target through scriptSpecial and a later reset would wipe it.
    if (auto f = std::move(onTarget_)) {
        onTarget_ = nullptr;
        f();
    }
}

// Long frames are halved until a piece is at most 0.7: dt = 2 becomes four steps of 0.5. The first
// half may remove the top, hence the check before the second.
void Top::update(double dt) {
    if (dt > 0.7) {
        update(dt / 2);
        if (!isRemoved()) update(dt / 2);
        return;
    }
    step(dt);
}

void Top::step(double dt) {
    Mob::update(dt);
    if (isRemoved()) return;
    if (!target && !scriptLock && game && game->hero)
        target = std::pair{game->hero->sprite->x + hxd::Math::srand(3), game->hero->sprite->y + hxd::Math::srand(3)};
    acc += 0.001 * dt;
    // The turn is capped at π/8 per unit of dt, however large acc has become, so the single
    // subtraction below is enough.
    double a = std::min(std::numbers::pi * dt / 8, acc * dt);
    rot += a;
    if (rot > 2 * std::numbers::pi) {
        rot -= 2 * std::numbers::pi;
        sound(this, "sfxBank/mobs/top_rotate.wav");
    }
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj)
        s3->obj->setRotate(std::cos(0.1 * rot) * 0.1, std::sin(0.1 * rot) * 0.1, rot);
    double x = sprite->x, y = sprite->y;
    double e = target ? std::hypot(target->first - x, target->second - y) : 0;
    double R = scriptLock ? 0.1 : 0.3;
    // The power makes the damping independent of the step size: two half steps give 0.97 in all,
    // as one whole step does.
    double decay = std::pow(0.97, dt);
    vx *= decay;
    vy *= decay;
    if (target && e > R) {
        // With a = 0.1 the pull is 0.001, with 0.2 it is 0.004. Dividing by e leaves only the
        // direction, so distance does not matter, and e > R rules out a division by zero.
        double k = std::min(0.01, 0.1 * a * a);
        vx += k * (target->first - x) * dt / e;
        vy += k * (target->second - y) * dt / e;
    }
    // Keeps a failed move of a top at rest from counting as a bump.
    bool asked = vx != 0 || vy != 0;
    if (asked && !Mob::move(vx * dt, vy * dt)) {
        double now = hxd::Timer::clock();
        if (now - lastHit >= 0.1) {
            sound(this, "sfxBank/mobs/top_hit.wav");
            lastHit = now;
        }
        acc *= 0.7;
        vx *= 0.5;
        vy *= 0.5;
        if (hxd::Math::random() < 0.5) vx = -vx;
        else vy = -vy;
        // A bump also gives up the target, so a waiting script gets its callback. The return
        // matters because e belongs to the old target, and the callback may have set a new one.
        clearTarget();
        return;
    }
    if (target && e <= R) clearTarget();
}

// ---- the robots

void Turret::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    robotBoxes(*this, 0.2, 0.2, 0.2, 0.2);
    sprite->setShadow(0, 0);
    // Hidden until the random delay has passed, so turrets built together can appear at different
    // moments. Without a game or its event queue it stays hidden.
    sprite->set_visible(false);
    if (!game || !game->event) return;
    rt::Ref<Turret> self(this);
    game->event->wait(hxd::Math::random(), [self] {
        if (self->isRemoved()) return;
        self->sprite->set_visible(true);
        sound(self.get(), "sfxBank/mobs/turret_appear.wav");
        Sprite::PlayOptions o;
        o.loop = false;
        o.onEnd = [self] { self->play(rt::String("stand")); };
        self->play(rt::String("appear"), o);
    });
}

void SpiderBot::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    robotBoxes(*this, 0.2, 0.2, 0.2, 0.2);
    sprite->setShadow(16, 16);
}

void SoldierBot::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    robotBoxes(*this, 0.2, 0.2, 0.2, 0.2);
    sprite->setShadow(16, 8);
}

void TankBot::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    robotBoxes(*this, 0.2, 0.2, 0.2, 0.2);
    sprite->setShadow(16, 8);
}

void MotherBrain::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    robotBoxes(*this, 0.2, 0.2, 0.2, 1);
}

void AntikBot::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    robotBoxes(*this, 0.6, 0.7, 0.6, 0.7);
    Mob::set_state(MobState::Patrol);
    speed *= 0.3;
}

void AntikBot::update(double dt) {
    Mob::update(dt);
    if (isRemoved()) return;
    updatePos(dt);
    // Only a standing or patrolling bot is interrupted. Half the time it is left standing,
    // otherwise it goes through Stand into a fresh Patrol.
    if (chance(0.1) && (state.kind == MobState::Stand || state.kind == MobState::Patrol)) {
        Mob::set_state(MobState::Stand);
        if (hxd::Math::random() < 0.5) Mob::set_state(MobState::Patrol);
    }
}

}  // namespace ent::z::monsters
