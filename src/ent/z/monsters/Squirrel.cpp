/*
 * Runs the squirrel and the butterfly as state machines: set_state sets the speed, timers and
 * animation on entry, and updateState picks the next state. A squirrel's attack is carried by
 * chained event callbacks, in a 2D and a 3D form, that compare the state with Attack before they
 * throw; it ends in Flee, which turns the animal round and passes straight into the Run dash. The
 * state must therefore be stored before an attack begins. The butterfly keeps its own heading and
 * height, and its landing must bring the height to exactly 0 before it can take off again.
 */
#include "ent/z/monsters/Squirrel.h"

#include <cmath>
#include <memory>

#include "ent/HeroApi.h"
#include "ent/fx/Puff.h"
#include "ent/z/monsters/Spirits.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Squirrel, "ent.z.monsters.Squirrel") { b.field("ninja", &Squirrel::ninja); }
QV_REFLECT(ent::z::monsters::Squirrel2, "ent.z.monsters.Squirrel2") {}
QV_REFLECT(ent::z::monsters::Butterfly, "ent.z.monsters.Butterfly") {
    b.field("cpt", &Butterfly::cpt);
    b.field("dz", &Butterfly::dz);
    b.field("ang", &Butterfly::ang);
    b.field("colorAnim", &Butterfly::colorAnim);
}

namespace squirrel_impl {
namespace {

double sqWnum(Mob* m, const char* f) { return rt::getField(rt::Value(m->W), rt::String(f)).toFloat(); }

// Passing loop = false explicitly matters for the chains below: each stage starts from the end of
// the one before, which a looping animation would not reach.
Sprite::PlayOptions once(rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = std::move(onEnd);
    return o;
}

// A missing game or hero interface counts as dead, so a throw in progress is dropped instead of
// reaching for a hero that is not there.
bool heroDead(Game* g) { return !g || !g->heroApi || g->heroApi->isDead(); }

}  // namespace
}  // namespace squirrel_impl

using namespace squirrel_impl;

// ---- Squirrel

void Squirrel::construct(const rt::String& k, const rt::Value& value, double x, double y) {
    ninja = false;
    // Any value that is not null asks for a ninja, even false or 0. The era is tested before
    // Mob::construct so that a refusal happens ahead of all other setup.
    if (!value.isNull() && era() != RestrictTime::Past) unsupportedWeapon(WeaponKind::WWeapon2);
    Mob::construct(k, x, y);
    set_wkind(WeaponKind::WWeapon1);
    if (!value.isNull()) {
        ninja = true;
        // The value picks the skin by its text: 2 gives "Squirrel2".
        sprite->setSkin(rt::String("Squirrel") + value.toString());
        // Replaces the nut weapon set just above, so W and wkind both describe the shuriken from
        // here on.
        set_wkind(WeaponKind::WWeapon2);
        rt::create<ent::fx::Puff>(std::nullopt, std::nullopt, std::nullopt, x, y - 0.5, sprite->get_z());
        sound(this, "sfxBank/puff.wav");
    }
    if (era() == RestrictTime::Present) sprite->set_shadowY(-3);
    if (ninja) sprite->setScale(0.75);
}

void Squirrel::set_wkind(WeaponKind k) {
    RestrictTime e = era();
    // W and wkind have to change together, as the attack reads its timings from W and chooses the
    // projectile by wkind. An unsupported kind throws before wkind is written.
    if (k == WeaponKind::WWeapon1) {
        if (e == RestrictTime::Past)
            W = weapon(4, 0, 180, 0.2, 0, 0.1);
        else if (e == RestrictTime::Present)
            W = weapon(5, 0, 180, 0.25, 0, 0.1);
        else
            W = weapon(6, 0, 120, 0.3, 0, 0.1);
    } else if (k == WeaponKind::WWeapon2 && e == RestrictTime::Past) {
        W = weapon(8, 0, 180, 0.2, 0, 0.1);
    } else {
        unsupportedWeapon(k);
    }
    wkind = k;
}

void Squirrel::initC() {
    Mob::initC();
    switch (era()) {
        case RestrictTime::Past:
            C.speed = 0.025;
            C.aggroDist = 4;
            break;
        case RestrictTime::Present:
            C.speed = 0.032;
            C.aggroDist = 4;
            break;
        default:
            C.speed = 0.037;
            C.aggroDist = 8;
            C.patrolTime = 40;
            break;
    }
    // This is the base speed. The states derive theirs from C.speed each time, so their factors do
    // not pile up.
    C.aggroSpeed = C.speed;
    speed = C.speed;
}

