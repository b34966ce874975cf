/*
 * Runs three state machines on top of Mob: set_state does the entry work of a state, such as
 * drawing a target or starting an animation, and updateState advances the current one by dt. A
 * dormant monster watches the hero's distance, plays a rising animation, and a callback at its end
 * leads to Patrol. The zombie and the ectoplasm share stepTowards, which takes the mover as a
 * function pointer. Callbacks hold a counted reference to their monster, since they run after the
 * call that made them has returned.
 */
#include "ent/z/monsters/Undead.h"

#include <cmath>

#include "ent/HeroApi.h"
#include "ent/z/monsters/Spirits.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "hxd/Direction.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Skeleton, "ent.z.monsters.Skeleton") {
    b.field("awake", &Skeleton::awake);
    b.field("wasAwake", &Skeleton::wasAwake);
    b.field("sleepTime", &Skeleton::sleepTime);
}
QV_REFLECT(ent::z::monsters::Zombie, "ent.z.monsters.Zombie") {
    b.field("wait", &Zombie::wait);
    b.field("attackDist", &Zombie::attackDist);
    b.field("lastDirChange", &Zombie::lastDirChange);
    b.method("wakeup", &Zombie::wakeup);
}
QV_REFLECT(ent::z::monsters::Ectoplasm, "ent.z.monsters.Ectoplasm") {
    b.field("attackDist", &Ectoplasm::attackDist);
    b.field("nb", &Ectoplasm::nb);
}

namespace undead_impl {
namespace {

// Without a level each point has height 0, so the skeleton's same-ground test then passes
// everywhere.
double groundAt(Mob* m, double x, double y) {
    Game* g = m->game;
    return g && g->level ? g->level->getHeight(x, y, m->sprite->get_z()) : 0.0;
}

Entity* heroOf(Mob* m) { return m->game && m->game->hero ? m->game->hero.get() : nullptr; }

// Dormant zombies and ectoplasms do not react to the hero's approach while this holds.
bool heroLocked(Mob* m) { return m->game && m->game->heroApi && m->game->heroApi->isLocked(); }

// Does nothing on a sprite that is not a Sprite3d.
void setModel(Mob* m, int32_t id) {
    if (auto* s3 = dynamic_cast<Sprite3d*>(m->sprite.get())) s3->setModelId(id);
}

// The movers handed to stepTowards: the plain Mob step, and the zombie's, which also turns it to
// face its way.
bool baseMove(Mob* m, double dx, double dy) { return m->Mob::move(dx, dy); }
bool zombieMove(Mob* m, double dx, double dy) { return static_cast<Zombie*>(m)->moveBy(dx, dy); }

double systemClock() { return hxd::Timer::clock(); }

}  // namespace
}  // namespace undead_impl

using namespace undead_impl;

bool stepTowards(Mob* m, double px, double py, double s, double dt, bool (*moveFn)(Mob*, double, double)) {
    double vx = px - m->sprite->x, vy = py - m->sprite->y;
    double len = std::hypot(vx, vy);
    if (len == 0) return true;  // on the point already: no step, nothing blocked
    // Scales the vector to a step of length s * dt: with s = 0.012, dt = 1 and the point 4 away, k
    // is 0.003 and the step 0.012 long.
    double k = s * dt / len;
    if (m->game)
        for (auto& f : m->game->fighters) {
            // Of two touching fighters the one with the higher fid gives way, so a pair does not
            // shove each other at once.
            if (f.get() == m || f->fid >= m->fid || f->isRemoved()) continue;
            if (!f->hit(m)) continue;
            // The halving adds up: after two contacts the step towards the point is a quarter of
            // its full length.
            k /= 2;
            // The shove goes through Mob::move and not moveFn, so being pushed does not change a
            // zombie's facing. Its result is ignored; just the step towards the point decides what
            // is returned.
            m->Mob::move(k * (m->sprite->x - f->sprite->x), k * (m->sprite->y - f->sprite->y));
        }
    return moveFn(m, k * vx, k * vy);
}

// ---- the skeleton

void Skeleton::construct(const rt::String& k, double x, double y) {
    sleepTime = 0;
    Mob::construct(k, x, y);
    set_state(MobState::Sleep);
    // Jumps to the end of the "death" animation that entering Sleep has just started, so the
    // skeleton lies in pieces from the outset instead of collapsing in view.
    sprite->set_currentFrame(sprite->get_frameCount());
    C.speed *= 0.2;
    rotationSpeed = 0.03;
    rotationVar *= 10;
    initBounds(0.5, 0.5, 0.5, 0.5, true);
}

bool Skeleton::canBeHit() { return state.kind != MobState::Sleep; }

