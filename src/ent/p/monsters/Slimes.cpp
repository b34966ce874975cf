/*
 * Moves four slimes by probing the level just ahead of them and turning where a wall begins or the
 * ground ends. The green and the lava slime share one jump at the hero, each lending its own wait
 * counter. The green one can also switch between floor and ceiling, and the lava one sheds a tiny
 * slime when a hit costs it life. The tiny slime hops, patrols and hurts itself on touching the
 * hero. The fire slime crawls round whole blocks, led by a table keyed by direction and way.
 */
#include "ent/p/monsters/Slimes.h"

#include <cmath>

#include "cdb/Parser.h"
#include "ent/Damage.h"
#include "ent/p/monsters/MonsterKit.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "map/Level.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::GreenSlime, "ent.p.monsters.GreenSlime") {
    b.field("gravity", &GreenSlime::gravity);
    b.field("sleep", &GreenSlime::sleep);
    b.field("wait", &GreenSlime::wait);
}
QV_REFLECT(ent::p::monsters::LavaSlime, "ent.p.monsters.LavaSlime") { b.field("wait", &LavaSlime::wait); }
QV_REFLECT(ent::p::monsters::TinySlime, "ent.p.monsters.TinySlime") {}
QV_REFLECT(ent::p::monsters::FireSlime, "ent.p.monsters.FireSlime") {
    b.field("way", &FireSlime::way);
    b.field("sleep", &FireSlime::sleep);
}

namespace slimes {
namespace {

double facing(const Entity& e) { return e.sprite->dir == 6 ? 1.0 : -1.0; }

// The jump at the hero shared by the green and the lava slime.
void jumpAttack(Mob& m, double& wait, double dt, bool withSound) {
    // A locked slime also keeps its wait, as the countdown below is skipped.
    if (m.moveLock) return;
    bool ground = m.onGround();
    if (ground && wait < 0) {
        if (withSound) sfx(&m, "sfxBank/mobs/slime_jump.wav");
        if (Entity* h = heroEntity(m)) m.targetRotation = h->sprite->x < m.sprite->x ? M_PI : 0;
        // Negative zAcc is upwards. The direction is chosen at take-off and not corrected in the
        // air.
        m.zAcc = -0.4;
        // Gives 80 to 100 steps between jumps, counted from take-off and so including the flight.
        wait = 90 + srnd(10);
    }
    // Uses the ground test made before the jump, so the sideways motion starts on the next step.
    // At speed 0.04 it covers 0.14 tiles per unit of dt.
    if (!ground) m.move(facing(m) * 3.5 * m.speed * dt, 0);
    wait -= dt;
    m.play(rt::String(m.zAcc == 0 ? "move" : "attack"));
}

}  // namespace
}  // namespace slimes

// ---------------------------------------------------------------- green slime

void GreenSlime::construct(const rt::String& k, double x, double y) {
    gravity = 1;
    sleep = 0;
    wait = 0;
    Mob::construct(k, x, y);
    initBounds(1, 1, 1, 1);
    set_state(MobState::Patrol);
}

void GreenSlime::initC() {
    Mob::initC();
    C.speed = speed = 0.04;
}

MobState GreenSlime::set_state(MobState s) {
    switch (s) {
        case MobState::Patrol:
        case MobState::Aggro: play(rt::String("move")); break;
        // Only starts the switch; the callbacks in set_gravity bring the slime back to Patrol
        // after it lands.
        case MobState::Special: set_gravity(-gravity); break;
        default: Mob::set_state(s); break;
    }
    state = s;
    return s;
}