void Squirrel::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    // Notes what the caller left open before Mob gets to fill in its own defaults. A value given
    // by the caller wins, while one supplied by Mob is replaced below.
    bool noSpeed = !o.speed, noLoop = !o.loop;
    Mob::setAnimOptions(name, o);
    if (noSpeed && name == rt::String("run") && era() != RestrictTime::Futur) o.speed = 1.5;
    if (noLoop && name == rt::String("spotted") && era() == RestrictTime::Futur) o.loop = false;
}

void Squirrel::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    rt::Ref<Squirrel> self(this);
    hurtThen(attacker, w,
             [self] { self->set_state(self->attackDelay < 0 ? MobState::Attack : MobState::Flee); });
}

void Squirrel::update(double dt) {
    Mob::update(dt);
    if (isRemoved()) return;
    // The bounds are set anew on every step because in the present era they depend on the facing:
    // long and low when turned sideways (4 or 6), narrower and taller otherwise.
    switch (era()) {
        case RestrictTime::Past: initBounds(0.6, 0.5, 0.6, 0.6); break;
        case RestrictTime::Futur: initBounds(0.8, 0.8, 0.8, 0.8); break;
        default:
            if (sprite->dir == 4 || sprite->dir == 6)
                initBounds(0.6, 0.6, 1.2, 0.6);
            else
                initBounds(0.6, 0.6, 0.7, 0.9);
            break;
    }
}

int Squirrel::quarterOf(double angle) {
    // Rounds to the nearest quarter. An angle of -0.1 gives about -0.06, then 3.94 after adding 4,
    // rounds to 4 and wraps to 0, right; -M_PI / 2 gives 3, up. Only one turn is added, so the
    // angle must not lie below minus a full turn.
    double q = angle / (M_PI / 2);
    if (q < 0) q += 4;
    return rt::clampToInt(std::floor(q + 0.5)) % 4;
}

void Squirrel::set_state(const MobState& s) {
    Entity* hero = game && game->hero ? game->hero.get() : nullptr;
    switch (s.kind) {
        case MobState::Stand: play(rt::String("stand")); break;
        case MobState::Patrol:
            speed = C.speed;
            Mob::set_state(s);
            if (is3D) {
                // Applied after Mob::set_state, which might otherwise choose the speed and
                // animation itself. Mob also stores the state, hence the return.
                speed *= 3.5;
                play(rt::String("run"));
            }
            return;
        case MobState::Attack: {
            if (hero) orientTo(hero);
            // The reload starts with the attack and not with the throw, so an interrupted attack
            // costs the delay as well.
            attackDelay = sqWnum(this, "reload");
            play(rt::String("stand"));
            // The angle is fixed here and used for the throw much later, so a hero who moves
            // during the wind-up can dodge. Without a hero it is 0, to the right.
            double angle = hero ? getAngTo(hero) : 0;
            // Stored before the attack starts, since its callbacks stop as soon as they see a
            // state other than Attack.
            state = s;
            if (is3D)
                attack3D(angle);
            else
                attack2D(angle);
            return;
        }
        case MobState::Flee:
            speed = C.speed * 0.1;
            if (hero) orientTo(hero);
            if (is3D) {
                targetRotation += M_PI;
            } else {
                int d = sprite->dir;
                // In 2D the escape runs along an axis: the facing becomes an angle and half a turn
                // is added. With the hero to the right, dir is 6, a is 0 and the target is M_PI,
                // to the left.
                double a = d == 1 ? 3 * M_PI / 2 : d == 4 ? M_PI : d == 6 ? 0 : M_PI / 2;
                targetRotation = a + M_PI;
            }
            break;
        case MobState::Run:
            speed = C.speed * 3.5;
            play(rt::String("run"));
            // Three dashes in ten last twice as long as the others, which makes the landing spot
            // hard to foresee.
            patrolTime = chance(0.3) ? 30 : 15;
            patrolSleep = 60;
            break;
        default: Mob::set_state(s); return;
    }
    state = s;
}