bool Skeleton::woundedBy(Entity* a) {
    if (!a) return false;
    return (a->isKind(EntityKind::EPowerDamage) && a->kind.name == rt::String("Vadid")) ||
           (a->isKind(EntityKind::EMob) && a->kind.name == rt::String("ZBreaker"));
}

// An ordinary blow sends the skeleton back to Sleep, which zeroes sleepTime and so restarts the
// wait before it can rise. Real wounds go to Mob::hurt.
void Skeleton::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value& extra) {
    if (woundedBy(attacker)) return Mob::hurt(attacker, w, extra);
    life = life == 30 ? 31 : 30;  // changes, never dies of it
    set_state(MobState::Sleep);
    sound(this, "sfxBank/mobs/skel_crumble.wav");
}

void Skeleton::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Patrol: {
            Entity* h = heroOf(this);
            double b = h ? getDistTo(h) : 0, c = 3;
            double g0 = groundAt(this, sprite->x, sprite->y);
            for (int tries = 0;; tries++) {
                double bearing;
                // Within 10 of the hero the draw always heads for the hero; at distance 20 it does
                // so about half the time. Each such try raises b, so repeated failures make random
                // bearings likelier.
                if (h && b * hxd::Math::random() < 10) {
                    bearing = getAngTo(h);
                    b += 0.5;
                } else {
                    bearing = hxd::Math::random() * 2 * M_PI;
                }
                // The first draw lies 3 to 12 away. Each failure shrinks c by 1%, so after 100
                // failures the range is about 1.1 to 4.4, where a clear point is easier to find.
                double d = c + 3 * c * hxd::Math::random();
                targetX = sprite->x + d * std::cos(bearing);
                targetY = sprite->y + d * std::sin(bearing);
                // Bounded: a skeleton boxed in keeps the last point drawn (and walks into the wall).
                if (tries >= TARGET_TRIES) break;
                // An exact comparison: a target on higher or lower ground is refused, however
                // small the difference.
                bool sameGround = groundAt(this, targetX, targetY) == g0;
                bool seen = !game || !game->level ||
                            game->level->hasSight(this, sprite->x, sprite->y, sprite->get_z(), targetX, targetY,
                                                  sprite->get_z());
                if (sameGround && seen) break;
                c *= 0.99;
            }
            break;
        }
        case MobState::Sleep: {
            sleepTime = 0;
            // Cancels any turn still pending, so the heap of bones does not rotate.
            targetRotation = get_rotation();
            setModel(this, 1);
            Sprite::PlayOptions o;
            o.loop = false;
            play(rt::String("death"), o);
            break;
        }
        default: return Mob::set_state(s);
    }
    state = s;
}

void Skeleton::updateState(double dt) {
    switch (state.kind) {
        case MobState::Sleep: {
            // dt counts sixtieths of a second. The time also runs while the hero is far away, so a
            // skeleton that has lain for over 2 seconds rises as soon as the hero comes within 4.
            sleepTime += dt / 60;
            Entity* h = heroOf(this);
            // The distance matters for the first waking only; once wasAwake is set, the skeleton
            // rises again wherever the hero is.
            if (!wasAwake && (!h || getDistTo(h) >= 4)) return;
            // It also stays down while the hero stands higher than it does.
            if (awake || (h && h->sprite->get_z() > sprite->get_z()) || sleepTime <= 2) return;
            // The state remains Sleep through the whole rise, so awake is what stops later updates
            // from starting it again. For the same reason canBeHit() refuses blows until Patrol
            // begins.
            awake = wasAwake = true;
            sound(this, "sfxBank/mobs/default_death.wav");
            rt::Ref<Skeleton> self(this);
            Sprite::PlayOptions o;
            o.loop = false;
            o.onEnd = [self] {
                setModel(self.get(), 0);
                self->play(rt::String("stand"));
                self->event->wait(0.25, [self] {
                    Sprite::PlayOptions m;
                    m.speed = 1.2;
                    self->play(rt::String("move"), m);
                    self->awake = false;
                    self->set_state(MobState::Patrol);
                });
            };
            play(rt::String("revive"), o);
            break;
        }
        case MobState::Stand: set_state(MobState::Patrol); break;
        case MobState::Patrol: {
            double a = get_rotation();
            // The step follows the current heading, not the straight line to the target. Only
            // targetRotation is aimed at the target below, so the path bends as the heading
            // changes.
            bool moved = move(C.speed * dt * std::cos(a), C.speed * dt * std::sin(a));
            if (!moved || getDistTo(nullptr, targetX, targetY) < 1) {
                // Written to the field directly, which skips the entry work of Stand; entering
                // Patrol again then draws a new target.
                state = MobState(MobState::Stand);
                set_state(MobState::Patrol);
            }
            targetRotation = getAngTo(nullptr, targetX, targetY);
            break;
        }
        default: break;
    }
}

