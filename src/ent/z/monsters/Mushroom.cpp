/*
 * Runs two mushrooms whose size, speed and reach depend on the era. Each update, updateState moves
 * them between standing, patrolling and closing in by sight of the hero and random draws, and
 * set_state starts the matching animation. An attack then runs by itself as a chain of event
 * callbacks that check for death or hurt before acting and lead back to Aggro. The second kind
 * adds delayed shots after the shared hurt handling.
 */
#include "ent/z/monsters/Mushroom.h"

#include <cmath>

#include "ent/z/monsters/Spirits.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Mushroom, "ent.z.monsters.Mushroom") {}
QV_REFLECT(ent::z::monsters::Mushroom2, "ent.z.monsters.Mushroom2") {}

namespace mushroom_impl {
namespace {

// Reads a number of W by name, so W must already be built when an attack starts; construct sees to
// that through set_wkind.
double mushWnum(Mob* m, const char* f) { return rt::getField(rt::Value(m->W), rt::String(f)).toFloat(); }

}  // namespace
}  // namespace mushroom_impl

using namespace mushroom_impl;

void Mushroom::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    switch (era()) {
        case RestrictTime::Past: setBoxes(-0.25, -0.5, 0.25, 0, -0.3, -0.6, 0.2, 0); break;
        case RestrictTime::Present:
            setBoxes(-0.3, -0.7, 0.3, -0.1, -0.5, -1.1, 0.5, -0.2);
            sprite->set_shadowY(-4);
            sprite->setShadow(16, 8);
            break;
        default: initBounds(0.8, 0.8, 0.8, 0.8); break;
    }
    set_wkind(WeaponKind::WDefault);
}

// The base runs first so that these values replace its own. The pursuit speed follows from the
// walking speed: 0.007 gives 0.021 in the Past, 0.01 gives 0.03 in the Present.
void Mushroom::initC() {
    Mob::initC();
    switch (era()) {
        case RestrictTime::Past:
            C.speed = 0.007;
            C.aggroDist = 3;
            break;
        case RestrictTime::Present:
            C.speed = 0.01;
            C.aggroDist = 4;
            break;
        default:
            C.speed = 0.02;
            C.aggroDist = 4;
            break;
    }
    C.aggroSpeed = 3 * C.speed;
    speed = C.speed;
}

// Rebuilds W from the era, so reach and push grow from Past (1.4 and 0.1) through Present (1.8 and
// 0.15) to the last era (2.5 and 0.2).
void Mushroom::set_wkind(WeaponKind k) {
    if (k != WeaponKind::WDefault) unsupportedWeapon(k);
    RestrictTime e = era();
    double range = e == RestrictTime::Past ? 1.4 : e == RestrictTime::Present ? 1.8 : 2.5;
    double push = e == RestrictTime::Past ? 0.1 : e == RestrictTime::Present ? 0.15 : 0.2;
    double root = e == RestrictTime::Futur ? 0.25 : 0.1;
    W = weapon(range, 2 * M_PI, 100, push, 0.2, root);
    W->set(rt::String("diag"), rt::Value(true));
    wkind = k;
}

void Mushroom::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    rt::Ref<Mushroom> self(this);
    hurtThen(attacker, w, [self] { self->set_state(MobState::Aggro); });
}

void Mushroom::set_state(const MobState& s) {
    // Asking for the current state again does nothing, so an attack under way is not started
    // twice.
    if (s.same(state)) return;
    switch (s.kind) {
        case MobState::Stand: play(rt::String("stand")); break;
        case MobState::Attack: {
            attackDelay = mushWnum(this, "reload");
            play(rt::String("stand"));
            rt::Ref<Mushroom> self(this);
            double rootTime = mushWnum(this, "rootTime");
            // The state may change during the lateness, so death or hurt is checked again before
            // the sound and animation start.
            event->wait(mushWnum(this, "lateness"), [self, rootTime] {
                if (self->deadOrHurt()) return;
                sound(self.get(), "sfxBank/mobs/default_attack.wav");
                Sprite::PlayOptions o;
                o.loop = false;
                o.onEnd = [self, rootTime] {
                    self->play(rt::String("stand"));
                    // After the puff it stands still for rootTime before it may chase again; a
                    // death or hurt in between keeps its own state.
                    self->event->wait(rootTime, [self] {
                        if (!self->deadOrHurt()) self->set_state(MobState::Aggro);
                    });
                };
                self->play(rt::String("attack"), o);
                // Polled until the animation is more than a fifth through: with 10 frames, the
                // spores wait for the frame to pass 2. Returning true ends the polling, so a hurt
                // before that moment cancels the ring.
                self->event->waitUntil([self](double) {
                    if (self->deadOrHurt()) return true;
                    if (self->sprite->get_currentFrame() <= 0.2 * self->sprite->get_frameCount()) return false;
                    // The ring: eight spores, the first to the right, then every eighth of a turn.
                    rt::Ref<Entity> owner(self);
                    for (int i = 0; i < 8; i++) {
                        double a = i * M_PI / 4;
                        rt::create<projectiles::Spore>(owner, std::nullopt, self->sprite->x + 0.2 * std::cos(a),
                                                       self->sprite->y + 0.2 * std::sin(a), a);
                    }
                    return true;
                });
            });
            break;
        }
        // The base handles the other states whole, hence the return before the assignment below.
        default: Mob::set_state(s); return;
    }
    state = s;
}

void Mushroom::updateState(double dt) {
    switch (state.kind) {
        case MobState::Stand:
            if (canSeeHero(C.aggroDist)) {
                if (chance(0.08)) set_state(MobState::Aggro);
            } else if (chance(0.007)) {
                set_state(MobState::Patrol);
            }
            break;
        case MobState::Patrol:
            updatePos(dt);
            if (canSeeHero(C.aggroDist)) {
                if (chance(0.08)) set_state(MobState::Aggro);
            } else if (patrolTime < 0) {
                set_state(MobState::Stand);
            }
            break;
        // The chase holds on to half as far again as the distance that started it, 6 instead of 4,
        // so a hero at the edge of sight does not make it flicker between states.
        case MobState::Aggro:
            if (canAttack())
                set_state(MobState::Attack);
            else if (canSeeHero(1.5 * C.aggroDist))
                updateAggro(dt);
            else
                set_state(MobState::Stand);
            break;
        // Here it just turns; the way out of Attack lies in the callbacks that set_state queued.
        case MobState::Attack:
            if (game && game->hero) orientTo(game->hero.get());
            break;
        default: break;
    }
}

// The angle to the hero is taken once, at the hurt, and each shot strays from it by up to 72
// degrees either way. The shots leave at 0, 0.06, 0.12, 0.18 and 0.24 s from wherever the mushroom
// then stands, unless it has died or been removed.
void Mushroom2::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value& extra) {
    Mushroom::hurt(attacker, w, extra);
    if (isRemoved() || !game || !game->hero) return;
    double base = getAngTo(game->hero.get());
    rt::Ref<Mushroom2> self(this);
    for (int i = 0; i < 5; i++) {
        double a = base + hxd::Math::srand(2 * M_PI / 5);
        double ox = 0.2 * std::cos(a), oy = 0.2 * std::sin(a);
        event->wait(i * 0.06, [self, a, ox, oy] {
            if (self->isRemoved() || self->state.kind == MobState::Dead) return;
            rt::create<projectiles::Spore2>(rt::Ref<Entity>(self), self->sprite->x + ox, self->sprite->y + oy, a);
        });
    }
}

}  // namespace ent::z::monsters
