/*
 * Shows one bubble as an animated picture in the level's `root2d` and moves it from a single
 * callback on the game's event queue. `construct` chooses the frames, fills a `Step` with the
 * bubble's state and hands it to that callback, which reckons in cells and converts to pixels only
 * to place the picture. The bubble is over once its alpha has run out or the level is disposed.
 */
#include "ent/p/fx/Bubble.h"

#include <algorithm>
#include <cmath>

#include "game/Data.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Function.h"

namespace ent::p::fx {

namespace bubble_impl {
namespace {

struct Step : rt::Object {
    rt::Ref<h2d::Anim> a;
    double x = 0, y = 0, sx = 0, lived = 0, vy = 0, phase = 0, top = 0, phaseSpeed = 0;
    // The callback's capture keeps the step alive after `construct` returns, so the picture goes
    // and the count drops when the queue lets the callback go.
    ~Step() override {
        if (a) a->remove();
        Bubble::live--;
    }
};

}  // namespace
}  // namespace bubble_impl

void Bubble::construct(bool single, double x, double y) {
    using bubble_impl::Step;
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->event) return;
    rt::Ref<map::Level> level = g->level;
    auto loader = hxd::Res::get_loader();
    rt::String path("past/fx/bubble.png");
    std::vector<rt::Ref<h2d::Tile>> frames;
    if (loader && loader->exists(path)) {
        auto t = loader->loadCache<hxd::res::Image>(path)->toTile();
        if (single || hxd::Math::random() < 0.5) {
            if (t->width >= 16 && t->height >= 16) frames.push_back(t->sub(0, 0, 16, 16, -8, -8));
        } else {
            for (int fx = 0; fx + 16 <= t->width; fx += 16) frames.push_back(t->sub(fx, 0, 16, 16, -8, -8));
        }
    }
    auto s = rt::create<Step>();
    live++;
    s->a = rt::create<h2d::Anim>(frames, 0.6 * 15);
    s->a->loop = false;
    s->a->alpha = 1;
    level->root2d->add(s->a, Const::LAYER_HERO);
    s->x = s->sx = x;
    s->y = y;
    s->top = hxd::Math::random() * 0.05 + 0.05;
    s->phaseSpeed = hxd::Math::random() * 0.2 + 0.1;
    int32_t cs = level->cellSize > 0 ? level->cellSize : 16;
    s->a->setPos(x * cs, y * cs);
    g->event->waitUntil([s, level, cs](double dt) {
        double d = 0.8 * dt;
        if (s->a->alpha <= 0 || level->disposed) return true;
        auto water = [&](double yy) {
            return level->getCollideKind(rt::truncToInt(s->x), rt::truncToInt(yy), true) == map::CollideKind::UnderWater;
        };
        // These tests look one cell higher than those for rising, so a bubble can fade while still
        // climbing. At dt 1, d is 0.8: the age limit passes after about 250 steps, and a full fade
        // at 0.04 a step takes about 25.
        if (s->lived > 200 || !water(s->y - 1) || level->collide(s->x, s->y - 2)) s->a->alpha -= 0.05 * d;
        if (water(s->y) && !level->collide(s->x, s->y - 1)) {
            // The sway is measured from the starting column, not added up, so x stays within 0.1
            // cell of `sx`.
            s->x = s->sx + std::sin(s->phase) * 0.1;
            s->phase += d * s->phaseSpeed;
            s->y -= d * s->vy;
            s->vy = std::min(s->top, s->vy + 0.01 * d);
        }
        s->lived += d;
        s->a->setPos(s->x * cs, s->y * cs);
        return false;
    });
}

}  // namespace ent::p::fx
