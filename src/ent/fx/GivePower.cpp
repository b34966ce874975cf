/*
 * Runs the handing over of a power as a set of callbacks on the game's event queue that share this
 * object's state. construct lights the giver and starts the countdown, and half a second later
 * setFx creates the particle system, the bolts and the main step callback. step moves each bolt
 * through its phases and takes it out of the parts list once absorbed; the empty list is what ends
 * the sequence. Lights and flashes have updaters of their own, which watch the particle or light
 * they belong to.
 */
#include "ent/fx/GivePower.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "ent/fx/FxParticles.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "h3d/shader/PointLight.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::fx {

namespace givepower {
namespace {

constexpr double PI = 3.14159265358979323846;

rt::Ref<hxd::snd::Channel> sound(const char* path, Entity* on, bool loop = false) {
    return Sfx::playIfPresent(rt::String(path), on, 1.0, loop);
}

// Moves the light's colour toward the over-bright blue (1, 3, 4).
void glow(h3d::scene::PointLight& l, double dt) {
    auto c = l.get_color();
    // Each step closes 5% of the remaining gap, so the approach slows down: with dt 1 blue goes
    // from 0 to 0.2, then gains 0.19 to reach 0.39.
    c->x += (1 - c->x) * 0.05 * dt;
    c->y += (3 - c->y) * 0.05 * dt;
    c->z += (4 - c->z) * 0.05 * dt;
}

// An angle brought into (−π, π].
double wrap(double a) {
    // fmod keeps the sign of its argument, so both ends need folding: 2.4π gives 0.4π, −1.7π gives
    // 0.3π, and −π itself becomes π.
    a = std::fmod(a, 2 * PI);
    if (a > PI) a -= 2 * PI;
    if (a <= -PI) a += 2 * PI;
    return a;
}

}  // namespace
}  // namespace givepower

QV_REFLECT(ent::fx::GivePower, "ent.fx.GivePower") {}

void GivePower::construct(Entity* giver, rt::Callback<void()> end, double x, double y) {
    game = Game::inst.get();
    givepower::sound("sfxBank/bibi_givePower.wav", giver);
    onEnd = std::move(end);
    e = giver;
    tx = x;
    ty = y;
    // Reads game and e, so both must be set before this call.
    amblight = addAmbientLight();
    rt::Ref<GivePower> self(this);
    game->event->wait(0.5, [self] { self->setFx(); });
    game->event->waitUntil([self](double dt) {
        if (self->delay < 0) {
            // Set to exactly 0 because step tests the countdown by equality; a leftover negative
            // value would block the captures.
            self->delay = 0;
            return true;
        }
        self->delay -= dt;
        return false;
    });
}

rt::Ref<h3d::scene::PointLight> GivePower::addAmbientLight() {
    auto& s = *e->sprite;
    auto l = fxPointLight(*game, s.x, s.y, s.get_z());
    lights.push_back(l);
    rt::Ref<Entity> giver = e;
    game->event->waitUntil([l, giver](double dt) {
        if (!l->parent) return true;  // removed: its updater ends with it
        l->set_z(giver->sprite->get_z());
        givepower::glow(*l, dt);
        return false;
    });
    return l;
}

void GivePower::addMobileLight(PPart& b) {
    auto* p = b.p;
    auto l = fxPointLight(*game, p->x, p->y, p->z);
    lights.push_back(l);
    b.light = l;
    rt::Ref<PPart> bolt(&b);
    game->event->waitUntil([l, bolt](double dt) {
        // Ends when the light is removed or when step has cleared the bolt's particle, which must
        // not be read after that.
        if (!l->parent || !bolt->p) return true;
        l->setPosition(bolt->p->x, bolt->p->y, bolt->p->z);
        givepower::glow(*l, dt);
        return false;
    });
}

void GivePower::setFx() {
    P = fxParticles(*game, "futur/fx/getPower/drop[ALPHA].png");
    chan = givepower::sound("sfxBank/bibi_boltTurn.wav", nullptr, true);
    // Starting angles are −0.3π, 0.1π, 0.5π, 0.9π and 1.3π, evenly spread, and the flashes come 0,
    // 8, 16, 24 and 32 steps into the orbit.
    for (int k = 0; k < 5; k++) newBolt(-0.3 * givepower::PI + k * 0.4 * givepower::PI, 8.0 * k);
    rt::Ref<GivePower> self(this);
    game->event->waitUntil([self](double dt) { return self->step(dt); });
}

