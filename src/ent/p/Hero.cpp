/*
 * Sets the hero up for its era and level and drives its frame. An update first undoes the world's
 * slow-down for the hero, then lets Fighter::update apply gravity and terrain damage, and only
 * then runs the state machine and friction. After these come the rules of single levels, the
 * action prompt, water, shade and the propeller, all working on the position just reached.
 * Construction sets boxes, speed and weapon before the starting state, and remove releases what
 * the hero placed in the scene.
 */
#include "ent/p/Hero.h"

#include <algorithm>
#include <cmath>

#include "ent/Actionable.h"
#include "ent/p/fx/Bubble.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/Anim.h"
#include "h2d/col/Bounds.h"
#include "h2d/col/Point.h"
#include "h3d/Vector.h"
#include "h3d/scene/Light.h"
#include "h3d/shader/PointLight.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::p {

QV_REFLECT(ent::p::Hero, "ent.p.Hero") {
    b.field("moving", &Hero::moving);
    b.field("lastLR", &Hero::lastLR);
    b.field("jumpTime", &Hero::jumpTime);
    b.field("stopCount", &Hero::stopCount);
}

rt::String Hero::levelId() const { return game && game->level ? game->level->id() : rt::String(); }

// An unset flag field counts as 0, so the ability is absent until its bit is set.
bool Hero::hasJumpAbility() const {
    return game && game->state && (game->state->heroFlags.value_or(0) & (1 << int(EntityFlag::FCanJump)));
}

void Hero::sound(const char* path) { Sfx::playIfPresent(rt::String(path), this); }

bool Hero::jumpHeld() const { return K && K->down.confirm; }

// Feet at 12.4 go to 11.99, which lies in the cell above.
void Hero::snap() { sprite->set_y(std::trunc(sprite->y) - 0.01); }

void Hero::construct(double x, double y) {
    state = HeroState();
    moving = false;
    onGround = bumped = hitLock = flying = false;
    doCollide = true;
    onLift = false;
    jumpTime = 0;
    oldx = oldy = 0;
    moveAcc = 1.0;
    climbLock = false;
    wasOnGround = true;
    canCollide = true;
    holdDown = stopCount = tsmoke = 0;
    // The base construct sets its own speed and gravity, so the era's values have to be written
    // after it.
    Fighter::construct(EntityKind::hero(), x, y);
    K = game ? game->keys : nullptr;
    RestrictTime e = era();
    rt::String id = levelId();
    ladderDelta = 0;
    // The boxes are offsets from the feet, with negative y upwards. They must be set before
    // canClimb is asked further down.
    switch (e) {
        case RestrictTime::Past:
            collideBounds->set(-0.8, -2, 0.8, 0);
            hitBounds->set(-0.5, -2, 0.5, 0);
            ladderDelta = 0.15;
            break;
        case RestrictTime::Present:
            if (id == rt::String("SFinalBoss")) {
                collideBounds->set(-0.5, -1.6, 0.5, 0);
                hitBounds->set(-0.5, -1.6, 0.5, 0);
            } else if (id == rt::String("WindvalleyClimb")) {
                collideBounds->set(-0.5, -1.7, 0.5, -0.1);
                hitBounds->set(-0.5, -1.7, 0.5, -0.1);
            } else {
                collideBounds->set(-0.7, -2, 0.7, 0);
                hitBounds->set(-0.4, -1.8, 0.5, 0);
            }
            break;
        default:
            collideBounds->set(-0.3, -1.8, 0.3, 0);
            hitBounds->set(-0.3, -1.6, 0.3, 0);
            break;
    }
    // Read before the weapon is chosen, because a self-scrolling level gives the hero the runner's
    // sword.
    autoScroll = game && game->level && game->level->hasFlag(3);
    double sp = 0.1;
    if (e == RestrictTime::Past) sp = id == rt::String("PFinalBoss") ? 0.18 : 0.14;
    else if (e == RestrictTime::Present)
        sp = id == rt::String("SFinalBoss") ? 0.2 : id == rt::String("CapitalRunner") ? 0.16 : 0.12;
    speed = speedRef = sp;
    life = 30;
    int32_t face = id == rt::String("WindvalleyClimb") && sprite->y > 75 ? 4 : 6;
    lastLR = sprite->set_dir(face);
    set_wkind(autoScroll ? WeaponKind::WSwordRunner : WeaponKind::WSword);
    set_state(HeroState::Stand);
    friction = rt::create<h2d::col::Point>(0.0, 0.0);
    // A hero placed on something climbable starts out climbing; the levels for flight override
    // this below.
    if (canClimb()) set_state(HeroState::Climb);
    // In the futur a soft white light follows the hero's model (not in a flipped top-down level).
    if (e == RestrictTime::Futur && game && !game->forcePlatform && game->level && game->level->root3d)
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj) {
            pt = rt::create<h3d::scene::PointLight>(game->level->root3d);
            pt->z = 1;
            if (auto c = pt->get_color()) c->set(2, 2, 2, 1);
            if (pt->pshader && pt->pshader->params) pt->pshader->params->set(0.5, 0.2, 1, 1);
            pt->set_follow(s3->obj);
        }
    if (id == rt::String("SFinalBoss") || id == rt::String("BigThing")) set_state(HeroState::Fly);
    if (id == rt::String("PFinalBoss")) {
        hasGravity = false;
        Hero* self = this;
        // While gravity is off, update holds the hero 10 cells above the top of the view, so it
        // then drops in from there.
        event->wait(1, [self] { self->hasGravity = true; });
    }
}

