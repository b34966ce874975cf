/*
 * Moves four simple creatures, each through set_state, which sets up a rest or a patrol, and
 * updateState, which carries it out; the sea urchin has no patrol and only bobs in update. All of
 * them pass their update through one helper that runs the base step and then tests for touching
 * the hero. The rat and the fish take their pace from the walk cycle and turn round at obstacles,
 * while the beetle works out its own steps from cell to cell.
 */
#include "ent/p/monsters/Critters.h"

#include <cmath>

#include "ent/p/monsters/MonsterKit.h"
#include "game/Game.h"
#include "h2d/col/Bounds.h"
#include "map/Level.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::Rat, "ent.p.monsters.Rat") {}
QV_REFLECT(ent::p::monsters::Beetle, "ent.p.monsters.Beetle") {
    b.field("dmax", &Beetle::dmax);
    b.field("dist", &Beetle::dist);
}
QV_REFLECT(ent::p::monsters::Fish, "ent.p.monsters.Fish") {}
QV_REFLECT(ent::p::monsters::SeaUrchin, "ent.p.monsters.SeaUrchin") { b.field("cpt", &SeaUrchin::cpt); }

namespace critters {
namespace {

// The pace of a walk cycle: the speed times sin(frame / count) / 2 + 1/2.
double cyclePace(Mob& m) {
    // The frame share stays below 1 and is taken as radians, so the pace runs from half to about
    // 0.92 of the speed. A rat at 0.17 on frame 3 of 4 gets sin(0.75) = 0.68 and moves 0.143. It
    // reads C.speed because callers write the result to `speed`; reading that back would shrink it
    // step by step.
    int32_t n = m.sprite->get_frameCount();
    double r = n > 0 ? m.sprite->get_currentFrame() / n : 0;
    return m.C.speed * (std::sin(r) * 0.5 + 0.5);
}

// With one open direction in four, 32 draws miss it about once in ten thousand tries.
constexpr int kDraws = 32;

void contact(Mob& m, double dt) {
    rt::Ref<Mob> keep(&m);
    // The qualified call is needed: a virtual one would come back through the creature's own
    // update() into this helper without end.
    m.Mob::update(dt);
    if (!m.isRemoved()) m.heroCollide();
}

}  // namespace
}  // namespace critters

// ---------------------------------------------------------------- rat

void Rat::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    collideBounds->set(-0.9, -1.2, 0.9, 0);
    hitBounds->set(-0.9, -1.2, 0.9, 0);
    mass = 0.5;
}

void Rat::initC() {
    Mob::initC();
    C.speed = speed = 0.17;
}

MobState Rat::set_state(MobState s) {
    if (s == MobState::Stand) {
        // A draw of 0 gives 60 steps of rest, and 180 of patrol below.
        patrolSleep = (srnd(0.5) + 1) * 60;
        play(rt::String("stand"));
    } else if (s == MobState::Patrol) {
        play(rt::String("move"));
        patrolTime = (srnd(1) + 3) * 60;
    } else {
        Mob::set_state(s);
    }
    // Set last, so the requested state is what remains, whatever the base did with it.
    state = s;
    return s;
}

void Rat::updateState(double dt) {
    if (state == MobState::Stand) {
        if (patrolSleep < 0) set_state(MobState::Patrol);
    } else if (state == MobState::Patrol) {
        speed = critters::cyclePace(*this);
        updatePos(dt);
        if (!canWalk(2))
            targetRotation += M_PI;
        else if (patrolTime < 0 && sprite->get_currentFrame() < 1)
            set_state(MobState::Stand);
    }
}

void Rat::update(double dt) { critters::contact(*this, dt); }

// ---------------------------------------------------------------- beetle

void Beetle::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    collideBounds->set(-0.5, -0.5, 0.5, 0.5);
    hitBounds->set(-0.5, -0.5, 0.5, 0.5);
    // Puts the beetle at the middle of its cell, 7.3 becoming 7.5, so that legs of whole tiles
    // lead from middle to middle.
    sprite->set_x(std::floor(sprite->x) + 0.5);
    sprite->set_y(std::floor(sprite->y) + 0.5);
}

void Beetle::initC() {
    Mob::initC();
    C.speed = speed = 0.12;
}

bool Beetle::gridAt(double x, double y) {
    if (!game || !game->level) return false;
    auto& l = *game->level;
    // The grid it crawls on is no wall to it (the platform level counts grid cells solid).
    for (double px : {x - 0.5, x + 0.5})
        for (double py : {y - 1, y - 0.5, y, y + 0.5})
            if (l.collide(px, py) &&
                l.getCollideKind(rt::clampToInt(std::floor(px)), rt::clampToInt(std::floor(py))) != map::CollideKind::Grid)
                return false;
    // All four corners must be on grid. From (7.5, 3.5) they fall in columns 7 and 8 and rows 3
    // and 4, so a single grid cell is not enough.
    for (double px : {x - 0.5, x + 0.5})
        for (double py : {y - 0.5, y + 0.5})
            if (l.getCollideKind(rt::clampToInt(std::floor(px)), rt::clampToInt(std::floor(py))) != map::CollideKind::Grid) return false;
    return true;
}

