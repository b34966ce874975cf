/*
 * Blows streaks of air above a fan, topping them up by at most one per update whenever fewer than
 * the limit are alive. construct places the batch with its origin one tile above the fan's
 * position and registers step on the game's event queue. From then on step spawns, moves, fades
 * and removes the streaks, and drops the batch when the fan goes.
 */
#include "ent/fx/FanWind.h"

#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "h2d/col/Bounds.h"
#include "h3d/Buffer.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::FanWind, "ent.fx.FanWind") {}

void FanWind::construct(Entity* f) {
    game = Game::inst.get();
    fan = f;
    tile = h2d::Tile::fromColor(0xDCF3FA, 1, 5);
    if (!game || !game->level || !f || !f->sprite) return;
    double c = game->level->cellSize;
    s = rt::create<h2d::SpriteBatch>(tile);
    s->setPos(f->sprite->x * c, (f->sprite->y - 1) * c);
    game->level->root2d->addChildAt(s, Const::LAYER_UNDER);
    rt::Ref<FanWind> self(this);
    game->event->waitUntil([self](double dt) { return self->step(dt); });
}

bool FanWind::step(double dt) {
    using hxd::Math;
    if (!s) return true;
    // The wind blows as long as its fan is in the world.
    if (!fan || fan->isRemoved()) {
        s->h2d::Sprite::remove();
        s = nullptr;
        streaks.clear();
        return true;
    }
    double c = game->level ? game->level->cellSize : 16;
    if (streaks.size() < MAX_STREAKS) {
        auto& b = *fan->hitBounds;
        auto el = s->alloc(tile->sub(0, 0, 1, 1));
        el->x = (b.xMin + Math::random() * (b.xMax - b.xMin)) * c;
        el->y = 0;
        streaks.push_back(Streak{el, 0, 0.004 + 0.002 * Math::srand(1)});
    }
    // Erasing shifts the next streak into slot i, so the index advances only for survivors.
    for (size_t i = 0; i < streaks.size();) {
        auto& st = streaks[i];
        auto& el = *st.bmp;
        el.y += st.speed * c;
        // Up is negative y: speed starts at 0 and grows ever more negative.
        st.speed -= st.dy * dt;
        // A height of 4 may still grow, so a streak stops at 5, the full tile.
        if (el.t->height <= 4 && Math::random() < 0.05 * game->dt) el.t = tile->sub(0, 0, 1, el.t->height + 1);
        if (el.y < -3 * c) el.a -= 0.05 * dt;
        if (el.y < -5 * c) {
            el.remove();
            streaks.erase(streaks.begin() + std::ptrdiff_t(i));
            continue;
        }
        i++;
    }
    return false;
}

}  // namespace ent::fx