void Hero::setZ() {
    if (game && game->forcePlatform) return;
    Fighter::setZ();
}

bool Hero::isLocked() const {
    return moveLock || hitLock || (game && game->ui && game->ui->isLocked());
}

void Hero::setStand() { set_state(HeroState::Stand); }

// Both locking and unlocking stop the walk. The standing animation replaces a running one unless
// the hero is dead or flying.
void Hero::setLock(bool lock) {
    if (sprite->get_currentSpeed() > 0 && state.kind != HeroState::Dead && !flying) play(rt::String("stand"));
    moveLock = lock;
    moving = false;
}

// Limits only the upward speed: -0.3 with -0.4 added gives -0.5, while a downward push has no cap
// here.
void Hero::addGravity(double a) { zAcc = std::max(-0.5, zAcc + a); }

// Directions 1 and 9 turn the model but leave lastLR, so the last side faced is kept. In 3D only
// the target is set and Fighter::update turns towards it gradually.
void Hero::updateDir(int32_t dir) {
    switch (dir) {
        case 1: targetRotation = 1.5 * M_PI; break;
        case 4:
            targetRotation = M_PI;
            lastLR = 4;
            break;
        case 6:
            targetRotation = 0;
            lastLR = 6;
            break;
        case 9: targetRotation = 0.5 * M_PI; break;
        default: break;
    }
    if (!is3D) set_rotation(targetRotation);
}

std::optional<PlatformAction> Hero::getAction() {
    if (isLocked() || state.kind != HeroState::Stand || !game) return std::nullopt;
    // The two low bits of the direction give the side: 4 becomes -1 and 6 becomes 1.
    double s = (sprite->dir & 3) - 1;
    // Half the body width plus one cell. With a box from -0.3 to 0.3 the reach is 1.3, and the
    // seven probes below lie 0.39 to 1.17 cells ahead.
    double reach = ((collideBounds->xMax - collideBounds->xMin) * 0.5 + 1) * s;
    auto list = game->entities;
    for (auto& e : list) {
        if (!e || e.get() == this) continue;
        // A cheap filter before the probes: an entity 1 cell wide is skipped when it is more than
        // 4 away.
        if ((e->hitBounds->xMax - e->hitBounds->xMin) + 3 < getDistTo(e.get())) continue;
        for (int j = 3; j <= 9; j++) {
            if (!e->hit(nullptr, sprite->x + reach * j / 10.0, sprite->y - 0.25)) continue;
            if (auto* a = dynamic_cast<Actionable*>(e.get())) {
                // The returned action holds this reference, so the object stays alive for as long
                // as the prompt's action is kept.
                rt::Ref<Actionable> keep(a);
                return PlatformAction{a->getActionTip(), [keep](rt::Callback<void()> on, rt::Callback<void()> off) {
                                          return keep->heroAction(std::move(on), std::move(off));
                                      }};
            }
        }
    }
    return std::nullopt;
}