// The switch comes in two parts. The pull, zAcc and sleep change at once, while the boxes, the
// picture and the position follow after a short wait, when the animation has begun.
void GreenSlime::set_gravity(int32_t g) {
    if (g == gravity) return;
    play(rt::String("gravity"), once(3));
    GreenSlime* self = this;
    event->wait(0.1, [self, g] {
        auto& cb = *self->collideBounds;
        auto& hb = *self->hitBounds;
        // The hit box moves by its full height and the collide box by half a tile less. A hit box
        // from -1 to 0 becomes 0 to 1 for the ceiling. The way back uses the same amounts with the
        // other sign, so the boxes return to where they were.
        double ch = cb.yMax - cb.yMin - 0.5, hh = hb.yMax - hb.yMin;
        double s = g < 0 ? 1.0 : -1.0;  // down for the ceiling, up for the floor
        cb.yMin += s * ch, cb.yMax += s * ch;
        hb.yMin += s * hh, hb.yMax += s * hh;
        self->sprite->set_rotation2D(g < 0 ? M_PI : 0);
        self->sprite->set_y(self->sprite->y - 2 * s);
        // updateZ sets zAcc to 0 when a move is refused, so zero here means the slime has reached
        // the other surface.
        self->event->waitUntil([self](double) {
            if (self->zAcc != 0) return false;
            self->play(rt::String("endgravity"), once(5, [self] { self->set_state(MobState::Patrol); }));
            return true;
        });
    });
    zAcc = 0;
    // Patrol needs sleep below zero to switch again, so at least 60 steps pass between two
    // switches.
    sleep = 60;
    gravity = g;
}

void GreenSlime::updateAggro(double dt) { slimes::jumpAttack(*this, wait, dt, false); }

void GreenSlime::updateState(double dt) {
    Entity* h = heroEntity(*this);
    double x = sprite->x, y = sprite->y, g = gravity;
    double front = x + (sprite->dir == 6 ? 0.6 : -0.6);
    switch (state) {
        case MobState::Patrol:
            // Aggro starts only from the floor and at rest, because the jump relies on onGround
            // and on a pull downwards.
            if (gravity >= 1 && zAcc == 0 && canSeeHero(6)) {
                set_state(MobState::Aggro);
                return;
            }
            updatePos(dt);
            if (solid(*this, front, y - 0.1 * g)) {
                targetRotation += M_PI;
                return;
            }
            if (!solid(*this, front, y + 0.8 * g) && !onLift(front, y + 0.99 * g)) {
                targetRotation += M_PI;
                return;
            }
            // The switch needs solid ground within 12 tiles behind the slime's back.
            if (sleep < 0 && chance(*this, 0.01) && game && game->level &&
                !game->level->hasSight(this, x, y, 0, x, y - 12 * g, 0))
                set_state(MobState::Special);
            break;
        case MobState::Aggro:
            updateAggro(dt);
            // Reads the position afresh because updateAggro may have moved the slime. The zAcc
            // test keeps it in Aggro until it has landed, so a jump isn't broken off in mid-air.
            if (h && zAcc == 0 && (std::abs(h->sprite->x - sprite->x) > 6 || std::abs(h->sprite->y - sprite->y) > 3))
                set_state(MobState::Patrol);
            break;
        default: break;
    }
}

void GreenSlime::updateZ(double dt) {
    double d = std::min(dt, 2.0);
    // The stronger pull during a switch brings the slime across faster: from rest at dt 1, zAcc
    // grows by 0.04 instead of 0.025.
    double a = state == MobState::Special ? 0.04 : 0.025;
    zAcc = std::min(zAcc + d * a, 0.7);
    if (!move(0, d * zAcc * gravity)) zAcc = 0;
}

void GreenSlime::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    heroCollide();
    // Counts down in every state, so the time spent crossing to the other surface is part of the
    // 60.
    sleep -= dt;
}

// ---------------------------------------------------------------- lava slime

void LavaSlime::construct(const rt::String& k, double x, double y) {
    wait = 0;
    Mob::construct(k, x, y);
    collideBounds->set(-0.5, -1, 0.5, 0);
    hitBounds->set(-0.5, -1, 0.5, 0);
    set_state(MobState::Patrol);
}

void LavaSlime::initC() {
    Mob::initC();
    C.speed = speed = 0.04;
}

MobState LavaSlime::set_state(MobState s) {
    if (s == MobState::Patrol || s == MobState::Aggro)
        play(rt::String("move"));
    else
        Mob::set_state(s);
    state = s;
    return s;
}

void LavaSlime::updateAggro(double dt) { slimes::jumpAttack(*this, wait, dt, true); }