void GivePower::newBolt(double ang, double wait) {
    givepower::sound("sfxBank/bibi_bolt.ogg", e.get());
    auto b = rt::create<PPart>();
    b->p = P->alloc();
    auto& s = *e->sprite;
    b->ox = s.x;
    b->oy = s.y;
    b->oz = s.get_z() + 0.15;
    b->ray = 0.8;
    b->ang = ang;
    b->wait = wait;
    b->size = 1.0;
    b->p->size = 0;
    b->p->x = b->ox;
    b->p->y = b->oy;
    b->p->z = b->oz;
    parts.push_back(b);
    // The bolt stands still on its ring for 0.6 seconds, then gains speed. Capturing self along
    // with this keeps the object alive until the delayed call.
    game->event->wait(0.6, [this, b, self = rt::Ref<GivePower>(this)] {
        game->event->waitUntil([b](double dt) {
            if (b->sp == 0.1) return true;
            // min lands on exactly 0.1, which the equality test above relies on to end the
            // callback. With dt 1 this takes about 25 steps.
            b->sp = std::min(0.1, b->sp + 0.004 * dt);
            return false;
        });
    });
}

void GivePower::newFlash(h3d::parts::Particle* src, double size) {
    auto* f = P->alloc();
    f->x = src->x;
    f->y = src->y;
    f->z = src->z;
    f->size = 0;
    // The source particle may go before the flash: the flash keeps following its last place.
    auto at = std::make_shared<std::pair<double, double>>(src->x, src->y);
    rt::Ref<h3d::parts::Particle> keepSrc(src), keepFlash(f);
    game->event->waitUntil([keepSrc, keepFlash, size, at](double dt) {
        auto* fl = keepFlash.get();
        fl->size += 0.2 * dt;
        // A particle that has left its system no longer updates the stored place. Height is not
        // followed: the flash keeps the z it was created with.
        if (keepSrc->parts) *at = {keepSrc->x, keepSrc->y};
        fl->x = at->first;
        fl->y = at->second;
        if (fl->size > size) {
            fl->a -= 0.1 * dt;
            if (fl->a < 0) {
                fl->remove();
                return true;
            }
        }
        return false;
    });
}

bool GivePower::step(double dt) {
    using givepower::PI;
    if (parts.empty()) {
        // Detaching the light also ends its updater. The completion is moved out before it is
        // called, so it can't run twice.
        amblight->remove();
        if (auto cb = std::move(onEnd)) cb();
        return true;
    }
    // Iterates over a copy because an absorbed bolt is erased from parts inside the loop; the copy
    // also keeps that bolt alive until the loop is done.
    auto list = parts;
    for (auto& bp : list) {
        auto& b = *bp;
        auto* p = b.p;
        p->x = b.ox + b.ray * std::cos(b.ang);
        p->y = b.oy + b.ray * std::sin(b.ang);
        p->size += (b.size - p->size) * 0.05 * dt;
        b.ang += b.sp * dt;
        if (b.phase == 0) {
            double a = givepower::wrap(b.ang);
            // The angle grows without bound, hence the wrapping. At full speed and dt 1 a bolt
            // moves 0.1 radians a step through a window about 0.63 wide, so it can't jump over it.
            if (delay == 0 && a > CAPTURE_MIN * PI && a < CAPTURE_MAX * PI) {
                b.ox = tx;
                b.oy = ty;
                // Radius and angle are recomputed around the target from the bolt's present place,
                // so the change of centre causes no visible jump. The spin then reverses at 80%:
                // 0.1 becomes −0.08.
                b.ray = std::hypot(p->x - tx, p->y - ty);
                b.ang = std::atan2(p->y - ty, p->x - tx);
                b.sp *= -0.8;
                b.phase = 1;
                b.dz = stack;
                stack += 0.25;
                b.lt = 100;
                captured.push_back(bp);
            } else {
                b.wait -= dt;
                if (b.wait < 0 && !b.flashed) {
                    newFlash(p);
                    addMobileLight(b);
                    b.flashed = true;
                }
            }
        } else if (b.phase == 1) {
            // Raising to the power dt makes the shrinking independent of how time is cut into
            // steps. Over 100 steps the radius falls to about 61%, the speed goes from −0.08 to
            // −0.18 and the size target from 1 to 1.5.
            b.ray *= std::pow(0.995, dt);
            p->z += (b.oz + b.dz - p->z) * 0.01 * dt;
            b.sp -= 0.001 * dt;
            b.size += 0.005 * dt;
            b.lt -= dt;
            if (b.lt < 0) {
                if (b.light) b.light->remove();
                b.phase = 2;
            }
        } else {
            // A radius of 1 takes 22 steps at dt 1 to drop below 0.1.
            b.ray *= std::pow(0.9, dt);
            if (b.ray < 0.1) {
                newFlash(p, 4.0);
                givepower::sound("sfxBank/bibi_boltAbsorb.wav", e.get());
                p->remove();
                // Tells the light's updater that the particle is gone.
                b.p = nullptr;
                if (b.light) b.light->remove();
                std::erase(parts, bp);
                if (parts.empty()) {
                    if (chan) chan->stop();
                    givepower::sound("sfxBank/powers/powerUp.ogg", e.get());
                }
            }
        }
    }
    return false;
}

}  // namespace ent::fx