// ---- the zombie

double (*Zombie::clock)() = &systemClock;

void Zombie::construct(const rt::String& k, double x, double y) {
    lastDirChange = 0;
    attackDist = 3;
    wait = 0;
    Mob::construct(k, x, y);
    set_state(MobState::Stand);
    mass = 100;
    initBounds(0.5, 0.5, 0.6, 0.9);
    set_state(MobState::Start);
    // Neither updateState nor wakeup() acts on Sleep, so a zombie in a zone stays buried until its
    // state is set from outside this class. The range of 10 counts once that state is Start.
    if (inZone(game, x, y)) {
        set_state(MobState::Sleep);
        attackDist = 10;
    }
}

void Zombie::die() {
    // Tested before Mob::die(), so that a death already played is not counted again.
    if (!diedPlayed && game && game->state) game->state->unlockAch(rt::String("doubletap"), 1, 40);
    Mob::die();
}

bool Zombie::canBeHit() {
    return state.kind != MobState::Start && state.kind != MobState::Sleep && Mob::canBeHit();
}

void Zombie::set_state(const MobState& s) {
    Mob::set_state(s);
    switch (s.kind) {
        case MobState::Start:
        case MobState::Sleep: {
            Sprite::PlayOptions o;
            // Speed 0 holds "bury" on its frame. wakeup() recognises a buried zombie by this
            // animation name and speed, so the two places must change together.
            o.speed = 0;
            play(rt::String("bury"), o);
            sprite->under();
            break;
        }
        // In seconds: updateState takes off dt / 60, so the pause lasts about six units of dt.
        case MobState::Stand: wait = 0.1; break;
        case MobState::Patrol: sprite->add(); break;
        case MobState::Flee: {
            double t = hxd::Math::random() * 2 * M_PI, u = hxd::Math::random();
            // The point lies 1.5 to 2.5 away, beyond the distance of 1 at which updateState calls
            // the flight over.
            targetX = sprite->x + (1.5 + u) * std::cos(t);
            targetY = sprite->y + (1.5 + u) * std::sin(t);
            break;
        }
        default: break;
    }
}

// Moves first, then decides on the facing, at most one turn per half second unless the new
// direction is more than a quarter turn off. Facing right, a step down within that time keeps the
// old facing, while a step left turns the zombie at once. A blocked move leaves the facing alone.
bool Zombie::moveBy(double dx, double dy) {
    if (!Mob::move(dx, dy)) return false;
    int32_t d = hxd::Direction::from(dx, dy);
    double t = clock();
    int32_t cur = sprite->dir;
    // The 1e-9 in the test below lets an exact quarter turn count as within the limit despite
    // rounding.
    double between = std::abs(Fighter::wrapAngle(angleOfDir(d) - angleOfDir(cur)));
    if (t - lastDirChange <= 0.5 && between <= M_PI / 2 + 1e-9) return true;
    if (d != cur) {
        set_rotation(std::atan2(dy, dx));
        targetRotation = std::atan2(dy, dx);
        lastDirChange = t;
    }
    return true;
}

void Zombie::wakeup() {
    // Still buried and still: "bury" held on its frame. A sprite without the climb's frames shows it
    // as a still label, which must not read as buried (each call would queue its neighbours again).
    if (state.kind != MobState::Start || sprite->get_currentSpeed() != 0 || sprite->get_currentAnim() != rt::String("bury"))
        return;
    sound(this, "sfxBank/mobs/zombie_wakeup.ogg");
    rt::Ref<Zombie> self(this);
    Sprite::PlayOptions o;
    o.speed = 1.5;
    o.loop = false;
    o.onEnd = [self] { self->set_state(MobState::Patrol); };
    // The state stays Start until "out" ends, and updateState may call wakeup() on each update
    // until then; the changed animation makes the guard above turn those calls away.
    play(rt::String("out"), o);
    if (!game) return;
    // The waking spreads: each zombie of the same kind within 5 follows after 0.5 to 2.5 seconds
    // and wakes its own neighbours in turn, whatever the hero's distance. It dies out because
    // zombies already up fail the guard.
    for (auto& f : game->fighters) {
        if (f->kind.tag != EntityKind::EMob || f->kind.name != kind.name || f->isRemoved()) continue;
        if (getDistTo(f.get()) >= 5) continue;
        // Holds the neighbour through the wait; it may be removed from the game meanwhile, hence
        // the second isRemoved() test.
        rt::Ref<FighterBase> other = f;
        event->wait(0.5 + 2 * hxd::Math::random(), [other] {
            if (auto* z = dynamic_cast<Zombie*>(other.get()); z && !z->isRemoved()) z->wakeup();
        });
    }
}