MobState Beetle::set_state(MobState s) {
    if (s == MobState::Stand) {
        patrolSleep = (srnd(0.5) + 1) * 60;
        play(rt::String("stand"));
    } else if (s == MobState::Patrol) {
        // Directions are drawn until one passes; a beetle with no grid around it gives up after
        // a few draws and stays put until its next rest, instead of drawing for ever.
        bool found = false;
        for (int i = 0; i < critters::kDraws && !found; i++) {
            // One of four quarter turns. The cosine of pi/2 is not exactly 0, so rounding is
            // needed to get clean steps of -1, 0 or 1.
            double a = std::floor(rnd() * 4) * M_PI / 2;
            int32_t d = int32_t(std::lround(std::cos(a))), e = int32_t(std::lround(std::sin(a)));
            if (gridAt(sprite->x + d, sprite->y + e)) {
                targetRotation = a;
                // Applied at once, because updateState steers by the sprite's dir and not by the
                // target angle.
                set_rotation(a);
                found = true;
            }
        }
        if (!found) return set_state(MobState::Stand);
        Sprite::PlayOptions o;
        o.speed = 2;
        play(rt::String("move"), o);
        // One to five tiles: a draw of 0.5 gives floor(2.5) + 1 = 3.
        dmax = rt::clampToInt(std::floor(rnd() * 5)) + 1;
        dist = 0;
    } else {
        Mob::set_state(s);
    }
    state = s;
    return s;
}

void Beetle::updateState(double dt) {
    if (state == MobState::Stand) {
        if (patrolSleep < 0) set_state(MobState::Patrol);
        return;
    }
    if (state != MobState::Patrol) return;
    int32_t d = sprite->dir;
    // dir packs both steps plus one, the horizontal in the low two bits and the vertical above: 6
    // gives (1, 0) and 1 gives (0, -1).
    double dx = speed * dt * ((d & 3) - 1), dy = speed * dt * ((d >> 2) - 1);
    // Ends a leg and removes the overshoot. Two tiles from 4.5 at 0.12 a step take 17 steps to
    // 6.54, which snaps back to 6.5. A blocked beetle settles in the cell it is in.
    auto centre = [this] {
        sprite->set_x(std::floor(sprite->x) + 0.5);
        sprite->set_y(std::floor(sprite->y) + 0.5);
        set_state(MobState::Stand);
    };
    if (gridAt(sprite->x + dx, sprite->y + dy)) {
        sprite->set_x(sprite->x + dx);
        sprite->set_y(sprite->y + dy);
        dist += std::abs(dx) + std::abs(dy);
        if (dist >= dmax) centre();
    } else {
        centre();
    }
}

void Beetle::update(double dt) { critters::contact(*this, dt); }

// ---------------------------------------------------------------- fish

void Fish::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    collideBounds->set(-0.7, -0.6, 0.7, 0.8);
    hitBounds->set(-0.7, -0.6, 0.7, 0.8);
    mass = 0.5;
    // The fish has to be set going here, since updateState does nothing outside Patrol.
    set_state(MobState::Patrol);
}

void Fish::initC() {
    Mob::initC();
    C.speed = speed = 0.15;
}

MobState Fish::set_state(MobState s) {
    if (s == MobState::Patrol)
        play(rt::String("move"));
    else if (s != MobState::Stand)
        Mob::set_state(s);
    state = s;
    return s;
}

void Fish::updateState(double dt) {
    if (state != MobState::Patrol) return;
    speed = critters::cyclePace(*this);
    updatePos(dt);
    // Looks 1.5 tiles ahead, past the box's 0.7, at the heights of its top and bottom. A lift in
    // front is let pass without turning.
    double d = sprite->dir == 6 ? 1.5 : -1.5, x = sprite->x, y = sprite->y;
    if (onLift(x + d, y + 0.99)) return;
    if (solid(*this, x + d, y - 0.6) || solid(*this, x + d, y + 0.8)) targetRotation += M_PI;
}

void Fish::update(double dt) { critters::contact(*this, dt); }

// ---------------------------------------------------------------- sea urchin

void SeaUrchin::construct(const rt::String& k, double x, double y) {
    cpt = 0;
    Mob::construct(k, x, y);
    collideBounds->set(-0.4, -0.4, 0.4, 0.4);
    hitBounds->set(-0.5, -0.5, 0.5, 0.5);
}

void SeaUrchin::initC() {
    Mob::initC();
    C.speed = speed = 0.1;
}

MobState SeaUrchin::set_state(MobState s) {
    // Standing has no animation to start; the state is merely recorded.
    if (s != MobState::Stand) Mob::set_state(s);
    state = s;
    return s;
}

void SeaUrchin::update(double dt) {
    critters::contact(*this, dt);
    if (isRemoved() || !game || !game->level) return;
    // The touch test above works anywhere, but the bobbing and its phase advance only in an
    // underwater cell.
    if (game->level->getCollideKind(rt::clampToInt(std::floor(sprite->x)), rt::clampToInt(std::floor(sprite->y))) !=
        map::CollideKind::UnderWater)
        return;
    // Swings by 0.05 either way; at 0.05 of phase a step a full swing takes about 126 steps.
    sprite->set_z(std::sin(cpt) * 0.05);
    cpt += 0.05 * dt;
}

}  // namespace ent::p::monsters
