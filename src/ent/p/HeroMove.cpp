// The platform hero's own moves (runner, climbing, flight, walking), its collision move, its
// gravity step and the decay of its drift.
#include <algorithm>
#include <cmath>

#include "ent/active/MushBump.h"
#include "ent/p/Hero.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "h2d/col/Bounds.h"
#include "h2d/col/Point.h"
#include "map/Level.h"
#include "map/PlatformLevel.h"
#include "map/fx/Scene.h"

namespace ent::p {

namespace hero_move {
namespace {

// Callers pass an axis divided by 0.9, so a stick pushed to 0.9 already gives full speed and
// anything beyond is cut to 1.
double clamp1(double v) { return std::max(-1.0, std::min(1.0, v)); }

}  // namespace
}  // namespace hero_move

// Turns the stick into one step: o sideways and l vertically, in cells, handed to move() at the
// end. The force flag skips the lock test, which the Hurt state uses in 3D to move a hero who is
// still locked.
void Hero::updatePos(double dt, bool force) {
    using hero_move::clamp1;
    if (isLocked() && !force) return;
    if (!game || !game->level) return;
    static Keys::Actions none;
    Keys::Actions& down = K ? K->down : none;
    auto& cb = *collideBounds;
    double x = sprite->x, y = sprite->y;
    int32_t cs = game->level->cellSize > 0 ? game->level->cellSize : 16;
    // In auto-scroll levels the hero runs by himself and the stick only changes the pace: with a
    // scroll speed of 0.1 and no drift, holding right gives 0.13 per unit of dt and holding left
    // 0.04.
    if (autoScroll) {
        double v = (game->scroll ? game->scroll->autoScrollSpeed : 0.1) + friction->x;
        double f = down.xAxis < 0 ? 0.4 : down.xAxis > 0 ? 1.3 : 1;
        sprite->set_currentSpeed(f + 1);
        moving = move(v * f * dt, 0);
        if (moving && game->scroll && game->sfx) {
            double w = game->sfx->width / double(cs) * 0.5 - 1;
            // After a step that moved him, the runner is kept at least one cell inside both screen
            // edges.
            sprite->set_x(std::max(game->scroll->x - w, std::min(game->scroll->x + w, sprite->x)));
        }
        return;
    }
    double o = 0, l = 0;
    if (state.kind == HeroState::Climb) {
        double yAxis = down.yAxis;
        bool grid = isGrid(x, y);
        // At a ledge beside a ladder, where the neighbouring cell is solid but the one above it is
        // free, pushing towards it counts as climbing up: xAxis 1 becomes yAxis -1. This lets the
        // hero top out without pressing up.
        if (!grid && yAxis <= 0) {
            if (down.xAxis > 0 && !canClimb(-0.4) && lcollide(x + 1, y) && !lcollide(x + 1, y - 1))
                yAxis = std::min(yAxis, -down.xAxis);
            else if (down.xAxis < 0 && !canClimb(-0.4) && lcollide(x - 1, y) && !lcollide(x - 1, y - 1))
                yAxis = std::min(yAxis, down.xAxis);
        }
        l = yAxis == 0 ? 0 : speed * 0.7 * dt * clamp1(yAxis / 0.9);
        if (grid) {
            if (down.xAxis != 0) {
                o = speed * 0.7 * dt * clamp1(down.xAxis / 0.9);
                lastLR = down.xAxis < 0 ? 4 : 6;
                targetRotation = down.xAxis < 0 ? M_PI : 0;
                if (!is3D) set_rotation(targetRotation);
            }
            // On a grid both the head point and the foot point must stay on it. Climbing up tests
            // the head, climbing down tests the feet.
            auto headOk = [&](double ox, double dl) { return isGrid(x + ox, y + cb.yMin + 0.8 + dl, true); };
            auto feetOk = [&](double ox, double dl) { return isGrid(x + ox, y + dl, true); };
            double r = l;
            if (l < 0 && !headOk(o, l)) r = 0;
            else if (l > 0 && !feetOk(o, l)) r = 0;
            if (o != 0) {
                // A sideways step is taken only if feet and head both land on the grid at the new
                // place. Otherwise it is dropped, and the vertical part is tested again straight
                // above or below.
                if (isGrid(x + o, y + r, true) && isGrid(x + o, y + r + cb.yMin + 0.8, true)) {
                    l = r;
                } else if (r == l) {
                    o = 0;
                    l = r;
                } else {
                    o = 0;
                    bool ok = l < 0 ? headOk(0, l) : feetOk(0, l);
                    l = ok ? l : r;
                }
            } else {
                l = r;
            }
        }
        if (l != 0) {
            targetRotation = 1.5 * M_PI;
            if (!is3D) set_rotation(targetRotation);
        }
    } else if (state.kind == HeroState::Fly && flying) {
        o = down.xAxis == 0 ? 0 : speed * 1.2 * dt * clamp1(down.xAxis / 0.9);
        l = down.yAxis == 0 ? 0 : speed * 1.2 * dt * clamp1(down.yAxis / 0.9);
        // A flying hero faces right whichever way he moves, so lastLR stays 6 even when he backs
        // up to the left.
        if (o != 0) {
            lastLR = 6;
            targetRotation = 0;
            if (!is3D) set_rotation(0);
        }
    } else {
        if (down.xAxis < 0) {
            o = speed * dt * std::max(-1.0, down.xAxis / 0.9);
            lastLR = 4;
            targetRotation = M_PI;
            if (!is3D) set_rotation(targetRotation);
            // With forcePlatform set, a wall 0.1 beyond the box stops the step before it is taken;
            // the right side mirrors this.
            if (game->forcePlatform && lcollide(x + cb.xMin - 0.1, y)) o = 0;
        } else if (down.xAxis > 0) {
            o = speed * dt * std::min(1.0, down.xAxis / 0.9);
            lastLR = 6;
            targetRotation = 0;
            if (!is3D) set_rotation(targetRotation);
            if (game->forcePlatform && lcollide(x + cb.xMax + 0.1, y)) o = 0;
        }
    }
    // Without collision the stick also moves the hero vertically, replacing whatever the state
    // computed for l.
    if (!collides()) l = speed * dt * down.yAxis;
    if (levelId() == rt::String("BigThing")) {
        double wind = 0;
        if (auto* pl = dynamic_cast<map::PlatformLevel*>(game->level.get())) wind = pl->wind;
        // Wind pushes to the left and acts far more strongly in flight, where the step is limited
        // to -0.2: with wind 1 and dt 1, a step of -0.1 becomes -0.26 and is cut to -0.2.
        o = flying ? std::max(-0.2, o - 0.16 * wind * dt) : o - 0.03 * wind * dt;
    }
    moving = move(o, l);
}

// With collision on, the base class does the move; water slows both directions, moveAcc only the
// horizontal one. Without collision the offset is applied as it is, and the result tells whether
// there was one.
bool Hero::move(double dx, double dy) {
    if (doCollide && collides()) {
        if (underwater) dx *= 0.7, dy *= 0.7;
        return Fighter::move(moveAcc * dx, dy);
    }
    if (dx == 0 && dy == 0) return false;
    sprite->set_x(sprite->x + dx);
    sprite->set_y(sprite->y + dy);
    return true;
}

void Hero::updateZ(double dt) {
    if (!doCollide || !collides()) {
        zAcc = 0;
        return;
    }
    auto& cb = *collideBounds;
    // A dead hero falls through the ground with growing speed, as no collision is tested here. In
    // SFinalBoss he goes through the normal step instead.
    if (levelId() != rt::String("SFinalBoss") && state.kind == HeroState::Dead) {
        sprite->set_y(sprite->y + zAcc * dt);
        zAcc += 0.025 * dt;
        return;
    }
    if (game && ((canCollide && state.kind == HeroState::Jump) || state.kind == HeroState::Hurt)) {
        auto list = game->entities;
        for (auto& e : list) {
            if (!dynamic_cast<active::MushBumpFly*>(e.get())) continue;
            // Pushes the hero down out of a MushBumpFly above his head in steps of 0.01, at most 4
            // cells in all. A jumpTime of 100 is past the 10 units in which holding the button
            // adds lift, so the jump cannot press him back up.
            for (int i = 0; i < 400; i++) {
                double hy = sprite->y + cb.yMin - 0.1;
                if (!e->collide(nullptr, sprite->x + cb.xMin, hy) && !e->collide(nullptr, sprite->x + cb.xMax, hy)) break;
                sprite->set_y(sprite->y + 0.01);
                zAcc = 0;
                jumpTime = 100;
            }
        }
    }
    // On a platform that can be dropped through, a standing or attacking hero is set on the whole
    // row and gravity is skipped: y 12.04 becomes 12. Otherwise he would sink a little on each
    // frame.
    if (canCollide && zAcc >= 0 && (state.kind == HeroState::Stand || state.kind == HeroState::Attack) &&
        canJumpDown(sprite->x, sprite->y)) {
        sprite->set_y(std::trunc(sprite->y));
        zAcc = 0;
        return;
    }
    if (state.kind == HeroState::Climb || state.kind == HeroState::AttackLadder) {
        zAcc = 0;
        return;
    }
    // The speed is saved first because the base step sets it to zero on contact; a change from
    // above 0.3 to 0 is therefore a hard landing.
    double z0 = zAcc;
    Fighter::updateZ(dt);
    if (z0 > 0.3 && zAcc == 0) sound("sfxBank/fight/landing_hero.wav");
    // In PFinalBoss a falling hero with both lower corners in platform cells is put back on the
    // row's top edge. The holdDown test leaves out a hero who is holding down to drop through.
    if (canCollide && levelId() == rt::String("PFinalBoss") && zAcc > 0.1 && holdDown < 5 && game && game->level) {
        auto k = [&](double px) {
            return game->level->getCollideKind(rt::truncToInt(px), rt::truncToInt(sprite->y)) == map::CollideKind::CanDown;
        };
        if (k(sprite->x + cb.xMin) && k(sprite->x + cb.xMax)) sprite->set_y(std::trunc(sprite->y));
    }
}

// Raising 0.93 to dt makes the decay independent of the frame rate. Values under 0.001 become
// exactly 0, so a drift of 0.1 is gone after 64 units of dt.
void Hero::updateFriction(double dt) {
    if (!friction) return;
    for (double* v : {&friction->x, &friction->y}) {
        if (*v == 0) continue;
        *v *= std::pow(0.93, dt);
        if (std::abs(*v) < 0.001) *v = 0;
    }
}

}  // namespace ent::p