void Squirrel::attack2D(double angle) {
    sound(this, "sfxBank/mobs/squirrel_jump.wav");
    rt::Ref<Squirrel> self(this);
    auto phase = std::make_shared<double>(0);
    double rootTime = sqWnum(this, "rootTime");
    event->waitUntil([self, phase, angle, rootTime](double dt) {
        if (self->state.kind != MobState::Attack) {
            // The hop may be cut short in mid-air, so the height has to be put back here too.
            self->sprite->set_z(0);
            return true;
        }
        // The absolute sine over a full period makes two hops of height 0.4. At dt = 1 the phase
        // passes 2 * M_PI on the 16th step.
        self->sprite->set_z(0.4 * std::abs(std::sin(*phase)));
        *phase += 0.4 * dt;
        if (*phase < 2 * M_PI) return false;
        self->sprite->set_z(0);
        self->play(rt::String("attack"), once([self, rootTime] {
                       self->play(rt::String("stand"));
                       self->event->wait(rootTime, [self] {
                           // Someone may have hit or killed the squirrel during the wait; Flee
                           // must not overwrite those states.
                           if (self->state.kind != MobState::Dead && self->state.kind != MobState::Hurt)
                               self->set_state(MobState::Flee);
                       });
                   }));
        // The projectile leaves partway through the throw animation: past 60 percent of the frames
        // in the past era, 50 percent in the others.
        double frac = era() == RestrictTime::Past ? 0.6 : 0.5;
        self->event->waitUntil([self, angle, frac](double) {
            if (heroDead(self->game) || self->state.kind != MobState::Attack) return true;
            if (self->sprite->get_currentFrame() <= frac * self->sprite->get_frameCount()) return false;
            // Snaps the aim to one of four directions, so a hero standing at an angle of 0.5 is
            // thrown at straight to the right.
            double a = quarterOf(angle) * M_PI / 2;
            sound(self.get(), "sfxBank/mobs/default_attack.wav");
            rt::Ref<Entity> owner(self);
            if (self->wkind == WeaponKind::WWeapon2)
                rt::create<projectiles::Shuriken>(owner, self->sprite->x, self->sprite->y, a);
            else if (self->wkind == WeaponKind::WWeapon1)
                rt::create<projectiles::Nut>(owner, self->sprite->x, self->sprite->y, a);
            return true;
        });
        return true;
    });
}

void Squirrel::attack3D(double angle) {
    rt::Ref<Squirrel> self(this);
    double rootTime = sqWnum(this, "rootTime");
    // Tested again at each stage, because a hit can change the state between any two callbacks.
    auto still = [self] { return self->state.kind == MobState::Attack; };
    auto strike = [self, still, angle, rootTime] {
        if (!still()) return;
        sound(self.get(), "sfxBank/mobs/default_attack.wav");
        self->play(rt::String("attack"), once([self, still, rootTime] {
                       if (!still()) return;
                       self->play(rt::String("stand"));
                       self->event->wait(rootTime, [self] {
                           if (self->state.kind != MobState::Dead && self->state.kind != MobState::Hurt)
                               self->set_state(MobState::Flee);
                       });
                   }));
        self->event->waitUntil([self, still, angle](double) {
            if (heroDead(self->game) || !still()) return true;
            if (self->sprite->get_currentFrame() <= 0.4 * self->sprite->get_frameCount()) return false;
            // Here the nut flies along the exact angle, without the quarter-turn snapping of the
            // 2D form.
            rt::create<projectiles::Nut>(rt::Ref<Entity>(self), self->sprite->x, self->sprite->y, angle);
            return true;
        });
    };
    // The warning is played twice, followed by a short pause in "stand", before strike begins;
    // this is the hero's time to react.
    play(rt::String("spotted"), once([self, still, strike] {
             if (!still()) return;
             self->play(rt::String("spotted"), once([self, still, strike] {
                            if (!still()) return;
                            self->play(rt::String("stand"));
                            self->event->wait(0.1, strike);
                        }));
         }));
}

void Squirrel::updateState(double dt) {
    Entity* hero = game && game->hero ? game->hero.get() : nullptr;
    switch (state.kind) {
        case MobState::Stand:
            if (attackDelay < 0 && canSeeHero(C.aggroDist)) {
                if (chance(0.08)) set_state(MobState::Attack);
                // A squirrel that is ready and sees the hero waits here for its roll, about 12
                // steps on average, and neither dashes nor patrols meanwhile.
                return;
            }
            if (ninja) {
                if (!chance(0.1) || !hero) return;
                double d = getDistTo(hero), a = getAngTo(hero);
                // A ninja keeps its distance: nearer than 2 it dashes away, beyond 4 it closes in,
                // both up to 1 radian off the line, and in between it goes sideways. With the hero
                // at distance 3 and angle 0, it heads for M_PI / 2 or -M_PI / 2.
                if (d < 2)
                    a += M_PI + hxd::Math::srand(1);
                else if (d > 4)
                    a += hxd::Math::srand(1);
                else
                    a += hxd::Math::random() < 0.5 ? M_PI / 2 : -M_PI / 2;
                targetRotation = a;
                set_state(MobState::Run);
            } else if (patrolSleep < 0) {
                set_state(MobState::Patrol);
            }
            break;
        case MobState::Patrol:
            updatePos(dt);
            if (patrolTime < 0) set_state(MobState::Stand);
            break;
        // Flee lasts only until the next update; the direction it set is the one the dash follows.
        case MobState::Flee: set_state(MobState::Run); break;
        case MobState::Run: {
            double before = targetRotation;
            updatePos(dt);
            // updatePos may change targetRotation itself. The dash then ends early, as it would
            // otherwise go on in a direction that was not chosen for it.
            if (patrolTime < 0 || targetRotation != before) {
                if (hero) orientTo(hero);
                // Stand does not set this timer, so the rest after a dash has to be given here.
                patrolSleep = 100;
                set_state(MobState::Stand);
            }
            break;
        }
        default: break;
    }
}