void LavaSlime::updateState(double dt) {
    Entity* h = heroEntity(*this);
    // Without a hero in the world the slime doesn't patrol either.
    if (!h) return;
    double x = sprite->x, y = sprite->y;
    double front = x + (sprite->dir == 6 ? 0.6 : -0.6);
    double dx = std::abs(h->sprite->x - x), dy = std::abs(h->sprite->y - y);
    if (state == MobState::Patrol) {
        // It attacks below 5 tiles and gives up beyond 6. The gap keeps a hero at about 5.5 from
        // switching the state back and forth. Height counts only for the start.
        if (dx < 5 && dy < 3) {
            set_state(MobState::Aggro);
            return;
        }
        updatePos(dt);
        if (solid(*this, front, y - 0.1))
            targetRotation += M_PI;
        else if (!solid(*this, front, y + 0.2) && !onLift(front, y + 0.99))
            targetRotation += M_PI;
    } else if (state == MobState::Aggro) {
        updateAggro(dt);
        if (dx > 6) set_state(MobState::Patrol);
    }
}

void LavaSlime::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    rt::Ref<Mob> keep(this);
    // Life and position are read before the hit, which may change both; the tiny slime appears
    // where the blow fell.
    int32_t before = life;
    double x = sprite->x, y = sprite->y;
    Mob::hurt(attacker, weapon, extra);
    // Only a hit it took sheds a tiny slime: an off-screen hazard would shed one every frame.
    if (life != before) Mob::create(rt::String("PTinySlime"), rt::Value(), x, y);
}

void LavaSlime::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    heroCollide();
}

// ---------------------------------------------------------------- tiny slime

void TinySlime::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    collideBounds->set(-0.2, -0.4, 0.2, 0);
    hitBounds->set(-0.25, -0.5, 0.25, 0);
    mass = 0.5;
    set_state(MobState::Start);
}

void TinySlime::initC() {
    Mob::initC();
    C.speed = speed = 0.025;
}

MobState TinySlime::set_state(MobState s) {
    if (s == MobState::Start) {
        // Gives a sideways factor from -7.5 to 7.5; at speed 0.025 that is at most about 0.19
        // tiles per unit of dt.
        double v = srnd(5) * 1.5;
        zAcc = -0.43;
        TinySlime* self = this;
        event->waitUntil([self, v](double dt) {
            // The zAcc test keeps the wait from ending at once while the slime is still on the
            // ground and about to rise. The facing is set at landing, from the sign of the hop,
            // and Patrol takes over.
            if (self->zAcc >= 0 && self->onGround()) {
                self->targetRotation = v < 0 ? M_PI : 0;
                self->set_state(MobState::Patrol);
                return true;
            }
            self->move(v * self->speed * dt, 0);
            return false;
        });
    } else if (s == MobState::Patrol) {
        play(rt::String("move"));
    } else {
        Mob::set_state(s);
    }
    state = s;
    return s;
}

void TinySlime::updateState(double dt) {
    if (state != MobState::Patrol) return;
    updatePos(dt);
    double y = sprite->y, front = sprite->x + (sprite->dir == 6 ? 0.5 : -0.5);
    if (solid(*this, front, y - 0.1) || !solid(*this, front, y + 0.2)) targetRotation += M_PI;
}

void TinySlime::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    // heroCollide reports the touch; without one the step ends here.
    if (!heroCollide()) return;
    // It bursts on its first touch of the hero.
    Entity* h = heroEntity(*this);
    // The damage is placed at the hero, or at the slime itself if the hero has just left the
    // world. The reference held above keeps the slime valid through hurt.
    auto dmg = rt::create<Damage>(1000, h ? h->sprite->x : sprite->x, h ? h->sprite->y : sprite->y);
    hurt(dmg.get(), Entity::defaultWeapon(eraPush()));
}

// ---------------------------------------------------------------- fire slime

