/*
 * Turns the player's input into the hero's moves and carries each move through to its end. Each
 * update records the input, tries a throw, then a special from the recorded sequence, and last
 * lets updateState handle walking, dashes, jumps and plain attacks. set_state hands a move to its
 * enter method, which stores the state and queues guarded callbacks for movement, hits and the
 * return to Stand. Blows arrive through doDamage, which may ignore or block them or pick a hurt or
 * fall state. moveLock keeps new input out during many moves, and entering Stand clears it.
 */
#include "ent/sf/Hero.h"

#include <cmath>

#include "ent/sf/Effects.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "logic/StreetFighter.h"
#include "map/fx/Env.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

QV_REFLECT(ent::sf::Hero, "ent.sf.Hero") {
    b.field("canCatch", &ent::sf::Hero::canCatch);
    b.method("isDead", &ent::sf::Hero::isDead);
}

namespace ent::sf {

using rules::clampArena;

void Hero::construct(double x, double y, double z) {
    Fighter::construct(EntityKind::hero(), x, y, z);
    if (era() == RestrictTime::Futur) {
        initBounds(0.9, 0, 0.9, 0);
        if (collideBounds) collideBounds->yMin += 0.1, collideBounds->yMax += 0.1;
    }
    // dz is the body height that hit tests and body contact use. speed is the unit that walking,
    // drifts and slides are multiples of.
    dz = 1.8;
    speed = speedRef = 0.05;
    K = game ? game->keys : nullptr;
    if (auto* s = sprite3d()) {
        s->set_enableWeapon(false);
        if (s->obj) {
            // The bones are where attacks are tested from. If one stays null, bonePoint falls back
            // to the middle of the body.
            lhand = s->obj->getObjectByName(rt::String("Bip001 L Hand"));
            rhand = s->obj->getObjectByName(rt::String("Bip001 R Hand"));
            lfoot = s->obj->getObjectByName(rt::String("Bip001 L Foot"));
            rfoot = s->obj->getObjectByName(rt::String("Bip001 R Foot"));
        }
    }
}

void Hero::releaseCallbacks() {
    Fighter::releaseCallbacks();
    K = nullptr;
}

void Hero::update(double dt) {
    Fighter::update(dt);
    // K is null without a game and after releaseCallbacks. updateState and its helpers use it
    // unchecked, so this test has to come before them.
    if (isRemoved() || !K) return;
    input.tick(dt);
    checkKeys();
    // A throw goes before a special, so pressing both buttons near the target is not read as the
    // end of a sequence. catching() also runs on frames without a throw, because it re-arms itself
    // when a button is let go.
    if (catching()) {
        set_state(State::Catch);
    } else if (!moveLock && !isLocked() && life >= 1 && target && target->life >= 1 &&
               (state == State::Stand || state == State::Down)) {
        if (auto s = rules::chooseSpecial(input.keys, power)) {
            set_state(*s);
            // The recorded keys are dropped once used, so the same sequence cannot start a second
            // special.
            input.keys.clear();
        }
    }
    updateState(dt);
}

void Hero::checkKeys() {
    input.feed(rules::inputCode(K->down.xAxis, K->down.yAxis, scaleX(), K->down.attack, K->down.confirm));
}

// Holding both buttons gives one throw: canCatch goes false on success and comes back when either
// button is released. The random escape is drawn just when the throw is otherwise allowed, and the
// target then dashes or jumps back with equal chance. An escape leaves canCatch set.
bool Hero::catching() {
    if (!(K->down.confirm && K->down.attack)) {
        canCatch = true;
        return false;
    }
    if (!canCatch || !target) return false;
    rules::CatchView v{sprite->x, target->sprite->x, scaleX(), target->scaleX(), K->down.xAxis,
                       get_isGround(), target->get_isGround(), target->state};
    if (!rules::canThrow(v)) return false;
    if (hxd::Math::random() < rules::escapeChance(phase())) {
        target->set_state(hxd::Math::random() < 0.5 ? State::DashBack : State::JumpBack);
        return false;
    }
    canCatch = false;
    return true;
}

// False while a fireball aimed at the hero is approaching from the front. The ball's x scale is
// read as its direction: a hero at x 2 facing right and a ball at x 5 with scale -1 gives false,
// and once the ball is at x 1 it has passed and no longer counts. Balls with the hero's own facing
// are skipped.
bool Hero::canMove() {
    if (!game) return true;
    auto list = game->entities;
    for (auto& e : list) {
        auto* h = dynamic_cast<Hadoken*>(e.get());
        if (!h || h->target.get() != this) continue;
        double hs = h->sprite->get_scaleX();
        if (hs == scaleX()) continue;
        if ((hs == -1 && sprite->x < h->sprite->x) || (hs == 1 && h->sprite->x < sprite->x)) return false;
    }
    return true;
}

void Hero::updatePos(double dt) {
    double x = K->down.xAxis;
    // Holding back against an approaching fireball raises the guard and keeps the hero in place
    // instead of walking him away.
    if (state == State::Stand && x * scaleX() < 0 && !canMove()) {
        anim(isDown ? "guard02" : "guard01", {}, false);
        return;
    }
    // The stick gives full speed from 0.9 on and less in proportion below: 0.45 moves at half
    // speed, 0.025 a frame at speed 0.05 and dt 1.
    double step = x < 0 ? speed * dt * std::max(-1.0, x / 0.9) : x > 0 ? speed * dt * std::min(1.0, x / 0.9) : 0;
    // bodyStop works on positions and move() on distances, hence the conversion. If the other body
    // cuts the step to 0, the animation below is "stand" and not a run on the spot.
    if (step != 0) step = bodyStop(sprite->x + step) - sprite->x;
    move(step, 0);
    if (state == State::Stand) play(rt::String(step == 0 ? "stand" : step * scaleX() > 0 ? "run" : "run_back"));
}

void Hero::initRound(double x, double y, double z) {
    Fighter::initRound(x, y, z);
    sprite->set_scaleX(1);
    sprite->set_scaleY(1);
    // This must follow the base call, which refills life from the old maxLife. Life depends on the
    // phase: 180 in phase 0, 120 in phase 1, 60 in phase 2.
    maxLife = life = 180 - 60 * phase();
}

bool Hero::isLocked() const {
    return moveLock || (game && game->ui && game->ui->isLocked()) || state == State::Dead;
}

void Hero::setLock(bool lock) {
    if (state != State::Attack && state != State::Dead) play(rt::String("stand"));
    moveLock = lock;
}

// The animation is compared by its first five letters, so variants whose names begin with "stand"
// count too.
bool Hero::isStand() const {
    return state == State::Stand && sprite->get_currentAnim().substr(0, 5) == rt::String("stand");
}

bool Hero::canBeHit() {
    bool god = false;
    if (Game::Props) {
        rt::Value v = Game::Props->get(rt::String("godMode"));
        // A missing property object or a null value leaves god mode off.
        god = !v.isNull() && v.isTrue();
    }
    return Fighter::canBeHit() && !god;
}

// ---- the move state machine

void Hero::updateState(double dt) {
    // The base call may turn the hero toward the target, so scaleX is read after it; the stick's
    // sign is then judged against the new facing. A positive product of stick and scale means
    // forward.
    Fighter::updateState(dt);
    if (isLocked()) return;
    double s = scaleX();
    switch (state) {
    case State::Stand: {
        // Life can reach 0 without Dead being entered, for instance through a blow taken in the
        // air, so Stand checks for it before accepting input.
        if (life < 1) {
            set_state(State::Dead);
            return;
        }
        if (!target || target->life < 1) return;
        // The order of the tests is the priority: punch, kick, dash, jump, crouch, then walking.
        // The lock is set before the attack starts and stays until the move's end clears it.
        if (K->pressed.attack) {
            moveLock = true;
            set_state(State::Punch);
            return;
        }
        if (K->pressed.confirm) {
            moveLock = true;
            set_state(State::Kick);
            return;
        }
        rt::Ref<Hero> self(this);
        // A dash takes two taps. The first sets dashFront for 0.2 s and zeroes the axis, so that
        // the same press cannot count as the second tap; another forward press within that time
        // starts the dash. The backward dash works the same way with its own flag.
        if (K->pressed.xAxis * s > 0) {
            if (dashFront) {
                set_state(State::DashFront);
                return;
            }
            dashFront = true;
            K->pressed.xAxis = 0;
            after(0.2, [self] { self->dashFront = false; });
        }
        if (K->pressed.xAxis * s < 0) {
            if (dashBack) {
                set_state(State::DashBack);
                return;
            }
            dashBack = true;
            K->pressed.xAxis = 0;
            after(0.2, [self] { self->dashBack = false; });
        }
        if (K->down.yAxis < 0) {
            // The jump's kind is relative to facing: when facing left, a stick at -1 gives f = 1
            // and so a front jump.
            double f = K->down.xAxis * s;
            set_state(f > 0 ? State::JumpFront : f < 0 ? State::JumpBack : State::Jump);
        } else if (K->down.yAxis > 0) {
            set_state(State::Down);
        } else {
            updatePos(dt);
        }
        break;
    }
    case State::Jump:
    case State::JumpFront:
    case State::JumpBack:
        // At floor height the hero is still in the take-off animation or has just landed, and an
        // air attack must not start.
        if (life < 1 || sprite->get_z() == oz) return;
        // The speed window covers nearly the whole flight: from a start of 0.32 with dt 1 it opens
        // in the second frame (0.286) and closes just before landing.
        if (zAcc > -0.3 && zAcc < 0.3) {
            if (K->pressed.attack)
                set_state(State::JumpPunch);
            else if (K->pressed.confirm)
                set_state(State::JumpKick);
        }
        break;
    case State::Down:
        if (K->pressed.attack) {
            moveLock = true;
            set_state(State::PunchDown);
        } else if (K->pressed.confirm) {
            moveLock = true;
            set_state(State::KickDown);
        } else if (K->down.yAxis <= 0) {
            set_state(State::Stand);
        }
        break;
    default: break;
    }
}

// States that the hero enters himself are stored by their own branch before the guarded drifts and
// checks are queued, since those would end at once if they still saw the old state. The rest goes
// to the base, which stores the state after its action.
State Hero::set_state(State s) {
    if (s == state) return s;
    rt::Ref<Hero> self(this);
    auto enter = [&] { state = s; };
    switch (s) {
    case State::Down: {
        face("neutral", "neutral");
        // isDown outlasts the crouch: a parry or a hurt that follows reads it to pick the crouched
        // animation. Stand clears it.
        isDown = true;
        // The kneeling transition is played just from a plain stand; after a crouched attack the
        // loop resumes directly.
        if (currentAnim() == rt::String("stand"))
            anim("stand_to_kneel", {}, false, {}, ifStill(State::Down, [self] { self->play(rt::String("kneel_loop")); }));
        else
            play(rt::String("kneel_loop"));
        enter();
        return s;
    }
    case State::Jump:
    case State::JumpFront:
    case State::JumpBack: enterJump(s); return s;
    case State::Punch:
    case State::Kick:
    case State::PunchDown:
    case State::KickDown:
    case State::JumpPunch:
    case State::JumpKick: enterAttack(s); return s;
    case State::DashFront:
    case State::DashBack: {
        bool front = s == State::DashFront;
        sound("sfxBank/sf/dash.wav");
        if (front)
            rt::create<DashFrontFx>(this);
        else {
            rt::create<DashBackFx>(this);
            face("a", "neutral");
        }
        // The end callback also drops the tap flag, so a single tap after the dash is not taken
        // for a second one.
        anim(front ? "dash_front" : "dash_back", {}, false, 2.5, ifStill(s, [self, front] {
                 (front ? self->dashFront : self->dashBack) = false;
                 self->set_state(State::Stand);
             }));
        moveLock = true;
        enter();
        // Starting at 5 times speed 0.05 and losing 10% a frame, a dash covers at most about 2.5
        // units at dt 1.
        drift(front ? 1 : -1, 5, 0.9, 0, [self, s] { return self->state == s; });
        return s;
    }
    case State::Special: enterSpecial(); return s;
    case State::Shoryuken: enterShoryuken(); return s;
    case State::HeliKick: enterHeliKick(); return s;
    case State::Hadoken:
        sound("sfxBank/sf/hadoken.ogg");
        face("o", "neutral");
        return Fighter::set_state(s);
    case State::Parry: enterParry(); return s;
    case State::Hurt: enterHurt(); return s;
    case State::Fall: enterFall(); return s;
    case State::AirFall: enterAirFall(); return s;
    case State::Catch: enterCatch(); return s;
    case State::Catched: enterCatched(); return s;
    default: return Fighter::set_state(s);
    }
}

// A jump is played in parts: wind-up on the floor, rise, flight and landing. The feet leave the
// ground when the first part ends, so a blow during the wind-up prevents the jump.
void Hero::enterJump(State s) {
    rt::Ref<Hero> self(this);
    const char* a1 = s == State::Jump ? "jump01" : s == State::JumpFront ? "jump_front01" : "jump_back01";
    state = s;
    anim(a1, {}, false, {}, ifStill(s, [self, s] {
             self->sound("sfxBank/sf/jumping.wav");
             const char* a2 = s == State::Jump ? "jump02" : s == State::JumpFront ? "jump_front02" : "jump_back02";
             const char* a3 = s == State::Jump ? "jump03" : s == State::JumpFront ? "jump_front03" : "jump_back03";
             self->anim(a2, false, false, {}, self->ifStill(s, [self, a3] { self->anim(a3, false, false); }));
             // The upward speed must be set before landingCheck is queued, because a fighter at
             // floor height without it counts as landed.
             self->zAcc = 0.32;
             self->landingCheck(s, "04");
         }));
}

void Hero::enterAttack(State s) {
    rt::Ref<Hero> self(this);
    bool punch = s == State::Punch || s == State::PunchDown || s == State::JumpPunch;
    sound(punch ? "sfxBank/sf/punch_swing.wav" : "sfxBank/sf/kick_swing.wav");
    const char* hit = punch ? "sfxBank/sf/punch_hit.wav" : "sfxBank/sf/kick_hit.wav";
    bool air = s == State::JumpPunch || s == State::JumpKick;
    if (!air) face("a", "neutral");
    // Stored before hitCheck and the drift are queued; both end when the state is not the
    // attack's.
    state = s;
    switch (s) {
    case State::Punch:
        anim("punch01", false, false, {}, ifStill(s, [self] { self->set_state(State::Stand); }));
        hitCheck(s, rhand, 0, 0, 5, hit);
        break;
    case State::Kick:
        anim("kick03", false, false, {}, ifStill(s, [self] { self->set_state(State::Stand); }));
        hitCheck(s, rfoot, 0, 0, 5, hit);
        break;
    case State::PunchDown:
        // The crouched attacks return to Down and not to Stand, so they have to release moveLock
        // themselves.
        anim("punch02", false, false, {}, ifStill(s, [self] {
                 self->moveLock = false;
                 self->set_state(State::Down);
             }));
        hitCheck(s, rhand, 0.2, 0, 5, hit);
        break;
    // The sweep's gate answers Skip and not End for an airborne target, so one that lands while
    // the leg is still out can be caught.
    case State::KickDown:
        rt::create<KickDownFx>(this);
        drift(1, 6, 0.9, 0, [self] { return self->state == State::KickDown; });
        anim("kick02", false, false, {}, ifStill(s, [self] {
                 self->moveLock = false;
                 self->set_state(State::Down);
             }));
        // The sweep only lands on a grounded target.
        hitCheck(s, lfoot, 0, 0.1, 5, hit, [self] {
            return self->target && self->target->get_isGround() ? int32_t(Gate::Test) : int32_t(Gate::Skip);
        });
        break;
    // No end callback is needed here: the landingCheck queued by the jump is still running, and it
    // plays the attack's ending and returns to Stand.
    case State::JumpPunch:
    case State::JumpKick: {
        anim(punch ? "air_punch01" : "air_kick01", false, false);
        // Turns the target toward the hero when touched, before its doDamage runs, even if the
        // hero came down behind it.
        auto turn = [self] {
            if (self->target) self->target->setScaleX(-self->scaleX());
        };
        hitCheck(s, punch ? rhand : lfoot, 0, 0, 5, hit, nullptr, turn);
        break;
    }
    default: break;
    }
}

void Hero::enterSpecial() {
    rt::Ref<Hero> self(this);
    if (sf) sf->camEntity = this;
    sound("sfxBank/sf/heroUltra_charge.wav");
    if (game && game->env) game->env->goto_(rt::String("Pyramid_ultra"), 0.5);
    // Fifteen short shakes from 0.2 s to 1.6 s grow in strength from 0.01 to 0.122; those left
    // over are dropped if the move is broken off.
    for (int i = 0; i < 15; i++)
        after(0.2 + 0.1 * i, [self, i] {
            if (self->state == State::Special) self->shakeAt(nullptr, 0.1, 0.01 + 0.008 * i);
        });
    auto glow = rt::create<HeroPower>(this);
    face("i", "neutral");
    moveLock = true;
    if (target) target->moveLock = true;
    state = State::Special;
    anim("super_combo", false, false, {}, ifStill(State::Special, [self] { self->set_state(State::Stand); }));
    // The gauge is spent on entry, so an interrupted super is not refunded.
    power = 0;
    // The glow has no fixed lifetime. This watcher removes it as soon as the state is no longer
    // Special, however the move ended.
    everyFrame([self, glow](double) {
        if (self->state == State::Special) return false;
        if (!glow->isRemoved()) glow->remove();
        return true;
    });
    everyFrame([self](double) {
        // The camera is given back and the target unlocked past 55% of the animation, while the
        // blow below comes past 65%. With 100 frames the target can move from frame 55 and has
        // some ten frames to react.
        if (self->state == State::Special && self->currentFrame() <= 0.55 * self->frameCount()) return false;
        if (self->sf) self->sf->camEntity = nullptr;
        if (self->state == State::Special && self->target) self->target->moveLock = false;
        return true;
    });
    everyFrame([self](double) {
        if (self->state != State::Special) return true;
        if (self->currentFrame() <= 0.65 * self->frameCount()) return false;
        self->sound("sfxBank/sf/heroUltra_launch.wav");
        self->face("a", "neutral");
        self->after(0.5, [self] { self->face("neutral", "neutral"); });
        self->shakeAt(nullptr, 0.3, 0.5);
        auto t = self->target;
        // The blow uses no hit test and has no range: it reaches a target on the ground anywhere
        // in front of the hero. The distance divided by the scale is positive in front for either
        // facing.
        if (t && t->get_isGround() && (t->sprite->x - self->sprite->x) / self->scaleX() > 0) t->doDamage(60);
        return true;
    });
}

void Hero::enterShoryuken() {
    rt::Ref<Hero> self(this);
    sound("sfxBank/sf/shoryuken.ogg");
    sound("sfxBank/sf/shoryuken_woosh.wav");
    auto fx = rt::create<Shoryuken>(this);
    face("a", "anger");
    state = State::Shoryuken;
    // A bare callback is used here and not ifStill, because the trail must also be removed when
    // the move was interrupted during the wind-up.
    anim("shoryuken01", {}, false, {}, [self, fx] {
        if (self->state != State::Shoryuken) {
            fx->remove();
            return;
        }
        self->anim("shoryuken02", false, false);
        self->zAcc = 0.32;
        // Queued after zAcc is set, so it waits for the real landing; the recovery plays only if
        // the move is still going on.
        self->everyFrame([self](double) {
            if (!self->get_isGround()) return false;
            if (self->state == State::Shoryuken)
                self->anim("shoryuken03", false, false, {},
                           self->ifStill(State::Shoryuken, [self] { self->set_state(State::Stand); }));
            return true;
        });
    });
    everyFrame([self](double) {
        if (self->state != State::Shoryuken || self->currentAnim() == rt::String("shoryuken03")) return true;
        auto p = self->bonePoint(self->rhand);
        if (!self->target || !self->target->hitTest(std::nullopt, p.x + 0.5 * self->scaleX(), p.z)) return false;
        // One touch queues three blows of 5, at 0, 0.05 and 0.1 s, for at most 15 damage. They do
        // not repeat the hit test, but each is dropped if the hero is no longer rising by then.
        for (double t : {0.0, 0.05, 0.1})
            self->after(t, [self] {
                if (self->zAcc <= 0 || !self->target) return;
                if (self->target->doDamage(5)) {
                    auto q = self->bonePoint(self->rhand);
                    rt::create<HitFx>(q.x + 0.2 * self->scaleX(), q.y, q.z, self->scaleX());
                    self->sound("sfxBank/sf/punch_hit.wav");
                }
            });
        return true;
    });
    auto v = makeCell(3.5);
    everyFrame([self, v](double dt) {
        if (self->state != State::Shoryuken) return true;
        // Both conditions are needed: the forward push can fade while the hero is still in the
        // air. From 3.5 with 8% lost per frame it falls under 0.1 after about 43 frames.
        if (v->value < 0.1 && self->sprite->get_z() == self->oz) return true;
        self->moveX(self->sprite->x + self->speed * self->scaleX() * v->value * dt);
        v->value *= std::pow(0.92, dt);
        return false;
    });
}

void Hero::enterHeliKick() {
    rt::Ref<Hero> self(this);
    after(0.15, [self] { self->sound("sfxBank/sf/tatsu.wav"); });
    auto fx = rt::create<Tatsu>(this);
    face("a", "anger");
    state = State::HeliKick;
    anim("katkatpulutek01", false, false, 1.2);
    // The hovering height is fixed at the start, half a unit above where the kick began, so the
    // rise does not chase a moving goal.
    double top = sprite->get_z() + 0.5;
    auto landed = makeCell(false);
    everyFrame([self, fx, top, landed](double dt) {
        State st = self->state;
        if (st == State::Hurt || st == State::AirFall || st == State::Fall) {
            fx->remove();
            return true;
        }
        if (self->currentFrame() <= 0.9 * self->frameCount() && self->currentAnim() == rt::String("katkatpulutek01")) {
            // For the first 90% of the spin the vertical speed is zeroed each frame and z closes a
            // fifth of the gap to `top` per unit of dt. After that gravity takes over, and the
            // fall starts from rest.
            self->zAcc = 0;
            self->sprite->set_z(self->sprite->get_z() + (top - self->sprite->get_z()) * 0.2 * dt);
        } else if (self->sprite->get_z() == self->oz) {
            if (self->state == State::HeliKick)
                self->anim("katkatpulutek02", {}, false, {},
                           self->ifStill(State::HeliKick, [self] { self->set_state(State::Stand); }));
            return true;
        }
        self->moveX(self->sprite->x + self->speed * self->scaleX() * 1.25 * dt);
        return false;
    });
    // The kick can land several times, but once per contact: a touch disarms it, and it is armed
    // again when the foot is off the target or the target cannot be hit. Hits stop after 80% of
    // the animation, before the descent begins.
    auto armed = makeCell(true);
    everyFrame([self, armed](double) {
        if (self->state != State::HeliKick || self->currentFrame() > 0.8 * self->frameCount()) return true;
        auto p = self->bonePoint(self->lfoot);
        if (!self->target || !self->target->hitTest(std::nullopt, p.x, p.z)) {
            armed->value = true;
            return false;
        }
        if (armed->value) {
            armed->value = false;
            if (self->target->doDamage(5)) {
                rt::create<HitFx>(p.x, p.y, p.z, self->scaleX());
                self->sound("sfxBank/sf/kick_hit.wav");
            }
        }
        return false;
    });
}

// ---- blows taken and throws

bool Hero::doDamage(int32_t d, std::optional<bool> fireball) {
    // The fireball flag is kept in isHadoken because Parry and Hurt read it later to choose how
    // far the hero is pushed.
    bool fb = fireball.value_or(false);
    isHadoken = fb;
    if (rules::heroIgnores(fb, state)) return false;
    double mult = game && game->logic ? game->logic->getDamages() : 1.0;
    // Scaled damage is rounded up: 5 at a multiplier of 1.1 is 5.5 and costs 6 life.
    int32_t taken = rt::clampToInt(std::ceil(d * mult));
    State dealer = target ? target->state : State::Stand;
    // Blocking is judged before life is touched, from the held stick, the facing, the attacker's
    // state and the current animation. A blocked blow costs no life and fills no gauge, and
    // returning false tells the attacker it was not accepted.
    if (K && rules::heroBlocks(K->down.xAxis, scaleX(), dealer, currentAnim().utf8())) {
        set_state(State::Parry);
        return false;
    }
    Fighter::doDamage(taken);
    // The reaction is chosen after the damage, so it depends on the life that is left.
    if (auto r = rules::heroReaction(fb, get_isGround(), life, dealer)) set_state(*r);
    return true;
}

// In the air just the lock is set; the death animation is left to the code that handles the
// landing.
void Hero::die() {
    moveLock = true;
    if (get_isGround()) {
        rt::Ref<Hero> self(this);
        anim("death01", {}, false, {}, [self] { self->anim("death02", {}, false); });
    }
}

void Hero::enterParry() {
    rt::Ref<Hero> self(this);
    face("a", "anger");
    moveLock = true;
    state = State::Parry;
    anim(isDown ? "guard02" : "guard01", {}, false, {}, ifStill(State::Parry, [self] { self->set_state(State::Stand); }));
    // The flash appears half a unit in front of the hero, mirrored against his facing, and lower
    // when he is crouching.
    rt::create<BlockFx>(sprite->x + 0.5 * scaleX(), sprite->y, sprite->get_z() + (isDown ? 0.8 : 1.0), -scaleX());
    sound("sfxBank/sf/block.wav");
    State dealer = target ? target->state : State::Stand;
    // The push back depends on what was blocked. At speed 0.05 a factor of -1 moves him about a
    // third of a unit, -3 about 1 and -6 about 2.
    slide(isHadoken ? -3 : dealer == State::Crusher ? -6 : dealer == State::KickDown ? -5 : -1);
    everyFrame([self](double) {
        if (self->state != State::Parry) return true;
        // Halfway through, the guard pose is held for 0.1 s by stopping the animation, which
        // lengthens the block.
        if (self->currentFrame() <= self->frameCount() / 2) return false;
        self->sprite->set_currentSpeed(0);
        self->after(0.1, [self] { self->sprite->set_currentSpeed(1); });
        return true;
    });
}

// hitable stays false until Stand, so a hurt hero cannot be hit again before he recovers. He is
// turned to the target first, because the negative slide and the air drift push him away from
// whatever he faces.
void Hero::enterHurt() {
    rt::Ref<Hero> self(this);
    face("i", "hurt");
    gravity = true;
    hitable = false;
    faceTarget();
    moveLock = true;
    State dealer = target ? target->state : State::Stand;
    double push = isHadoken ? -3 : dealer == State::Hadoken ? -4 : -2;
    state = State::Hurt;
    auto toStand = ifStill(State::Hurt, [self] { self->set_state(State::Stand); });
    if (isDown) {
        anim("hurt02", {}, false, {}, toStand);
        slide(push);
    } else if (!get_isGround()) {
        // A hit in the air throws him up again: at dt 1 a speed of 0.2 adds about 1.08 units of
        // height before he falls.
        zAcc = 0.2;
        anim("air_death01", false, false);
        if (life > 0)
            after(0.1, [self] {
                if (self->state == State::Hurt && self->currentAnim() == rt::String("air_death01"))
                    self->anim("air_hurt01", {}, false);
            });
        auto v = makeCell(2.0);
        everyFrame([self, v, toStand](double dt) {
            if (self->state != State::Hurt) return true;
            if (!self->get_isGround()) {
                self->moveX(self->sprite->x - self->speed * self->scaleX() * v->value * dt);
                v->value *= std::pow(0.95, dt);
                return false;
            }
            // The outcome is settled on landing: a living hero recovers to Stand, a dead one gives
            // the target the victory, as Dead is not entered in the air.
            if (self->life >= 1) {
                self->anim("air_hurt02", {}, false, {}, toStand);
            } else {
                self->anim("air_death02", {}, false);
                if (self->target) self->target->victory();
            }
            return true;
        });
    } else {
        anim("hurt01", {}, false, {}, toStand);
        slide(push);
    }
}

void Hero::enterFall() {
    rt::Ref<Hero> self(this);
    face("o", "neutral");
    moveLock = true;
    hitable = false;
    state = State::Fall;
    if (life < 1)
        anim("death01", {}, false, {}, [self] { self->anim("death02", {}, false); });
    else
        anim("fall", false, false);
    after(0.5, [self] {
        // Getting up needs the hero alive and still in Fall; a dead one stays on the ground.
        if (self->state != State::Fall || self->life <= 0) return;
        self->anim("standup", {}, false, {}, [self] {
            self->hitable = true;
            if (self->state == State::Fall) self->set_state(State::Stand);
        });
        self->after(0.2, [self] { self->sound("sfxBank/sf/getup.wav"); });
    });
}

void Hero::enterAirFall() {
    // Gravity may be off from an earlier grab, and without it he would never land.
    gravity = true;
    face("o", "neutral");
    hitable = false;
    state = State::AirFall;
    anim("air_death01", {}, false, 0.7);
    // The upward speed has to be set before airFallLanding, whose first check would otherwise find
    // him on the ground.
    zAcc = 0.2;
    airFallLanding(2.5, true);
}

void Hero::enterCatch() {
    rt::Ref<Hero> self(this);
    moveLock = true;
    face("a", "anger");
    state = State::Catch;
    anim("catch", {}, false, {}, ifStill(State::Catch, [self] { self->set_state(State::Stand); }));
    // The hero's own state and facing are settled first, because the thrown fighter reads them on
    // entry.
    if (target) target->set_state(State::Catched);
    everyFrame([self](double) {
        if (self->state != State::Catch) return true;
        // The life is taken halfway through the animation, and not at all if the throw was broken
        // off earlier. As doDamage is bypassed, a death has to be noticed by the thrown fighter's
        // own state, as enterCatched does.
        if (self->currentFrame() <= self->frameCount() / 2) return false;
        // The throw takes its 10 life directly: no multiplier, no power, no reaction.
        if (self->target) self->target->life = std::max(0, self->target->life - 10);
        return true;
    });
}

void Hero::enterCatched() {
    rt::Ref<Hero> self(this);
    if (target) setScaleX(-target->scaleX());
    moveLock = true;
    face("o", "hurt");
    gravity = false;
    // The goal is 1.2 units in front of the thrower, since the hero now faces the opposite way: a
    // thrower at x 3 facing right gives 3 + 1.2 = 4.2. He closes a quarter of the remaining gap
    // per frame and snaps onto the goal within 0.01.
    double goal = (target ? target->sprite->x : sprite->x) - 1.2 * scaleX();
    state = State::Catched;
    everyFrame([self, goal](double dt) {
        if (std::abs(goal - self->sprite->x) < 0.01) {
            self->sprite->set_x(goal);
            return true;
        }
        self->sprite->set_x(self->sprite->x + (goal - self->sprite->x) * 0.25 * dt);
        return false;
    });
    anim("catched", false, false, {}, [self] {
        // This move switched gravity off, so it must be restored even if another state has taken
        // over.
        if (self->state != State::Catched) {
            self->gravity = true;
            return;
        }
        // h is the sideways speed and w the vertical one. With dt 1, h starts at 8 and takes about
        // 64 frames to fade below 0.01, while w needs about 18 to bring him down 1.5 units, so he
        // hits the ground well before he gets up.
        auto h = makeCell(8.0), w = makeCell(0.0);
        self->zAcc = 0;
        self->everyFrame([self, h, w](double dt) {
            // This landing happens once, as the "fall" animation it starts makes the test fail
            // afterwards. z is put back from 1.5 below the floor to the floor, and gravity is on
            // again.
            if (self->sprite->get_z() <= self->oz - 1.5 && self->currentAnim() != rt::String("fall")) {
                self->gravity = true;
                self->sprite->set_z(self->oz);
                self->sound("sfxBank/sf/hitground.wav");
                self->shakeAt(nullptr, 0.2, 0.2);
                if (self->state != State::Catched) return true;
                self->anim("fall", false, false);
                self->sprite->set_currentFrame(10);
                self->sprite->set_x(clampArena(self->sprite->x - 0.5 * self->scaleX()));
            }
            // When the sideways slide has faded, the throw is over: a living hero stands up, and
            // one without life gives the thrower the victory.
            if (std::abs(h->value) < 0.01) {
                if (self->state == State::Catched) {
                    if (self->life > 0) {
                        self->face("neutral", "neutral");
                        self->anim("standup", false, false, {},
                                   self->ifStill(State::Catched, [self] { self->set_state(State::Stand); }));
                        self->after(0.2, [self] { self->sound("sfxBank/sf/getup.wav"); });
                    } else if (self->target) {
                        self->target->victory();
                    }
                } else {
                    self->gravity = true;
                }
                return true;
            }
            // Only the arena limits this slide; the other fighter's body does not stop it.
            self->sprite->set_x(clampArena(self->sprite->x - self->speed * self->scaleX() * h->value * dt));
            h->value *= std::pow(0.9, dt);
            if (self->currentAnim() == rt::String("catched")) {
                // While the thrown pose lasts, w alone moves him down. Keeping zAcc at 0 means no
                // old speed is left when gravity returns.
                self->zAcc = 0;
                self->sprite->set_z(std::max(self->oz - 1.5, self->sprite->get_z() + w->value * dt));
                w->value -= 0.01 * dt;
            }
            return false;
        });
    });
}

Hero::Hero() = default;
Hero::~Hero() = default;

}  // namespace ent::sf