// ---- Butterfly

void Butterfly::construct(const rt::String& k, double x, double y) {
    colorAnim = rt::String();
    dz = 0;
    ang = 0;
    Mob::construct(k, x, y);
    setBoxes(-0.1, -0.4, 0.1, -0.2, -0.1, -0.4, 0.1, -0.2);
    mass = 0.1;
    static const char* colors[] = {"yellow", "blue", "red"};
    // The colour is also the name of the animation. The remainder keeps the index within the table
    // even if the product were to reach 3.
    colorAnim = rt::String(colors[int(3 * hxd::Math::random()) % 3]);
    play(colorAnim);
    sprite->setShadow(3, 3);
}

void Butterfly::initC() {
    Mob::initC();
    RestrictTime e = era();
    C.speed = e == RestrictTime::Past ? 0.01 : e == RestrictTime::Present ? 0.013 : 0.015;
    speed = C.speed;
}

void Butterfly::updatePos(double dt) {
    if (moveLock) return;
    // A step that move refuses picks a new random heading, so the butterfly does not keep pushing
    // in a blocked direction.
    if (!move(speed * std::cos(ang) * dt, speed * std::sin(ang) * dt)) ang = hxd::Math::random() * 2 * M_PI;
    // Random turns stop once patrolTime is down to 60, so the end of a flight is straight unless
    // something blocks it.
    if (patrolTime > 60 && chance(0.01)) ang = hxd::Math::random() * 2 * M_PI;
}

void Butterfly::set_state(const MobState& s) {
    rt::Ref<Butterfly> self(this);
    switch (s.kind) {
        case MobState::Stand:
            event->waitUntil([self](double dt) {
                // updateState does not move a standing butterfly, so the glide forward while it
                // sinks comes from here. From a height of 0.5 the descent takes about 25 steps.
                self->updatePos(dt);
                self->dz -= 0.02 * dt;
                if (self->dz >= 0) return false;
                // Must be exactly 0, because updateState compares dz with 0 to tell whether the
                // butterfly has landed.
                self->dz = 0;
                self->sprite->set_currentSpeed(0.6);
                return true;
            });
            break;
        case MobState::Patrol:
            ang = hxd::Math::random() * 2 * M_PI;
            sprite->set_currentSpeed(1.5);
            dz = 0;
            event->waitUntil([self](double dt) {
                // Stops before the step that would pass 0.5, so the height stays at or just under
                // that limit.
                if (self->dz + 0.02 * dt > 0.5) return true;
                self->dz += 0.02 * dt;
                return false;
            });
            patrolSleep = 60;
            // Gives 60 to 240, well beyond the roughly 25 steps that the climb needs at dt = 1.
            patrolTime = (3 * hxd::Math::random() + 1) * 60;
            break;
        default: Mob::set_state(s); return;
    }
    state = s;
}

void Butterfly::updateState(double dt) {
    switch (state.kind) {
        case MobState::Patrol:
            // A flutter of 0.1 is laid over the climb height without changing dz, so the landing
            // starts from the plain height.
            sprite->set_z(dz + 0.1 * std::sin(cpt));
            cpt += 0.1 * dt;
            updatePos(dt);
            if (patrolTime < 0) set_state(MobState::Stand);
            break;
        case MobState::Stand:
            sprite->set_z(dz);
            // Only a butterfly that has fully landed takes off again.
            if (dz != 0) break;
            // Either the hero within 1 or a rare roll starts a flight; at one roll per step that
            // is about once in 1000 steps.
            if (canSeeHero(1) || chance(0.001)) set_state(MobState::Patrol);
            break;
        default: break;
    }
}

}  // namespace ent::z::monsters