namespace fire_slime {
namespace {

// One row of the corner table, chosen by dir and way. The p probe tells whether the surface has
// ended, s moves the slime past the corner, and the q probe with the t step brings it up against
// the new side.
struct Corner {
    int32_t dir, way;
    double px, py;                 // corner probe
    double rot, rot2d;             // after the corner move
    double sx, sy;                 // shift
    double qx, qy;                 // slide probe
    double tx, ty;                 // slide step
};

// Way 1 goes clockwise round a block: right along the top (6), down its right side (9), left along
// the underside (4), up its left side (1). Way -1 runs the other way round. In the first row the
// floor is missing at (-0.1, 0.5), so the slime turns to pi / 2, drops 0.2 and slides left in
// steps of 0.01 until something solid is 0.2 to its left.
const Corner CORNERS[] = {
    {6, 1, -0.1, 0.5, M_PI / 2, M_PI / 2, 0, 0.2, -0.2, 0, -0.01, 0},
    {6, -1, -0.1, -0.8, -M_PI / 2, M_PI / 2, 0, -0.2, -0.2, -0.5, -0.01, 0},
    {4, 1, 0.1, -0.8, -M_PI / 2, -M_PI / 2, 0, -0.2, 0.2, -0.5, 0.01, 0},
    {4, -1, 0.1, 0.5, M_PI / 2, -M_PI / 2, 0, 0.2, 0.2, 0.5, 0.01, 0},
    {9, 1, -0.5, -0.4, M_PI, M_PI, -0.2, 0, 0, -0.4, 0, -0.01},
    {9, -1, 0.5, -0.4, 0, M_PI, 0.2, 0, 0, -0.4, 0, -0.01},
    {1, 1, 0.5, 0.01, 0, 0, 0.2, 0, 0, 0.01, 0, 0.01},
    {1, -1, -0.5, 0.01, M_PI, 0, -0.2, 0, 0, 0.01, 0, 0.01},
};

// Any direction outside the table gives null, and both callers then leave the slime as it is.
const Corner* cornerOf(int32_t dir, int32_t way) {
    for (auto& c : CORNERS)
        if (c.dir == dir && c.way == way) return &c;
    return nullptr;
}

// A slide that never meets ground stops after this many steps (a level without a border).
constexpr int kMaxSlide = 100000;

}  // namespace
}  // namespace fire_slime

// Looks for a surface below, above, right and then left, and the first one found wins. rotation2D
// sets how the picture lies on that surface, while targetRotation sets the crawl direction for way
// 1. The probes read the collide box, so initBounds has to come first.
void FireSlime::construct(const rt::String& k, const rt::Value& placement, double x, double y) {
    sleep = 0;
    way = 1;
    Mob::construct(k, x, y);
    initBounds(0.9, 0.9, 0.9, 0.9);
    mass = 0.5;
    set_state(MobState::Patrol);
    auto& s = *sprite;
    auto& cb = *collideBounds;
    if (solid(*this, s.x, s.y + 0.5)) {
        // Rests the slime just above the next row line: y = 4.3 becomes 4.999.
        s.set_y(std::ceil(s.y) - 0.001);
        s.set_rotation2D(0);
        targetRotation = 0;
    } else if (solid(*this, s.x, s.y + cb.yMin - 1.5)) {
        s.set_rotation2D(M_PI);
        targetRotation = M_PI;
        s.set_y(std::trunc(s.y) - 0.5);
    } else if (solid(*this, s.x + cb.xMax + 1.5, s.y)) {
        s.set_rotation2D(-M_PI / 2);
        targetRotation = -M_PI / 2;
        s.set_x(s.x + cb.xMax + 0.85);
    } else if (solid(*this, s.x + cb.xMin - 1.5, s.y)) {
        s.set_rotation2D(M_PI / 2);
        targetRotation = M_PI / 2;
        s.set_x(s.x + cb.xMin - 0.8);
    } else {
        // Without a surface it only leaves a trace; the slime stays where it was placed.
        rt::trace(rt::Value(rt::String("not found")));
    }
    if (placement.as<rt::Anon>()) {
        if (cdb::member(placement, "d").toString() == rt::String("left")) {
            // Rotation and way are reversed together. On a floor that gives dir 4 with way -1,
            // which updateBounds still reads as a floor; changing one alone would put the boxes on
            // the wrong side.
            targetRotation += M_PI;
            way = -1;
        }
        // A record without a factor keeps the speed.
        rt::Value f = cdb::member(placement, "s");
        // Scales the base speed, then copies it to the current one: with a factor of 2, 0.1
        // becomes 0.2.
        C.speed = C.speed * (f.isNull() ? 1.0 : f.toFloat());
        speed = C.speed;
    }
    // Must come before updateBounds, which picks the side from sprite->dir.
    set_rotation(targetRotation);
    updateBounds();
}

void FireSlime::initC() {
    Mob::initC();
    C.speed = speed = 0.1;
}