void Zombie::updateState(double dt) {
    Entity* h = heroOf(this);
    switch (state.kind) {
        case MobState::Start:
            if (!heroLocked(this) && h && getDistTo(h) < attackDist) wakeup();
            break;
        case MobState::Stand:
            wait -= dt / 60;
            if (wait < 0) set_state(MobState::Patrol);
            break;
        case MobState::Patrol: {
            if (!h) break;
            // The aim is redrawn at each update, up to 1 off the hero on either axis, which makes
            // the walk waver.
            double px = h->sprite->x + hxd::Math::srand(1), py = h->sprite->y + hxd::Math::srand(1);
            if (!stepTowards(this, px, py, 0.012, dt, &zombieMove)) set_state(MobState::Flee);
            break;
        }
        case MobState::Flee: {
            bool moved = stepTowards(this, targetX, targetY, 0.012, dt, &zombieMove);
            if (!moved || getDistTo(nullptr, targetX, targetY) < 1) set_state(MobState::Patrol);
            break;
        }
        default: break;
    }
}

// ---- the ectoplasm

void Ectoplasm::construct(const rt::String& k, double x, double y) {
    nb = 0;
    attackDist = 4;
    Mob::construct(k, x, y);
    set_state(MobState::Sleep);
    checkFullMove = true;
    initBounds(0.6, 0.6, 0.6, 0.6);
    // Shifts the hit box up by 0.1 without changing its size.
    hitBounds->yMin -= 0.1;
    hitBounds->yMax -= 0.1;
}

bool Ectoplasm::canBeHit() { return state.kind != MobState::Sleep && Mob::canBeHit(); }

void Ectoplasm::set_state(const MobState& s) {
    // Keeps the "hurt" animation from being cut short by a return to Stand, since its end is what
    // puts the ectoplasm to sleep.
    if (state.kind == MobState::Hurt && s.kind == MobState::Stand) return;
    Mob::set_state(s);
    rt::Ref<Ectoplasm> self(this);
    switch (s.kind) {
        case MobState::Start: {
            // Counts the wakings, so that the sound plays at the first one only.
            nb++;
            if (nb == 1) sound(this, "sfxBank/mobs/ectoplasm.ogg");
            sprite->add();
            Sprite::PlayOptions o;
            o.speed = 1.5;
            o.loop = false;
            o.onEnd = [self] { self->set_state(MobState::Patrol); };
            play(rt::String("wakeup"), o);
            break;
        }
        case MobState::Patrol: {
            Entity* h = heroOf(this);
            // Aims once, on entry, up to 36 degrees beside the hero and up to 1 short of or past
            // him: at distance 4 the target lies 3 to 5 away. The hero's later moves count only
            // when Patrol is entered again.
            double th = (h ? getAngTo(h) : get_rotation()) + hxd::Math::srand(M_PI / 5);
            double r = (h ? getDistTo(h) : 0) + hxd::Math::srand(1);
            targetX = sprite->x + r * std::cos(th);
            targetY = sprite->y + r * std::sin(th);
            set_rotation(th);
            targetRotation = th;
            break;
        }
        case MobState::Hurt: {
            Sprite::PlayOptions o;
            o.speed = 3;
            o.loop = false;
            o.onEnd = [self] { self->set_state(MobState::Sleep); };
            play(rt::String("hurt"), o);
            break;
        }
        case MobState::Sleep:
            play(rt::String("sleep"));
            sprite->under();
            break;
        default: break;
    }
}

void Ectoplasm::updateState(double dt) {
    Entity* h = heroOf(this);
    switch (state.kind) {
        case MobState::Stand:
            if (chance(0.1)) set_state(MobState::Patrol);
            break;
        case MobState::Sleep:
            if (!heroLocked(this) && h && getDistTo(h) < attackDist) set_state(MobState::Start);
            break;
        case MobState::Patrol: {
            bool moved = stepTowards(this, targetX, targetY, 0.02, dt, &baseMove);
            if (!moved || getDistTo(nullptr, targetX, targetY) < 1) {
                // As with the skeleton, the field is set directly, so Patrol is entered anew and
                // takes its aim from where the hero now stands.
                state = MobState(MobState::Stand);
                set_state(MobState::Patrol);
            }
            break;
        }
        default: break;
    }
}

}  // namespace ent::z::monsters
