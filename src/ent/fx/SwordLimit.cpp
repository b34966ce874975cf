/*
 * Sheds short-lived specks around a slash sprite, as bitmaps or as leaf particles. construct
 * stores the settings and runs one of two setups, each queuing a spawner and then a mover that
 * share sparks or leaves through this object. That order matters: the mover ends as soon as it
 * finds nothing to move, so the first burst has to exist before its first check.
 */
#include "ent/fx/SwordLimit.h"

#include <cmath>
#include <memory>

#include "ent/fx/FxParticles.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::SwordLimit, "ent.fx.SwordLimit") {}

void SwordLimit::construct(Sprite* s, int32_t d, std::optional<ProjectileKind> kind, int32_t lvl) {
    game = Game::inst.get();
    size = game && game->level ? game->level->cellSize : 16;
    dir = d;
    sprite = s;
    if (kind) {
        k = *kind;
    } else {
        k.tag = ProjectileKind::PSwordLimit;
    }
    level = lvl;
    bool futur = game && game->state && game->state->currentTime == 2;
    if (futur)
        fx3D();
    else
        fx2D();
}

void SwordLimit::fx2D() {
    using hxd::Math;
    if (!game || !sprite) return;
    bool strong = k.tag == ProjectileKind::PSwordLimit2;
    auto frame = sprite->getCurrentTile();
    if (!frame) return;
    std::vector<rt::Ref<h2d::Tile>> tiles;
    for (int i = 0; i < 4; i++) {
        // The offsets are relative to the sprite's current frame: four tiles at x 0, 16, 32 and
        // 48, from row 64 for the strong kind and row 32 otherwise. The -8 shifts centre them.
        auto t = frame->sub(16 * i, strong ? 64 : 32, 16, 16);
        t->dx = -8;
        t->dy = -8;
        tiles.push_back(t);
    }
    double h = frame->height;
    rt::Ref<SwordLimit> self(this);
    // Starting at 1 makes the first pass spawn at once. Later bursts wait for one unit of dt: with
    // steps of 0.5, every second pass spawns.
    auto t = std::make_shared<double>(1);
    game->event->waitUntil([self, tiles, h, t, strong](double dt) {
        auto& sp = *self->sprite;
        if (sp.get_alpha() < 0.1) return true;
        if (*t >= 1) {
            int n = strong ? 10 : 5;
            for (int i = 0; i < n; i++) {
                auto b = rt::create<h2d::Bitmap>(tiles[size_t(Math::random() * 4) % 4]);
                // Sparks scatter by up to 0.4 of the frame height each way, 38.4 pixels for a
                // height of 96.
                b->x = sp.x * self->size + 0.4 * h * Math::srand(1);
                b->y = sp.y * self->size + 0.4 * h * Math::srand(1);
                if (self->game->level) self->game->level->root2d->addChildAt(b, Const::LAYER_HERO);
                // Sparks fly mainly along the slash's axis: for up (1) and down (9) the x speed
                // stays within 0.5 while y reaches 3, and for 4 and 6 it is the reverse.
                double a = self->dir == 1 || self->dir == 9 ? 0.5 : 3;
                double bb = self->dir == 4 || self->dir == 6 ? 0.5 : 3;
                double vx = a * Math::srand(1), vy = bb * Math::srand(1);
                self->sparks.push_back(Spark{b, vx, vy});
            }
            *t = 0;
        }
        *t += dt;
        return false;
    });
    game->event->waitUntil([self](double dt) {
        auto& list = self->sparks;
        if (list.empty()) return true;
        for (size_t i = 0; i < list.size();) {
            auto& s = list[i];
            s.pix->x += s.vx * dt;
            s.pix->y += s.vy * dt;
            // At dt 1 the speed falls by a fifth per pass, so a spark starting at 3 drifts less
            // than 15 pixels.
            s.vx *= std::pow(0.8, dt);
            s.vy *= std::pow(0.8, dt);
            s.pix->alpha -= 0.04 * dt;
            if (s.pix->alpha < 0.01) {
                s.pix->remove();
                list.erase(list.begin() + std::ptrdiff_t(i));
                // The erase ends the life of the reference s and moves the next spark to this
                // index.
                continue;
            }
            i++;
        }
        return false;
    });
}

void SwordLimit::fx3D() {
    using hxd::Math;
    if (!game || !sprite) return;
    leaves = fxParticles(*game, "futur/fx/finasp01/leaf01[ALPHA].png");
    bool topDown = game->mode == Game::TopDown, platform = game->mode == Game::Platform;
    // Top-down view halves the pace of both callbacks: a burst comes every 2 units of dt, and a
    // leaf lasts twice as long.
    double m = topDown ? 0.5 : 1.0;
    rt::Ref<SwordLimit> self(this);
    auto t = std::make_shared<double>(1);
    game->event->waitUntil([self, t, m, topDown, platform](double dt) {
        auto& sp = *self->sprite;
        if (sp.get_alpha() < 0.1) return true;
        double s = m * dt;
        if (*t >= 1) {
            for (int i = 0; i < 8; i++) {
                auto* p = self->leaves->alloc();
                p->x = sp.x + Math::srand(0.5);
                p->y = sp.y + Math::srand(1);
                // The height spread grows with the level: 0.7 either way at level 0, 2.1 at level
                // 2.
                p->z = platform ? sp.get_z() : sp.get_z() + Math::srand(1) * (self->level + 1) * 0.7;
                p->size = (0.3 + 0.1 * Math::random()) * (topDown ? 0.7 : 1);
                p->a = sp.get_alpha();
                p->fx = std::cos(sp.rotation) * 0.3 * Math::srand(1);
                p->fy = std::sin(sp.rotation) * 0.3 * Math::srand(1);
                // fz is the falling speed, dz the spin and dx the alpha lost per unit; the mover
                // reads them in these roles. From alpha 1 a leaf lasts about 20 to 50 scaled
                // units.
                p->fz = 0.015 + 0.025 * Math::random();
                p->dz = 0.25 * Math::srand(1);
                p->dx = 0.02 + 0.03 * Math::random();
            }
            *t = 0;
        }
        *t += s;
        return false;
    });
    game->event->waitUntil([self, m, platform](double dt) {
        auto& P = *self->leaves;
        // The spawner fills this list before the first check; once it is empty the whole system
        // goes.
        if (!P.head) {
            P.remove();
            return true;
        }
        double s = m * dt;
        for (auto* p = P.head; p;) {
            auto* next = p->next;
            p->x += p->fx * s;
            p->y += p->fy * s;
            // Falling is along y in the platform view, and a loss of height elsewhere.
            if (platform)
                p->y += p->fz * s;
            else
                p->z -= p->fz * s;
            p->fx *= std::pow(0.8, s);
            p->fy *= std::pow(0.8, s);
            p->a -= p->dx * s;
            p->rotation += p->dz * s;
            if (p->a < 0.01) p->remove();
            p = next;
        }
        return false;
    });
}

}  // namespace ent::fx