bool FireSlime::checkPowerHit(const rt::String& power) { return power != rt::String("Hero"); }

MobState FireSlime::set_state(MobState s) {
    if (s == MobState::Stand || s == MobState::Patrol)
        play(rt::String("move"));
    else
        Mob::set_state(s);
    state = s;
    return s;
}

// Works out the touched side from dir and way, then lays both boxes against it, centred along the
// surface. Right with way 1 and left with way -1 both mean a floor, so the boxes reach up from y =
// 0. The size comes from the current collide box and is the same on all four sides.
void FireSlime::updateBounds() {
    auto& cb = *collideBounds;
    double w = cb.xMax - cb.xMin, h = cb.yMax - cb.yMin;
    double x0, y0, x1, y1;
    bool floor = (sprite->dir == 6 && way == 1) || (sprite->dir == 4 && way == -1);
    bool ceiling = (sprite->dir == 6 && way == -1) || (sprite->dir == 4 && way == 1);
    bool wallLeft = (sprite->dir == 9 && way == 1) || (sprite->dir == 1 && way == -1);
    bool wallRight = (sprite->dir == 9 && way == -1) || (sprite->dir == 1 && way == 1);
    if (floor)
        x0 = -w / 2, y0 = -h, x1 = w / 2, y1 = 0;
    else if (ceiling)
        x0 = -w / 2, y0 = 0, x1 = w / 2, y1 = h;
    else if (wallLeft)
        x0 = 0, y0 = -h / 2, x1 = w, y1 = h / 2;
    else if (wallRight)
        x0 = -w, y0 = -h / 2, x1 = 0, y1 = h / 2;
    else
        return;
    cb.set(x0, y0, x1, y1);
    hitBounds->set(x0, y0, x1, y1);
}

// Writes the position directly, with no solid test on the way. Here 9 is down and 1 is up.
void FireSlime::updatePos(double dt) {
    if (moveLock) return;
    double vx = 0, vy = 0;
    switch (sprite->dir) {
        case 6: vx = speed; break;
        case 4: vx = -speed; break;
        case 9: vy = speed; break;
        case 1: vy = -speed; break;
        default: break;
    }
    sprite->set_x(sprite->x + vx * dt);
    sprite->set_y(sprite->y + vy * dt);
}

void FireSlime::updateState(double dt) {
    // During a turn the current animation isn't "move", so the slime holds still and no second
    // turn is started.
    if (state != MobState::Patrol || sprite->get_currentAnim() != rt::String("move")) return;
    updatePos(dt);
    if (sleep < 0) updateWay();
}

void FireSlime::updateWay() {
    const fire_slime::Corner* c = fire_slime::cornerOf(sprite->dir, way);
    // While the probe still meets solid ground there is no corner to take.
    if (!c || solid(*this, sprite->x + c->px, sprite->y + c->py)) return;
    FireSlime* self = this;
    // The corner move waits for the end of the animation; which animation plays depends on the way
    // round.
    play(rt::String(way == 1 ? "turn" : "turn2"), once(2.5, [self] { self->cornerMove(); }));
}

void FireSlime::cornerMove() {
    // The row is looked up before the rotation changes dir. It lives in a constant table, so the
    // pointer stays good for the rest of the move.
    const fire_slime::Corner* c = fire_slime::cornerOf(sprite->dir, way);
    if (!c) return;
    targetRotation = c->rot;
    set_rotation(c->rot);
    auto& s = *sprite;
    s.set_rotation2D(c->rot2d);
    s.set_x(s.x + c->sx);
    s.set_y(s.y + c->sy);
    // Closes the gap in steps of 0.01 tiles so that the slime ends close to the new side whatever
    // the overshoot at the corner was. The step limit ends the search where nothing solid lies
    // that way.
    for (int i = 0; i < fire_slime::kMaxSlide && !solid(*this, s.x + c->qx, s.y + c->qy); i++) {
        s.set_x(s.x + c->tx);
        s.set_y(s.y + c->ty);
    }
    play(rt::String("move"));
    // Needs the new dir, so it comes after set_rotation.
    updateBounds();
    // Gives the slime about five steps to crawl clear of the corner before updateWay probes again.
    sleep = 5;
}

void FireSlime::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    sleep -= dt;
    heroCollide();
}

}  // namespace ent::p::monsters
