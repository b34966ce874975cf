// The platform hero's state machine: the entry actions of `set_state` and the per-frame rules of
// `updateState`.
#include <algorithm>
#include <cmath>

#include "ent/fx/JumpDust.h"
#include "ent/p/Hero.h"
#include "ent/p/projectiles/SlashHero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "h2d/Anim.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"

namespace ent::p {

namespace hero_states {
namespace {

bool isLevel(const Hero& h, const char* id) { return h.levelId() == rt::String(id); }

}  // namespace
}  // namespace hero_states

void Hero::landSound() { sound("sfxBank/fight/landing_hero.wav"); }

// The press is used up here so that it is not read a second time by the Jump rules, which in
// BigThing take a press as the order to fly.
void Hero::jump() {
    if (K) K->pressed.confirm = false;
    set_state(HeroState::Jump);
}

// The one way into a new state. Dead is final, and asking for the current state again does
// nothing, so entry actions are not repeated.
void Hero::set_state(const HeroState& s) {
    if (state.kind == HeroState::Dead || s == state) return;
    if (s.kind == HeroState::Dead) {
        // Dead must be stored before die() runs, because die() starts the death sequence only when
        // it finds the hero already dead.
        state = s;
        die();
        return;
    }
    // Entry actions run while the old state is still stored, and the new one is written
    // afterwards. The attack cases store it themselves because attack() needs it earlier.
    enterState(s);
    state = s;
}

void Hero::enterState(const HeroState& s) {
    using hero_states::isLevel;
    Hero* self = this;
    double x = sprite->x, y = sprite->y;
    auto& cb = *collideBounds;
    switch (s.kind) {
        case HeroState::Stand:
            bumped = false;
            hasGravity = true;
            wasOnGround = true;
            updateDir(lastLR);
            // In 3D a landing first plays "jumpC" through and only then switches to "stand"; in 2D
            // the walking or standing animation starts at once.
            if (is3D && sprite->get_currentAnim() == rt::String("jumpB")) {
                Sprite::PlayOptions o;
                o.onEnd = [self] { self->play(rt::String("stand")); };
                play(rt::String("jumpC"), o);
            } else {
                play(rt::String(moving ? "move" : "stand"));
            }
            break;
        case HeroState::Attack:
            // A hero who has just reached a ladder's top in this frame is aligned to it before
            // attacking, or he would sink past it.
            if (canClimb() && !isLadder(oldx, oldy)) snap();
            // Stored before attack() so that the work it starts already sees the attack state and
            // does not take it for interrupted.
            state = s;
            attack();
            return;
        case HeroState::AttackLadder:
            // Climbing leaves the hero facing up, so he is turned to the side the stick points to
            // before the slash starts, or else to the last side he faced.
            if (K && K->down.xAxis > 0) {
                lastLR = 6;
                targetRotation = 0;
            } else if (K && K->down.xAxis < 0) {
                lastLR = 4;
                targetRotation = M_PI;
            }
            updateDir(lastLR);
            state = s;
            attack(true);
            return;
        case HeroState::Fall:
            hasGravity = true;
            updateDir(lastLR);
            if (flying) {
                // Flight uses a wider box that reaches below the origin; the walking box has to be
                // back before the hero meets the ground.
                cb.set(-0.5, -2, 0.5, 0);
                Sprite::PlayOptions o;
                o.loop = false;
                o.onEnd = [self] {
                    // The flying flag stays set until the landing animation ends, unless the Fall
                    // rules find ground first and clear it.
                    self->flying = false;
                    self->play(rt::String("jumpC"));
                };
                play(rt::String("toGround"), o);
            } else {
                play(rt::String("jumpC"));
            }
            break;
        case HeroState::Jump: {
            updateDir(lastLR);
            // Reopens the 10 units of time in which holding the button adds lift in updateState().
            jumpTime = 0;
            RestrictTime e = era();
            // Negative speeds go up. The Futur jump starts at only -0.03 and so gets most of its
            // height from the held button, while the Past one starts at -0.2, or -0.35 in
            // PFinalBoss.
            if (e == RestrictTime::Futur) zAcc = -0.03;
            else if (e == RestrictTime::Present) zAcc = isLevel(*this, "CapitalRunner") ? -0.2 : -0.14;
            else zAcc = isLevel(*this, "PFinalBoss") ? -0.35 : -0.2;
            play(rt::String("jumpB"));
            sound("sfxBank/fight/jump.wav");
            break;
        }
        case HeroState::Climb: {
            targetRotation = 1.5 * M_PI;
            if (!is3D) set_rotation(targetRotation);
            Sprite::PlayOptions o;
            o.speed = 1.5;
            play(rt::String("climbUp"), o);
            // Away from a full grid the hero is moved onto the ladder's column, probed just below
            // the feet first and then just above. At x 5.6 he goes to 6 if the ladder is in the
            // cell to the right, otherwise to 5.
            if (!(isGrid(x, y, true) && isGrid(x, y + cb.yMin + 0.8, true))) {
                if (canClimb(0.1))
                    sprite->set_x(isLadder(x + 1, y + 0.1) ? std::trunc(x) + 1 : std::trunc(x));
                else if (canClimb(-0.1))
                    sprite->set_x(isLadder(x + 1, y - 0.1) ? std::trunc(x) + 1 : std::trunc(x));
            }
            // The button that grabbed the grid might let go of it at once, so for 0.25 the Climb
            // rules ignore it.
            if (isGrid(sprite->x, sprite->y)) {
                climbLock = true;
                event->wait(0.25, [self] { self->climbLock = false; }, false);
            }
            break;
        }
        case HeroState::Hurt: {
            updateDir(lastLR);
            // The waiter below has to release this on every path on which the hero lives on, or he
            // would stay locked.
            hitLock = true;
            moving = false;
            play(rt::String("hurt"));
            double a = s.attacker ? getAngTo(s.attacker.get()) : 0;
            double p = 0;
            if (s.weapon) {
                rt::Value v = s.weapon->get(rt::String("pushback"));
                if (!v.isNull()) p = v.toFloat();
            }
            // Spikes push straight up with half the strength, and since the cosine of that angle
            // is practically 0 there is no sideways part. Other hits push directly away from the
            // attacker.
            if (isPike(x, y)) {
                a = -M_PI / 2;
                p *= 0.5;
            } else {
                a += M_PI;
            }
            // A hero in the air who is pushed roughly downwards, with a between 0.3 and 0.7 pi,
            // gets no upward kick; on the ground he gets one for any direction, though not on a
            // ladder.
            if (p != 0 && !isLadder(x, y) && (get_onGround() || a < 0.3 * M_PI || a > 0.7 * M_PI)) {
                // In 3D the kick depends on the current speed: from rest it is -0.15, a rise is
                // halved, so -0.2 becomes -0.1, and a fall is left as it is. In 2D it is fixed.
                if (is3D)
                    zAcc = zAcc == 0 ? -0.15 : zAcc < 0 ? zAcc * 0.5 : zAcc;
                else
                    zAcc = -0.24;
            }
            // The push lives in a cell because the waiter weakens it from frame to frame after
            // this call has returned.
            auto push = makeCell(p);
            event->waitUntil([self, a, push](double dt) {
                if (self->state.kind == HeroState::Dead) return true;
                // In a long fall the lock is released before landing, so the hero can be steered
                // again.
                if (self->zAcc > 0.2) self->hitLock = false;
                if (self->state.kind == HeroState::Hurt) {
                    // The hurt phase ends when he is no longer rising and stands on ground or a
                    // lift. Under water it also ends once the push has faded below 0.1, as he may
                    // not touch ground there.
                    if ((self->zAcc >= 0 && (self->get_onGround() || self->onLift)) ||
                        (push->value < 0.1 && self->underwater)) {
                        self->hitLock = false;
                        self->set_state(self->life > 0 ? HeroState::Stand : HeroState::Dead);
                        return true;
                    }
                    // A blocked step ends the push for good, so the hero does not keep pressing
                    // against a wall.
                    if (!self->knockBackStep(push->value * std::cos(a) * dt, 0)) push->value = 0;
                    if (self->is3D) self->updatePos(dt, true);
                    push->value *= std::pow(0.9, dt);
                    return false;
                }
                // Another state took over before landing. The lock is still released, and a hero
                // without life dies here instead.
                self->hitLock = false;
                if (self->life < 1) self->set_state(HeroState::Dead);
                return true;
            });
            break;
        }
        case HeroState::Fly: {
            flying = true;
            lastLR = 6;
            Sprite::PlayOptions o;
            o.loop = false;
            o.speed = 1.5;
            o.onEnd = [self] {
                // The take-off animation can end after the hero has left flight; the wing and
                // screw must not appear then.
                if (self->state.kind != HeroState::Fly) return;
                Sprite::PlayOptions w;
                w.speed = 1.5;
                self->play(rt::String("wing"), w);
                auto loader = hxd::Res::get_loader();
                // The screw is created once and kept, so later flights use the same one.
                if (!self->screw && loader && loader->exists(rt::String("present/objects/screw.png")) && self->game &&
                    self->game->level) {
                    auto img = loader->loadCache<hxd::res::Image>(rt::String("present/objects/screw.png"));
                    auto t = img->toTile();
                    auto frames = t->split(4);
                    for (auto& f : frames) f->dx -= 16, f->dy -= 24;
                    self->screw = rt::create<h2d::Anim>(frames);
                    self->game->level->root2d->add(self->screw, Const::LAYER_HERO);
                }
            };
            play(rt::String("toWing"), o);
            // The flying box is wider and reaches 0.8 below the origin. Fall and die() both put
            // the walking box back.
            cb.set(-0.8, -2, 0.8, 0.8);
            // As the box now reaches lower, it may overlap the ground at take-off; this lifts the
            // hero by 0.1 per unit of dt while a lower corner or the centre is in something solid.
            event->waitUntil([self](double dt) {
                if (!self->flying || self->state.kind != HeroState::Fly) return true;
                auto& b = *self->collideBounds;
                double x = self->sprite->x, y = self->sprite->y + b.yMax;
                if (self->lcollide(x + b.xMin, y) || self->lcollide(x + b.xMax, y) || self->lcollide(x, y))
                    self->sprite->set_y(self->sprite->y - 0.1 * dt);
                return false;
            });
            auto phase = makeCell(0);  // 0 waiting for the top, 1 braking, 2 hovering
            auto f = makeCell(0.8);
            // Random starting phases keep the hover from following the same path on each flight.
            auto u = makeCell(hxd::Math::random() * 6.28), v = makeCell(hxd::Math::random() * 6.28);
            event->waitUntil([self, phase, f, u, v](double dt) {
                if (self->state.kind != HeroState::Fly) return true;
                if (phase->value == 0) {
                    if (self->zAcc < 0) return false;
                    self->zAcc = 0;
                    phase->value = 1;
                    return false;
                }
                if (phase->value == 1) {
                    // The factor shrinks from 0.8 by 0.05 per unit of dt, so braking gets stronger
                    // until it beats gravity. It is held at 0 because a negative base with a
                    // fractional dt would give NaN.
                    self->zAcc *= std::pow(std::max(0.0, f->value), dt);
                    f->value -= 0.05 * dt;
                    if (std::abs(self->zAcc) < 0.01) {
                        // Gravity goes off only when the vertical speed is almost gone; switched
                        // off earlier, the remaining speed would carry on into the hover.
                        self->hasGravity = false;
                        phase->value = 2;
                    }
                    return false;
                }
                if (!self->flying) return true;
                // The sway goes through move(), so walls still stop it while collision is on.
                self->move(std::sin(u->value) * 0.006, std::sin(v->value) * 0.009);
                u->value += 0.08 * dt;
                v->value += 0.05 * dt;
                return false;
            });
            break;
        }
        default: break;
    }
}

// Runs the rules of the current state for one frame. A rule that changes the state usually
// returns, and the code after the others tests the state again, because x, y and the chosen branch
// no longer fit the new one.
void Hero::updateState(double dt) {
    using hero_states::isLevel;
    // The keys are fetched on first use. Until there are some, input is read from a shared idle
    // object, so the rules below need no null checks.
    if (!K) K = game ? game->keys : nullptr;
    static Keys::Actions none;
    Keys::Actions& down = K ? K->down : none;
    Keys::Actions& pressed = K ? K->pressed : none;
    double x = sprite->x, y = sprite->y;
    auto& cb = *collideBounds;
    Hero* self = this;
    auto grabGrid = [&] {
        // A new press grabs the grid even under climbLock, while the automatic grab needs a
        // falling hero and no lock. That keeps someone who has just let go from catching it again
        // straight away.
        bool want = pressed.confirm || ((moving || down.confirm) && zAcc > 0 && !climbLock);
        if (want && isGrid(sprite->x, sprite->y, true) && isGrid(sprite->x, sprite->y + cb.yMin + 0.8, true)) {
            pressed.confirm = false;
            set_state(HeroState::Climb);
            return true;
        }
        return false;
    };
    auto swimStroke = [&] {
        auto k = game->level->getCollideKind(rt::truncToInt(sprite->x), rt::truncToInt(sprite->y - 2), true);
        // A new stroke needs a sinking hero, a held button and water two cells above the feet, so
        // it does not start near the surface.
        if (underwater && zAcc > 0.1 && down.confirm && k == map::CollideKind::UnderWater) {
            set_state(HeroState::Jump);
            return true;
        }
        return false;
    };
    auto land = [&] {
        landSound();
        set_state(HeroState::Stand);
    };
    switch (state.kind) {
        case HeroState::Stand: {
            if (isLocked()) return;
            if (down.yAxis < 0.7 || !get_onGround()) holdDown = 0;
            if (pressed.confirm) {
                if (auto a = getAction()) {
                    // If the action accepts, the press is used up and the frame ends, so the same
                    // button does not also make the hero jump. The two callbacks let the action
                    // lock him for as long as it runs.
                    if (a->action([self] { self->setLock(true); }, [self] { self->setLock(false); })) {
                        pressed.confirm = false;
                        return;
                    }
                }
            }
            bool skipAnim = false;
            if (canAttack()) {
                set_state(HeroState::Attack);
            } else {
                if (pressed.confirm && canJump() && hasJumpAbility()) {
                    jump();
                    return;
                }
                // Dropping through a platform takes down held for more than 5 units: with dt 1 it
                // happens on the sixth frame. Until then the animation is left alone.
                if (down.yAxis > 0.7 && get_onGround() && canJumpDown(x, y + 0.1)) {
                    holdDown += dt;
                    if (holdDown > 5) {
                        set_state(HeroState::Fall);
                        return;
                    }
                    skipAnim = true;
                }
                if (!skipAnim) {
                    if (moving)
                        play(rt::String("move"));
                    else if (sprite->get_currentAnim() != rt::String("stand"))
                        play(rt::String("stand"));
                }
            }
            // Both sides of the box are probed, inset by ladderDelta, at the current and the
            // previous position. Only a ladder reached in this frame stops the fall and aligns the
            // hero.
            bool ladderNow = isLadder(x + cb.xMin + ladderDelta, y) || isLadder(x + cb.xMax - ladderDelta, y);
            bool ladderOld = isLadder(oldx + cb.xMin + ladderDelta, oldy) || isLadder(oldx + cb.xMax - ladderDelta, oldy);
            if (ladderNow && !ladderOld) {
                zAcc = 0;
                snap();
            } else if (get_onGround() || onLift) {
                wasOnGround = true;
            } else if (zAcc > 0.15) {
                // A hero who has walked off an edge stays in Stand until his speed passes 0.15,
                // and in that short time the next branch still lets him jump.
                set_state(HeroState::Fall);
                return;
            } else if (pressed.confirm && wasOnGround) {
                jump();
                return;
            }
            // An attack started above does not return, so the climbing and moving rules are
            // skipped here.
            if (state.kind != HeroState::Stand) return;
            if (down.yAxis < 0 && canClimb(-0.1)) {
                set_state(HeroState::Climb);
                return;
            }
            if (down.yAxis > 0 && canClimb(0.1)) {
                set_state(HeroState::Climb);
                return;
            }
            if (swimStroke()) return;
            updatePos(dt);
            break;
        }
        case HeroState::Attack: {
            if (isLocked()) return;
            updatePos(dt);
            // The hero can be in the air while attacking; on touching ground his fall is stopped
            // here, since this state has no landing rule of its own.
            if (lcollide(sprite->x, sprite->y)) {
                zAcc = 0;
                if (isLadder(sprite->x + cb.xMin, sprite->y) || isLadder(sprite->x + cb.xMax, sprite->y)) snap();
            }
            // A jump cancels the attack: the waiter in attack() sees the new state and stops
            // without setting its own.
            if (pressed.confirm && canJump() && hasJumpAbility()) jump();
            break;
        }
        case HeroState::Fall: {
            updatePos(dt);
            if (isLevel(*this, "BigThing") && pressed.confirm) {
                pressed.confirm = false;
                set_state(HeroState::Fly);
                return;
            }
            // The step has just moved the hero, so the ground and ladder tests need the new
            // position.
            x = sprite->x, y = sprite->y;
            // True only in the frame in which he reaches the ladder; someone already on one at the
            // old position keeps falling past it.
            bool climbTop = canClimb() && !isLadder(oldx, oldy) && !isGrid(oldx, oldy);
            if (get_onGround()) {
                flying = false;
                // On a platform that can be dropped through, a slow hero keeps falling, otherwise
                // he would land again right after choosing to drop. From 0.25 on he lands
                // normally.
                if (canJumpDown(x, y) && zAcc < 0.25) return;
                if (climbTop) snap();
                land();
            } else if (canAttack()) {
                set_state(HeroState::Attack);
            } else if (onLift) {
                land();
            } else if (climbTop) {
                snap();
                land();
            }
            // In the attack state the climbing rules must not run, or they would cut the slash
            // short in the same frame.
            if (state.kind == HeroState::Attack) return;
            if (down.yAxis < -0.2 && canClimb(-0.1)) {
                set_state(HeroState::Climb);
                return;
            }
            if (down.yAxis > 0.2 && canClimb(0.1)) {
                set_state(HeroState::Climb);
                return;
            }
            if (state.kind != HeroState::Fall) return;
            if (grabGrid()) return;
            swimStroke();
            break;
        }
        case HeroState::Jump: {
            // The press that started the jump was used up in jump(), so this is a second press
            // made in the air.
            if (isLevel(*this, "BigThing") && pressed.confirm) {
                pressed.confirm = false;
                sound("sfxBank/bigThing_takeOff.ogg");
                set_state(HeroState::Fly);
                return;
            }
            if (zAcc < 0 && sprite->get_currentAnim() != rt::String("jumpB"))
                play(rt::String("jumpB"));
            else if (is3D || zAcc >= 0.1)
                if (sprite->get_currentAnim() != rt::String("jumpC")) play(rt::String("jumpC"));
            bool strokes = true;
            if (onLift) {
                land();
            } else if (zAcc >= 0.01 && get_onGround()) {
                // Being in such a platform now and in the previous frame means he is passing
                // through it, so he falls on instead of landing inside it.
                if (canJumpDown(x, y) && canJumpDown(oldx, oldy)) {
                    set_state(HeroState::Fall);
                    return;
                }
                if (canClimb() && !isLadder(oldx, oldy)) snap();
                set_state(HeroState::Stand);
                landSound();
                if (era() == RestrictTime::Present) rt::create<ent::fx::JumpDust>(sprite->x, sprite->y);
            } else if (canAttack()) {
                set_state(HeroState::Attack);
            } else {
                // Only the part of dt that lies within the first 10 units of the jump adds lift:
                // at jumpTime 9.5 with dt 1, h is 0.5. Jump height thus depends little on the
                // frame rate.
                double r = std::max(0.0, 10 - jumpTime), h = std::min(dt, r);
                // After a bump the hero gains extra lift for the first 8 units, whether or not the
                // button is held.
                if (bumped && jumpTime < 8) zAcc -= 0.034 * dt;
                if (down.confirm) {
                    double g = is3D ? 0.012 : 0.025;
                    double c = (era() == RestrictTime::Present ? -0.5 : -0.35) - g * dt;
                    // Under water the speed limit is 1.5 times higher, but with water also in the
                    // cell above, lift builds up only half as fast.
                    if (underwater) {
                        c *= 1.5;
                        if (game->level->getCollideKind(rt::truncToInt(x), rt::truncToInt(y - 1), true) ==
                            map::CollideKind::UnderWater)
                            h *= 0.5;
                    }
                    double b = is3D ? 0.034 : 0.04;
                    // Holding the button adds upward speed down to the limit c. In 2D Present with
                    // dt 1, a start of -0.14 becomes -0.18, and c is -0.525. Once the window is
                    // over h is 0 and nothing more is added.
                    zAcc = std::max(c, zAcc - b * h);
                }
                jumpTime += dt;
                // Reaching a ladder's top during the jump counts as landing on it; otherwise up or
                // down grabs the ladder, and the grid is tried last.
                if (!isGrid(x, y) && canClimb() && !isLadder(oldx, oldy)) {
                    snap();
                    set_state(HeroState::Stand);
                    landSound();
                } else if ((down.yAxis < 0 && canClimb(-0.1)) || (down.yAxis > 0 && canClimb(0.1))) {
                    set_state(HeroState::Climb);
                } else {
                    grabGrid();
                }
                updatePos(dt);
            }
            if (!strokes || state.kind != HeroState::Jump) return;
            {
                x = sprite->x, y = sprite->y;
                auto k2 = game->level->getCollideKind(rt::truncToInt(x), rt::truncToInt(y - 2), true);
                auto k1 = game->level->getCollideKind(rt::truncToInt(x), rt::truncToInt(y - 1), true);
                bool deep = zAcc > 0.1 && k2 == map::CollideKind::UnderWater;
                // Surface means no water one cell above the feet. It wins over deep when both
                // hold, so the hero gets the small push of -0.12 and not the full stroke of -0.25.
                bool surface = k1 != map::CollideKind::UnderWater;
                if (underwater && down.confirm && (deep || surface)) {
                    // A stroke reopens the lift window, so the held button goes on working as in a
                    // new jump.
                    jumpTime = 0;
                    // While the button is held at the surface this branch can run on many frames;
                    // the sound plays only for a deep stroke or when he was sinking.
                    if (deep || zAcc > 0) sound("sfxBank/fight/jump.wav");
                    zAcc = surface ? -0.12 : -0.25;
                }
            }
            break;
        }
        case HeroState::Climb: {
            // Restores the speed that the idle branch below sets to 0 to freeze the climbing
            // animation.
            sprite->set_currentSpeed(speedRef);
            Sprite::PlayOptions o;
            o.speed = 1.2;
            if (down.yAxis > 0) {
                if (sprite->get_currentAnim() != rt::String("climbDown")) play(rt::String("climbDown"), o);
            } else if (down.yAxis < 0 || (isGrid(x, y) && moving)) {
                if (sprite->get_currentAnim() != rt::String("climbUp")) play(rt::String("climbUp"), o);
            } else {
                sprite->set_currentSpeed(0);
            }
            updatePos(dt);
            x = sprite->x, y = sprite->y;
            // The ladder is tested at the old position and the grid at the new one. Only when both
            // fail has he left what he was climbing.
            bool lad = isLadder(oldx, oldy), grid = isGrid(x, y);
            if (!lad && !grid) {
                set_state(HeroState::Stand);
                return;
            }
            if (canAttack()) {
                set_state(HeroState::AttackLadder);
                return;
            }
            // At either end of a ladder, pushing further on steps off it into Stand.
            if (lad && ((down.yAxis > 0 && !canClimb(0.1)) || (down.yAxis < 0 && !canClimb()))) {
                set_state(HeroState::Stand);
                return;
            }
            // A grid that reaches down to the floor is left by climbing down until something solid
            // is 0.1 below the feet.
            if (grid && down.yAxis > 0 && lcollide(x, y + 0.1)) {
                set_state(HeroState::Stand);
                return;
            }
            if (pressed.confirm) {
                // The press is not used up here, as this is still the short time after the grab in
                // which letting go is blocked.
                if (climbLock) return;
                pressed.confirm = false;
                set_state(HeroState::Fall);
                // Set after letting go, so that grabGrid does not catch the same grid again while
                // the hero falls, unless the button is pressed anew.
                climbLock = true;
                event->wait(0.25, [self] { self->climbLock = false; }, false);
            }
            break;
        }
        case HeroState::Hurt: {
            if (onLift) {
                set_state(life > 0 ? HeroState::Stand : HeroState::Dead);
                landSound();
                return;
            }
            // A ladder reached during the knockback catches the hero, and at a speed above 0.2 one
            // he was already on does too. Going to Fall also makes the Hurt waiter stop and
            // release its lock.
            if (life > 0 && canClimb() && (!isLadder(oldx, oldy) || zAcc > 0.2)) {
                snap();
                landSound();
                set_state(HeroState::Fall);
            }
            // While he is locked the "hurt" animation stays on; after that he can already be
            // steered before landing.
            if (isLocked()) return;
            play(rt::String(moving ? "move" : "stand"));
            updatePos(dt);
            break;
        }
        case HeroState::Fly: {
            updatePos(dt);
            if (!flying) return;
            // A hit in flight does not change the state, so running out of life is noticed here.
            if (life <= 0) {
                set_state(HeroState::Dead);
                return;
            }
            // In SFinalBoss this state offers no way to land by button or stick.
            if (!isLevel(*this, "SFinalBoss") && !isLocked()) {
                if (pressed.confirm) {
                    pressed.confirm = false;
                    set_state(HeroState::Fall);
                    return;
                }
                // Landing by stick takes contact with the ground and more than 15 units of holding
                // down, three times the wait for dropping through a platform, so that flying low
                // does not end the flight by accident.
                if (down.yAxis > 0.7 && game->level->collide(sprite->x, sprite->y + cb.yMax + 0.1)) {
                    holdDown += dt;
                    if (holdDown > 15) {
                        set_state(HeroState::Fall);
                        return;
                    }
                } else {
                    holdDown = 0;
                }
            }
            // The slash is launched without entering Attack, because leaving Fly would end the
            // waiters that hold the hero in the air.
            if (canAttack()) {
                sound("sfxBank/fight/slash_hero.wav");
                rt::Value r = W ? W->get(rt::String("reload")) : rt::Value();
                attackDelay = r.isNull() ? 0 : r.toFloat();
                weapons.push_back(rt::create<projectiles::SlashHero>(this, sprite->x, sprite->y + cb.yMin * 0.5));
            }
            break;
        }
        default: break;
    }
}

}  // namespace ent::p