void Hero::update(double dt) {
    // Taken before anything moves, so they hold the position at the start of the frame.
    oldx = sprite->x;
    oldy = sprite->y;
    Game* g = game;
    if (g && g->stopTime && g->speed > 0) {
        // The hero keeps real time while its power slows the world.
        double r = dt / g->speed;
        // Adds just the animation time the slow-down withheld: at speed 0.1 a dt of 0.1 becomes 1,
        // and the frame advances by the missing 0.9. The limit below keeps it from running past
        // the last frame.
        double f = sprite->get_currentFrame() + (r - dt) * sprite->get_currentSpeed() / 60;
        int32_t n = sprite->get_frameCount();
        sprite->set_currentFrame(n > 0 ? std::min(f, double(n)) : f);
        dt = r;
    }
    if (g && g->speed > 0) event->timeSpeed = 1 / g->speed;
    if (canBeHit() && onLift) {
        auto head = [&] {
            double y = sprite->y + collideBounds->yMin;
            return lcollide(sprite->x + collideBounds->xMin, y) || lcollide(sprite->x + collideBounds->xMax, y);
        };
        // On a lift, a head inside a solid cell is eased down by 0.01 at a time. The 400 tries
        // bound this to 4 cells, so a hero enclosed in rock cannot hang the loop.
        for (int i = 0; i < 400 && head(); i++) sprite->set_y(sprite->y + 0.01);
    }
    Fighter::update(dt);
    // Damage in the base update may have removed the hero, and everything below needs the level.
    if (isRemoved() || !game || !game->level) return;
    updateState(dt);
    updateFriction(dt);
    rt::String id = levelId();
    int32_t cs = game->level->cellSize > 0 ? game->level->cellSize : 16;
    double sw = game->sfx ? game->sfx->width : 0, sh = game->sfx ? game->sfx->height : 0;
    if (id == rt::String("PFinalBoss") && state.kind != HeroState::Dead && game->scroll) {
        // h is half the view's height in cells and c its centre. With h 10 and c 20, falling past
        // 32 puts the hero back at 10, and collision counts only between 10.5 and 30.2, so cells
        // outside the view do not stop the fall.
        double h = (game->ui ? game->ui->height : sh) / double(cs) * 0.5, c = game->scroll->y;
        if (hasGravity) {
            if (sprite->y > c + h + 2) sprite->set_y(c - h);
            canCollide = c - h + 0.5 < sprite->y && sprite->y < c + h + 0.2;
        } else {
            sprite->set_y(c - h - 10);
        }
    }
    if (id == rt::String("SFinalBoss")) sprite->set_x(std::min(sw / cs - 1, sprite->x));
    // Read again each frame, so switching the collision flag off also ends the forced run and its
    // death at the edges.
    autoScroll = game->level->hasFlag(3) && collides();
    if (autoScroll) {
        targetRotation = 0;
        set_rotation(0);
        lastLR = sprite->set_dir(6);
        if (state.kind != HeroState::Dead && game->scroll) {
            // A view 30 cells wide gives 14, so the hero dies more than 15 cells from the scroll
            // centre, at the edge of the view.
            double w = sw / cs * 0.5 - 1;
            if (sprite->x < game->scroll->x - w - 1 || sprite->x > game->scroll->x + w + 1) set_state(HeroState::Dead);
        }
    }
    // In 3D the pace builds from 0.1 to 1 in 9 steps of dt 1 and falls off at the same rate.
    if (is3D) moveAcc = moving ? std::min(1.0, moveAcc + 0.1 * dt) : std::max(0.1, moveAcc - 0.1 * dt);
    if (game->ui) {
        auto a = getAction();
        // An empty text clears the prompt once nothing is in reach.
        game->ui->setActionTip(a ? a->text : rt::String());
    }
    // Water.
    auto t = game->level->getCollideKind(rt::truncToInt(sprite->x), rt::truncToInt(sprite->y), true);
    bool water = t == map::CollideKind::UnderWater;
    // underwater still holds the last frame's value here and is updated after both branches, so
    // each entry and each exit is handled once.
    if (water && !underwater) {
        auto elapsed = makeCell(0.0), bursts = makeCell(0.0);
        Hero* self = this;
        event->waitUntil([self, elapsed, bursts](double dt) {
            elapsed->value += dt;
            if (elapsed->value > 15 || !self->underwater) return true;
            // One burst for each unit of time: two bubbles in the first four, then one, until 15
            // units have passed or the hero leaves the water.
            if (bursts->value <= elapsed->value) {
                bursts->value += 1;
                int n = bursts->value <= 4 ? 2 : 1;
                for (int i = 0; i < n; i++) {
                    // Drawn one by one, the last argument's first: a call's arguments have no set order.
                    double dx = hxd::Math::srand(1) * 0.8;
                    bool big = hxd::Math::random() < 0.6;
                    fx::Bubble::construct(big, self->sprite->x + dx, self->sprite->y);
                }
            }
            return false;
        });
        splashIn();
    } else if (!water && underwater) {
        splashOut();
    }
    underwater = water;
    if (id == rt::String("CapitalRunner")) {
        auto c = sprite->get_color();
        if (c) {
            // Shade darkens the sprite to 0.6, in 4 steps of dt 1 from full brightness. Out of it
            // the colour returns at the same rate, but not while the hero is locked.
            if (t == map::CollideKind::Shade) {
                c->x = std::max(0.6, c->x - 0.1 * dt);
                c->y = c->z = c->x;
            } else if (c->x < 1 && !isLocked()) {
                c->x = std::min(1.0, c->x + 0.1 * dt);
                c->y = c->z = c->x;
            }
        }
    }
    if (underwater && game->dt > 0) {
        double s = (sprite->dir & 3) - 1;
        auto bubble = [&] {
            // Drawn one by one, the last argument's first: a call's arguments have no set order.
            double dy = hxd::Math::random() * 0.3, dx = (0.4 + hxd::Math::random() * 0.5) * s;
            fx::Bubble::construct(false, sprite->x + dx, sprite->y + collideBounds->yMin + 0.7 + dy);
        };
        // Dividing by the frame time keeps the rate independent of the frame rate: the chance is
        // 3.5 percent at dt 1 and half that at 0.5. Below a quarter of air, three bubbles come
        // instead of one.
        if (hxd::Math::random() / game->dt < 0.035) {
            bubble();
            if (game->ui && game->ui->getAirCharge() < 0.25) bubble(), bubble();
        }
    }
    if (screw) {
        if (sprite->get_currentAnim() == rt::String("wing")) {
            // The propeller is placed in pixels, so the hero's cell coordinates are multiplied by
            // the cell size.
            screw->set_x((sprite->x - 0.5) * cs);
            screw->set_y((sprite->y - 0.6) * cs);
            screw->speed = moving ? std::min(38.0, screw->speed + 0.5) : std::max(18.0, screw->speed - 0.5);
            // Smoke comes at random, about 1 percent of frames at dt 1, and at the latest once
            // more than 30 units have passed since the last puff.
            if (tsmoke > 30 || (game->dt > 0 && hxd::Math::random() / game->dt < 0.01)) {
                addSmoke();
                tsmoke = 0;
            }
            tsmoke += dt;
        } else {
            // The propeller lives only as long as the wing animation; any other animation drops it
            // and resets the smoke timer.
            screw->remove();
            screw = nullptr;
            tsmoke = 0;
        }
    }
    if (id == rt::String("BigThing")) specialCollide();
}

void Hero::remove() {
    // A hero leaving in mid-power must give back the world's speed first, or the game would stay
    // altered without it.
    if (powerRunning) endPower();
    if (pt) {
        // The light was created under the level's 3D root, not under the hero, so it has to be
        // removed separately.
        pt->remove();
        pt = nullptr;
    }
    if (screw) {
        screw->remove();
        screw = nullptr;
    }
    Fighter::remove();
}

}  // namespace ent::p
