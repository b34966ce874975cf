/*
 * Drives three small wandering mobs as state machines on top of Mob. The rats alternate between
 * Stand and Patrol by chance and by patrol time, and drop back to Stand when the hero is far off.
 * The bomb-kicking variant halts for a one-shot animation and then resumes its patrol. The chicken
 * adds a Flee state, entered on sight of the hero, which ends in a short walk before it patrols
 * again. C holds the base values set in initC, and speed is the working copy that the states
 * overwrite and restore.
 */
#include "ent/z/monsters/Rat.h"

#include <cmath>

#include "game/Game.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Rat, "ent.z.monsters.Rat") {
    b.field("isRatBomb", &Rat::isRatBomb);
    b.method("pushBomb", &Rat::pushBomb);
}

QV_REFLECT(ent::z::monsters::RatBomb, "ent.z.monsters.RatBomb") {}

QV_REFLECT(ent::z::monsters::Chicken, "ent.z.monsters.Chicken") { b.field("timerCotCot", &Chicken::timerCotCot); }

namespace rat_impl {
namespace {

Sprite::PlayOptions animSpeed(double s, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.speed = s;
    o.onEnd = std::move(onEnd);
    return o;
}

}  // namespace
}  // namespace rat_impl

void Rat::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    setBoxes(-0.35, -0.7, 0.35, 0, -0.4, -0.8, 0.4, 0.1);
    sprite->setShadow(16, 8);
    set_wkind(WeaponKind::WWeapon1);
    isRatBomb = false;
}

void Rat::initC() {
    Mob::initC();
    // Both copies are set because pushBomb() zeroes speed and later restores it from C.speed.
    C.speed = speed = 0.03;
}

void Rat::set_wkind(WeaponKind k) {
    W = weapon();
    wkind = k;
}

void Rat::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Start:
            play(rt::String("stand"));
            state = s;
            return;
        case MobState::Stand:
            play(rt::String("move"), rat_impl::animSpeed(1.2));
            state = s;
            return;
        case MobState::Patrol:
            Mob::set_state(s);
            speed = C.speed;
            play(rt::String("move"), rat_impl::animSpeed(1.2));
            return;
        default: Mob::set_state(s);
    }
}

// The distance test runs before Mob::update, so a rat more than 160 from the hero starts the step
// in Stand.
void Rat::update(double dt) {
    if (state.kind != MobState::Stand && game && game->hero && getDistTo(game->hero.get()) > 160)
        set_state(MobState::Stand);
    Mob::update(dt);
}

void Rat::updateState(double dt) {
    if (state.kind == MobState::Patrol) {
        // A speed of 0 means a bomb is being kicked: the rat neither moves nor ends its patrol
        // until speed is restored.
        if (speed != 0) {
            updatePos(dt);
            if (patrolTime < 0) set_state(MobState::Stand);
        }
    } else if (state.kind == MobState::Stand && chance(0.1)) {
        set_state(MobState::Patrol);
    }
}

void RatBomb::construct(const rt::String& k, double x, double y) {
    Rat::construct(k, x, y);
    // Set after Rat::construct, which clears the flag.
    isRatBomb = true;
}

void RatBomb::pushBomb() {
    speed = 0;
    // The callback holds a reference, so the rat outlives the animation even if it is dropped
    // elsewhere meanwhile.
    rt::Ref<RatBomb> self(this);
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [self] {
        self->speed = self->C.speed;
        self->set_state(MobState::Patrol);
        self->play(rt::String("move"));
    };
    play(rt::String("hitBomb"), o);
}

// ---- the chicken

void Chicken::construct(const rt::String& k, double x, double y) {
    timerCotCot = 0;
    Mob::construct(k, x, y);
    setBoxes(-0.2, -0.4, 0.2, 0, -0.2, -0.4, 0.2, 0);
    mass = 0.1;
}

// The empty body keeps a hit from reaching Mob::hurt.
void Chicken::hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value&) {}

void Chicken::initC() {
    Mob::initC();
    if (era() == RestrictTime::Past) {
        C.speed = 0.015;
        C.patrolTime = 120;
        C.patrolSleep = 120;
    }
    speed = C.speed;
}

void Chicken::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Stand:
            speed = C.speed;
            play(rt::String("stand"));
            break;
        case MobState::Patrol:
            speed = C.speed;
            play(rt::String("move"));
            setRandomDir();
            // With a base of 120 and a spread of 0.2 either way, a patrol lasts 96 to 144.
            patrolTime = C.patrolTime * (1 + hxd::Math::srand(0.2));
            patrolSleep = C.patrolSleep;
            break;
        case MobState::Flee:
            // Limits the cackle to one per 180 units of dt, however often Flee is entered again.
            if (timerCotCot <= 0) {
                sound(this, "sfxBank/mobs/chikenFlee.wav");
                timerCotCot = 180;
            }
            // Adding half a turn to the angle towards the hero points the chicken straight away
            // from him.
            if (game && game->hero) targetRotation = getAngTo(game->hero.get()) + M_PI;
            speed = 3 * C.speed;
            // A flight is shorter than a patrol: 0.2 to 0.6 of the base, so 24 to 72 for a base of
            // 120.
            patrolTime = C.patrolTime * (0.4 + hxd::Math::srand(0.2));
            play(rt::String("fly"), rat_impl::animSpeed(2.5));
            break;
        default: return Mob::set_state(s);
    }
    state = s;
}

void Chicken::updatePos(double dt) {
    if (moveLock) return;
    double a = get_rotation();
    if (!move(speed * std::cos(a) * dt, speed * std::sin(a) * dt)) setRandomDir();
    // Random turns stop during the last 60 units of a patrol and never happen in flight, though a
    // blocked move still turns the chicken.
    if (state.kind != MobState::Flee && patrolTime > 60 && chance(0.01)) setRandomDir();
}

void Chicken::updateState(double dt) {
    switch (state.kind) {
        case MobState::Flee:
            updatePos(dt);
            // The animation name serves as a latch. Once the chicken is down and plays "move",
            // this block is skipped, so only one wait is queued while it walks on in Flee at
            // normal speed.
            if (patrolTime < 0 && sprite->get_currentAnim() != rt::String("move")) {
                if (canSeeHero(0.5)) {
                    set_state(MobState::Stand);
                } else {
                    speed = C.speed;
                    play(rt::String("move"));
                    rt::Ref<Chicken> self(this);
                    event->wait(1, [self] { self->set_state(MobState::Patrol); });
                }
            }
            break;
        case MobState::Patrol:
            updatePos(dt);
            if (patrolTime < 0)
                set_state(MobState::Stand);
            else if (canSeeHero(0.5))
                set_state(MobState::Flee);
            break;
        case MobState::Stand:
            if (patrolSleep < 0 && chance(0.005)) {
                set_state(MobState::Patrol);
            } else if (chance(0.02)) {
                // Pecking is not a state: the chicken stays in Stand, so it can still flee or
                // start a patrol halfway through.
                rt::Ref<Chicken> self(this);
                Sprite::PlayOptions o;
                o.loop = false;
                o.onEnd = [self] { self->play(rt::String("stand")); };
                play(rt::String("peck"), o);
            } else if (canSeeHero(0.5)) {
                set_state(MobState::Flee);
            }
            break;
        default: break;
    }
}

void Chicken::update(double dt) {
    Mob::update(dt);
    if (timerCotCot > 0) timerCotCot -= dt;
}

}  // namespace ent::z::monsters
