/*
 * Raises a glowing portal and schedules what happens to it. construct stores the two heights and
 * calls fxWarp, which sets up the glow and queues the timed steps on the entity's event queue.
 * Those steps share state through the portal itself: the sprite's height tells the glow and the
 * core when the rise is over. The extra sprites sit in effects, which update keeps level with the
 * portal and remove takes away with it.
 */
#include "ent/fx/Warp.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ent/fx/SpriteFx.h"
#include "ent/fx/WarpSwirl.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"

namespace ent::fx {

namespace warp {
namespace {

constexpr double PI = 3.14159265358979323846;

// Additive blending and drawing over the level suit the glow and the core; the sparks undo both
// settings after the call.
rt::Ref<Sprite> fxSprite(FxKind k, double x, double y) {
    auto s = rt::create<Sprite>(EntityKind::of(k));
    s->set_x(x);
    s->set_y(y);
    s->set_blendMode(Sprite::BlendMode::Add);
    s->set_isLevelOver(true);
    return s;
}

}  // namespace
}  // namespace warp

QV_REFLECT(ent::fx::Warp, "ent.fx.Warp") {
    b.field("startY", &Warp::startY);
    b.field("toY", &Warp::toY);
}

void Warp::construct(double x, double y, std::vector<rt::Ref<Entity>> list) {
    effects.clear();
    Entity::construct(EntityKind::of(FxKind::FxWarp1), x, y);
    ent = std::move(list);
    // Both heights must be set before fxWarp, whose queued steps read them.
    toY = y - 0.5;
    startY = y;
    sprite->set_isLevelOver(true);
    sprite->set_blendMode(Sprite::BlendMode::Add);
    fxWarp();
}

void Warp::fxWarp() {
    using namespace warp;
    rt::Ref<Warp> self(this);
    sprite->set_alpha(0);
    // Rise.
    event->waitUntil([self](double dt) {
        auto& s = *self->sprite;
        s.set_y(s.y - 0.002 * dt);
        if (s.y < self->toY) {
            // The snap to toY matters: the glow and core steps compare the height for equality and
            // would never match if the rise stopped a fraction past it.
            s.set_y(self->toY);
            return true;
        }
        s.set_alpha(std::min(1.0, s.get_alpha() + 0.005 * dt));
        return false;
    });
    // Sparks.
    auto t = std::make_shared<double>(0);
    event->add([self, t](double dt) {
        *t += dt;
        if (*t <= 20) return;
        *t = 0;
        self->event->wait(hxd::Math::random() * 0.2, [self] {
            // A random angle and a radius below 1 place the spark in a disc centred one tile below
            // the starting height; the uniform radius crowds sparks towards the middle.
            double a = hxd::Math::random() * 2 * PI, r = hxd::Math::random();
            auto spark = fxSprite(FxKind::FxWarp4, self->sprite->x + r * std::cos(a), self->startY + 1 + r * std::sin(a));
            spark->set_blendMode(Sprite::BlendMode::None);
            spark->set_isLevelOver(false);
            Sprite::PlayOptions o;
            o.loop = false;
            o.onEnd = [spark] { endOnce(*spark); };
            spark->play(rt::String("move"), o);
        });
    });
    // Glow: rings that restart when nearly grown, larger and longer-lived once the portal stands.
    auto glow = fxSprite(FxKind::FxWarp2, sprite->x, sprite->y);
    glow->play(rt::String("move"));
    glow->setScale(0);
    effects.push_back(glow);
    struct Pulse {
        double s = 0, rate = 0.05, target = 0.3, fade = 0.04;
    };
    auto p = std::make_shared<Pulse>();
    // The step holds a bare pointer; the reference in effects keeps the glow alive until
    // releaseCallbacks.
    Sprite* gl = glow.get();
    event->add([self, p, gl](double dt) {
        gl->setScale(p->s);
        gl->set_alpha(gl->get_alpha() - p->fade * dt);
        p->s += (p->target - p->s) * p->rate * dt;
        // s covers a fraction of the remaining gap per step, so it slows down near target.
        // Restarting at nine tenths avoids that tail: 0.27 while rising, 0.9 once standing.
        if (p->s > p->target * 0.9) {
            gl->set_alpha(1);
            gl->setScale(0);
            p->s = 0;
            if (self->sprite->y == self->toY) {
                p->target = 1;
                p->rate += 0.002;
                p->fade -= 0.001;
            }
        }
    });
    // Core, once standing.
    event->waitUntil([self](double) {
        if (self->sprite->y != self->toY) return false;
        auto core = fxSprite(FxKind::FxWarp3, self->sprite->x, self->sprite->y);
        core->play(rt::String("move"));
        self->effects.push_back(core);
        return true;
    });
    // Camera shakes, then the capture.
    if (game && game->scroll) game->scroll->shake(self, 0.1, 8);
    event->wait(4, [self] {
        if (self->game && self->game->scroll) self->game->scroll->shake(self, 0.3, 9);
    });
    event->wait(8, [self] {
        self->fxNpc();
        if (self->game && self->game->scroll) self->game->scroll->shake(self, 0.5, 5);
    });
}

void Warp::fxNpc() { WarpSwirl::start(*this, ent, false); }

void Warp::update(double dt) {
    Entity::update(dt);
    // Comes after the base update, to copy the height the sprite has by then.
    for (auto& e : effects) e->set_y(sprite->y);
}

void Warp::remove() {
    for (auto& e : effects) e->remove();
    Entity::remove();
}

void Warp::releaseCallbacks() {
    Entity::releaseCallbacks();
    effects.clear();
    ent.clear();
}

}  // namespace ent::fx
