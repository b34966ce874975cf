/*
 * Moves both kinds of bird along their rotation and lets them break into speed bursts at random.
 * An update first turns the rotation towards targetRotation through Bird::steer, then shifts the
 * sprite by speed. Bird and Bird3d share burst(), but the first runs it on its own event queue and
 * the second on the game's. The lock flag is set before a burst and cleared by its done callback,
 * so no second burst starts meanwhile.
 */
#include "map/Bird.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"

QV_REFLECT(map::Bird, "map.Bird") { b.field("lock", &map::Bird::lock); }
QV_REFLECT(map::Bird3d, "map.Bird3d") {
    b.field("state", &map::Bird3d::state);
    b.field("lock", &map::Bird3d::lock);
}

namespace map {

namespace bird_impl {
namespace {


// An angle brought into (−π, π].
double birdWrap(double a) {
    // fmod keeps the sign and leaves less than one full turn, so a single correction is enough:
    // 3.5 becomes 3.5 − 2π, about −2.78.
    a = std::fmod(a, 2 * std::numbers::pi);
    if (a <= -std::numbers::pi) a += 2 * std::numbers::pi;
    if (a > std::numbers::pi) a -= 2 * std::numbers::pi;
    return a;
}

// Falls back to 1 without a game or with a zero step, because birdChance divides by the result.
double birdDt() {
    Game* g = Game::inst.get();
    return g && g->dt > 0 ? g->dt : 1.0;
}

bool birdChance(double p) { return hxd::Math::random() / birdDt() < p; }

}  // namespace
}  // namespace bird_impl

using namespace bird_impl;

double Bird::steer(double r, double t, double dt) {
    double delta = birdWrap(r - t), gamma = birdWrap(t - r);
    // A quarter turn off gives 0.015 per unit of dt, half a turn 0.02; the constant 0.01 keeps
    // small errors closing instead of slowing down without end.
    double step = (std::abs(delta) * 0.01 / std::numbers::pi + 0.01) * dt;
    if (-step < gamma && gamma < step) return t;
    return r + (gamma < 0 ? -step : step);
}

void Bird::entryPoint(double W, double H, double& x, double& y) {
    double u = hxd::Math::random(), v = hxd::Math::random();
    if (u < 0.5) {
        x = -10;
        y = v * (H + 20) - 10;
    } else {
        x = v * (W + 20) - 10;
        y = -10;
    }
}

void Bird::burst(WaitEvent& queue, ent::z::Fighter& f, rt::Callback<void()> onGlide, rt::Callback<void()> done) {
    rt::Ref<ent::z::Fighter> self(&f);
    // The queue runs these closures, so it is alive whenever they run: held by them, it would hold
    // itself (and the bird) past the game that owns it.
    WaitEvent* q = &queue;
    // The speed to return to. A burst begun during another would take a raised speed for it. The
    // climb lasts about 75 units of dt, the fall about 150.
    double s0 = f.speed;
    queue.waitUntil([self, q, s0, onGlide, done](double dt) {
        if (self->isRemoved()) return true;  // a bird gone with its map leaves the game's queue
        self->speed += GAIN * dt;
        if (self->speed < s0 + BURST) return false;
        q->wait(hxd::Math::random() + 0.5, [self, q, s0, onGlide, done] {
            if (onGlide) onGlide();
            q->waitUntil([self, s0, done](double dt) {
                if (self->isRemoved()) return true;
                self->speed -= LOSS * dt;
                if (self->speed > s0) return false;
                // Removes the overshoot of the last step, so that repeated bursts do not shift the
                // cruising speed.
                self->speed = s0;
                done();
                return true;
            });
        });
        return true;
    });
}

// ---- the 2D bird

void Bird::construct(double x, double y, double sp, double rotation) {
    lock = false;
    Mob::construct(rt::String("WBird"), x, y);
    set_isCollide(false);
    autoHeroCollide = false;
    speed = sp;
    targetRotation = rotation;
    set_rotation(rotation);
    sprite->set_isLevelOver(true);
    sprite->removeShadow();
}

void Bird::set_state(const ent::z::MobState& s) {
    using ent::z::MobState;
    if (s.same(state)) return;
    if (s.kind == MobState::Stand) play(rt::String("stand"));
    else if (s.kind == MobState::Patrol) play(rt::String("move"));
    state = s;
}

void Bird::updateState(double) {
    using ent::z::MobState;
    if (lock) return;
    if (state.kind == MobState::Stand) {
        if (birdChance(CHANCE)) set_state(MobState::Patrol);
    } else if (state.kind == MobState::Patrol) {
        if (birdChance(CHANCE)) {
            lock = true;
            rt::Ref<Bird> self(this);
            // Only the animation changes for the glide; the state stays Patrol until the burst
            // ends.
            burst(*event, *this, [self] { self->play(rt::String("stand")); },
                  [self] {
                      self->set_state(MobState::Stand);
                      self->lock = false;
                  });
        }
    }
}

void Bird::update(double dt) {
    double r = steer(get_rotation(), targetRotation, dt);
    set_rotation(r);
    // The sprite is drawn a quarter turn ahead of the heading, while the movement below uses the
    // plain angle.
    sprite->set_rotation2D(r + std::numbers::pi / 2);
    sprite->set_x(sprite->x + speed * std::cos(r) * dt);
    sprite->set_y(sprite->y + speed * std::sin(r) * dt);
    Entity::update(dt);  // the bird's own queue
    // The queue just run may have removed the bird.
    if (isRemoved()) return;
    updateState(dt);
}

// ---- the 3D bird

void Bird3d::construct(double x, double y, double sp, double rotation) {
    lock = false;
    state = rt::String("fly");
    Fighter::construct(ent::fx::modelKind("futur/fx/WorldmapBirds/WolrdmapBirds.FBX"), x, y);
    set_isCollide(false);
    speed = sp;
    targetRotation = rotation;
    set_rotation(rotation);
    sprite->set_z(sprite->get_z() + 3);
    sprite->play(rt::String("move"));
    double n = sprite->get_frameCount();
    if (n > 1) sprite->set_currentFrame(hxd::Math::random() * (n - 1));
    sprite->setScale(0.7);
}

void Bird3d::update(double dt) {
    double r = Bird::steer(get_rotation(), targetRotation, dt);
    set_rotation(r);
    sprite->set_x(sprite->x + speed * std::cos(r) * dt);
    sprite->set_y(sprite->y + speed * std::sin(r) * dt);
    if (state == rt::String("fly"))
        fly();
    else
        stand();
}

void Bird3d::stand() {
    if (!lock && birdChance(Bird::CHANCE)) state = rt::String("fly");
}

void Bird3d::fly() {
    if (lock || !birdChance(Bird::CHANCE)) return;
    Game* g = Game::inst.get();
    // Tested before lock is set: with no queue to run the burst, nothing would clear the lock
    // again.
    if (!g || !g->event) return;
    lock = true;
    rt::Ref<Bird3d> self(this);
    Bird::burst(*g->event, *this, nullptr, [self] {
        self->state = rt::String("stand");
        self->lock = false;
    });
}

}  // namespace map
