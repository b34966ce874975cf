/*
 * Turns characters into pixel batches and moves the pixels until they fade out. start queues one
 * step per character on the game's queue, while the growth of the radius and the final wait run on
 * the portal's own queue. The two sides meet in a shared Capture: the swirls read its radius and
 * lower its count of lists, and the ending waits for that count to reach zero.
 */
#include "ent/fx/WarpSwirl.h"

#include <cmath>
#include <memory>

#include "ent/Entity.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Buffer.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "map/fx/Env.h"

namespace ent::fx {

namespace warp_swirl {
namespace {

constexpr double PI = 3.14159265358979323846;

struct Particle {
    rt::Ref<h2d::BatchElement> pix;
    double sp = 0, da = 0;
};

struct Capture {
    // r1 drives the phase of the colour flash and r2 is the capture radius in cells; both grow
    // with time on the portal's queue.
    double r1 = 0, r2 = 1.2;
    double flash = 0;
    int lists = 0;  // characters whose particles are still swirling
    bool ended = false;
};

}  // namespace
}  // namespace warp_swirl

void WarpSwirl::start(Entity& portal, const std::vector<rt::Ref<Entity>>& ent, bool boss) {
    using namespace warp_swirl;
    Game* g = portal.game;
    if (!g || !g->level) return;
    rt::Ref<Entity> self(&portal);
    auto cap = std::make_shared<Capture>();
    portal.event->add([cap](double dt) {
        cap->r2 += 0.007 * dt;
        cap->r1 += 0.01 * dt;
    });
    double C = g->level->cellSize;
    for (auto& ch : ent) {
        if (!ch) continue;
        // The character leaves the world first; the reference in ent keeps its sprite readable
        // below. One without a current tile simply disappears, with no swirl to wait for.
        ch->remove();
        auto tile = ch->sprite->getCurrentTile();
        if (!tile) continue;
        auto batch = rt::create<h2d::SpriteBatch>(tile);
        batch->setPos(ch->sprite->x * C, ch->sprite->y * C);
        g->level->root2d->addChildAt(batch, Const::LAYER_HERO + 1);
        auto parts = std::make_shared<std::vector<Particle>>();
        parts->reserve(size_t(tile->width * tile->height));
        for (int j = 0; j < int(tile->width); j++)
            for (int k = 0; k < int(tile->height); k++) {
                auto el = batch->alloc(tile->sub(j, k, 1, 1));
                // The tile's own offset is added so that the pixels start exactly where the frame
                // was drawn.
                el->x = j + tile->dx;
                el->y = k + tile->dy;
                // The speed is 0.04 to 0.08 cells per step, converted to pixels by C; the last
                // value tilts the path inwards by up to 0.2 radians.
                parts->push_back(Particle{el, (hxd::Math::srand(0.02) + 0.06) * C, hxd::Math::random() * 0.2});
            }
        cap->lists++;
        g->event->waitUntil([self, cap, batch, parts, C, boss](double dt) {
            // A portal taken out of the world before the end (a level change) ends its swirls: its
            // capture radius no longer grows, so the far pixels would swirl for ever.
            if (self->isRemoved() && !cap->ended) parts->clear();
            batch->set_colorAdd(rt::create<h3d::Vector>(cap->flash, cap->flash, cap->flash));
            // The flash follows a sine until it passes its threshold, then holds: at about 143
            // units of dt for the plain warp, where sin(1.43) reaches 0.99, and about 175 for the
            // boss, where sin(0.524) reaches 0.5.
            if (boss)
                cap->flash = cap->flash >= 0.5 ? 0.5 : std::abs(std::sin(cap->r1 * 0.3));
            else
                cap->flash = cap->flash >= 0.99 ? 1 : std::abs(std::sin(cap->r1));
            if (parts->empty()) {
                batch->h2d::Sprite::remove();
                cap->lists--;
                return true;
            }
            size_t kept = 0;
            for (size_t i = 0; i < parts->size(); i++) {
                auto& p = (*parts)[i];
                auto& e = *p.pix;
                double px = (batch->x + e.x) / C, py = (batch->y + e.y) / C;
                // The random term is drawn anew at each test, so the edge of the capture is ragged
                // and pixels near it move in fits and starts.
                if (self->getDistTo(nullptr, px, py) < cap->r2 + hxd::Math::srand(0.2)) {
                    double a = self->getAngTo(nullptr, px, py);
                    // Adding a quarter turn to the angle from the portal gives the orbit, and a
                    // half turn gives a steady pull inwards of 0.3 pixels per step.
                    e.x += p.sp * std::cos(a + PI / 2 + p.da) * dt + std::cos(a + PI) * 0.3 * dt;
                    e.y += p.sp * std::sin(a + PI / 2 + p.da) * dt + std::sin(a + PI) * 0.3 * dt;
                    e.a -= 0.005 * dt;
                    // Fading happens inside the radius only. From full opacity a pixel lasts about
                    // 150 units of dt.
                    if (e.a <= 0.25) {
                        e.remove();
                        continue;
                    }
                }
                // Survivors are packed to the front in order: if B goes from A, B, C, then C moves
                // to slot 1 and the list shrinks to 2.
                if (kept != i) (*parts)[kept] = std::move(p);
                kept++;
            }
            parts->resize(kept);
            return false;
        });
    }
    // The end: once every swirl is over, a white flash and a strong shake, then the portal goes.
    portal.event->waitUntil([self, cap, g](double) {
        // With no swirl started the count is already zero, so the ending begins at the first
        // check.
        if (cap->lists > 0) return false;
        cap->ended = true;
        self->event->wait(0.3, [self, g] {
            if (g->env) g->env->play([g] { g->env->brightness += 1; }, nullptr, 1);
            if (g->scroll) g->scroll->shake(self, 1, 1.5);
            self->event->wait(0.1, [self] { self->remove(); });
        });
        return true;
    });
}

}  // namespace ent::fx
