/*
 * Breaks an entity's picture into flying pieces, or throws 3D drops in its place when the period
 * is 2. construct chooses the path; explode2D cuts one-pixel tiles out of the current frame into a
 * sprite batch, and explode3D fills a particle system. Both read the entity only while
 * constructing, then register a per-step callback that holds the batch or the particles, so
 * neither the entity nor this object is needed afterwards. The game mode sets the first velocities
 * and the rules of movement, and a mode without rules throws.
 */
#include "ent/fx/Explode.h"

#include <algorithm>
#include <cmath>

#include "ent/Entity.h"
#include "ent/fx/Pace.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace ent::fx {

namespace explode {
namespace {

constexpr double PI = 3.14159265358979323846;

// The error of a game mode the bursts have no rule for.
[[noreturn]] void failUnknownMode() { rt::throwError(rt::Value(rt::String("TODO"))); }

// Pieces are placed in pixels relative to the batch, the level in cells. With the batch at 160, a
// piece at 8 and cells of 16, the column tested is 168 / 16 = 10.5.
bool blockedPx(Game& g, const Explode::Burst& b, double x, double y) {
    return g.level->fcollide((b.batch->x + x) / b.cell, (b.batch->y + y) / b.cell);
}

// The first velocity of a new piece by the entity's kind, then by the game mode.
void initialVelocity(Game& g, Entity& e, Explode::Burst& b, Explode::EPart& p, int32_t offY, int32_t height,
                     int32_t py) {
    using hxd::Math;
    // The two kinds handled first return early, so the mode's rules below do not replace their
    // velocity.
    if (e.kind.tag == EntityKind::EMob && e.kind.name == rt::String("PBoard")) {
        p.vx = Math::srand(1);
        p.vy = Math::random();
        return;
    }
    if (e.kind.tag == EntityKind::EProjectile && e.kind.projectile.tag == ProjectileKind::PSlashHero) {
        double d = e.sprite->dir == 4 ? 1 : -1;
        p.vx = (0.3 + 0.7 * Math::random()) * d;
        p.vy = -1.5 * Math::random();
        p.gravity = 0.1 + Math::srand(0.02);
        b.batch->set_colorKey(0);
        return;
    }
    switch (g.mode) {
    case Game::TopDown:
    case Game::WorldMap: {
        auto t = g.state ? g.state->currentTime : std::optional<int32_t>();
        // An unset period counts like 0 and 3.
        double s = !t || *t == 0 || *t == 3 ? 1.4 : 1.8;
        p.vx = Math::srand(s);
        p.vy = Math::srand(s);
        break;
    }
    case Game::Platform:
        if (b.finalBoss) {
            // Any direction, at a speed from 0.5 to 2.5; one piece in five goes twice as fast.
            double a = Math::srand(PI);
            double v = 0.5 + 2 * Math::random();
            if (Math::random() < 0.2) v *= 2;
            p.vx = std::cos(a) * v;
            p.vy = std::sin(a) * v;
            b.batch->set_colorKey(0);
        } else {
            p.vx = Math::srand(0.8);
            if (Math::random() < 0.2) p.vx *= 3;
            p.vy = -1.5 * Math::random();
            if (Math::random() < 0.2) p.vy *= 2;
            p.gravity = 0.1 + Math::srand(0.02);
        }
        break;
    case Game::Shooter:
        p.vx = Math::srand(2);
        p.vy = Math::srand(2);
        break;
    case Game::Brawler:
        p.vx = Math::srand(1);
        p.vy = -1.5 * Math::random();
        // Height above the piece's own ground, so higher rows fall further: with offY 0 and height
        // 32, row 0 starts at 18 and row 31 at 2.5.
        p.z = (offY + height - py) * 0.5 + 2;
        break;
    default:
        failUnknownMode();
    }
}

// One step of one piece by the rules of the mode.
void movePiece(Game& g, Explode::Burst& b, Explode::EPart& p, double dt) {
    auto& e = *p.pix;
    switch (g.mode) {
    case Game::TopDown:
    case Game::WorldMap:
    case Game::Shooter:
        e.x += p.vx * dt;
        e.y += p.vy * dt;
        // A piece starting at alpha 1 is gone after about 20 steps of 1.
        e.a -= 0.05 * dt;
        p.vx *= std::pow(0.9, dt);
        p.vy = p.vy * std::pow(0.9, dt) + 0.02 * dt;
        break;
    case Game::Platform:
        if (b.finalBoss) {
            e.x += p.vx * dt;
            e.y += p.vy * dt;
            p.vx *= std::pow(0.95, dt);
            p.vy *= std::pow(0.95, dt);
            e.a -= 0.035 * dt;
            break;
        }
        // A vertical hit keeps 20% to 60% of the speed; taking the smaller of two random numbers
        // favours weak bounces. It is settled before the sideways test, which uses the new vy, so
        // landing on a floor does not by itself turn vx round.
        if (blockedPx(g, b, e.x, e.y + p.vy * dt)) {
            double r1 = 0.4 * hxd::Math::random(), r2 = 0.4 * hxd::Math::random();
            p.vy = -p.vy * (0.2 + std::min(r1, r2));
            p.bounce += 1;
        }
        if (blockedPx(g, b, e.x + p.vx * dt, e.y + p.vy * dt)) p.vx = -p.vx;
        e.x += p.vx * dt;
        e.y += p.vy * dt;
        p.vx *= std::pow(0.98, dt);
        p.vy += p.gravity * dt;
        // Fading waits for the first bounce. The time limit, reached after about 120 steps of 1,
        // also ends pieces that never land.
        if (p.bounce > 0 || b.time > 2) e.a -= 0.025 * dt;
        break;
    case Game::Brawler:
        if (blockedPx(g, b, e.x + p.vx * dt, e.y + p.vy * dt)) p.vx = -p.vx;
        e.x += p.vx * dt;
        e.y += p.vy * dt;
        p.vx *= std::pow(0.98, dt);
        p.vy += 0.1 * dt;
        // z mirrors the fall in y: the drawing uses y, while z only tells when the piece reaches
        // its ground.
        p.z -= p.vy * dt;
        if (p.z < 0) {
            // Keeps 25% to 50% of the speed; turning z positive puts the piece back above the
            // ground.
            p.vy = -p.vy * (0.5 - 0.25 * hxd::Math::random());
            p.bounce += 1;
            p.z = -p.z;
        }
        if (p.bounce > 0 || b.time > 2) e.a -= 0.025 * dt;
        break;
    default:
        failUnknownMode();
    }
}

// One step of the 3D drops; true once none is left.
bool step3D(Game& g, h3d::parts::Particles& P, double dt) {
    if (!P.head) {
        P.remove();
        return true;
    }
    double gr = 0.01 * dt, f = 0.025 * dt;
    // In these two modes y is the vertical axis and takes the gravity; in the others z does, over
    // the level's ground height.
    bool planar = g.mode == Game::Platform || g.mode == Game::Shooter;
    auto blocked = [&](double x, double y) { return g.level && g.level->fcollide(x, y); };
    for (auto* p = P.head; p;) {
        // Read first, because p may be removed before the loop moves on.
        auto* next = p->next;
        if (planar) {
            if (blocked(p->x, p->y + p->fy * dt)) {
                p->fy = -0.5 * p->fy;
                // Here fz is a flag and not a speed: it starts at 0, each vertical hit flips it
                // between 0 and 1, and the drop fades only while it is 0.
                p->fz = 1 - p->fz;
            }
            if (blocked(p->x + p->fx * dt, p->y + p->fy * dt)) p->fx = -p->fx;
            p->x += p->fx * dt;
            p->y += p->fy * dt;
            p->fx *= std::pow(0.98, dt);
            p->fy += gr;
            if (p->fz == 0) p->a -= f;
        } else {
            double x0 = p->x, y0 = p->y;
            p->x += p->fx * dt;
            p->y += p->fy * dt;
            p->z += p->fz * dt;
            // The move is undone, and as the test does not tell which side was hit, one axis
            // chosen at random is reversed.
            if (blocked(p->x, p->y)) {
                p->x = x0;
                p->y = y0;
                if (hxd::Math::random() < 0.5) p->fx = -p->fx;
                else p->fy = -p->fy;
            }
            double h = g.level ? g.level->getHeight(p->x, p->y, p->z) : 0;
            if (p->z < h) {
                p->z = h;
                p->fx *= 0.9;
                // The rebound keeps 45% of the vertical speed.
                p->fz = -0.5 * 0.9 * p->fz;
            }
            p->fx *= std::pow(0.98, dt);
            p->fy *= std::pow(0.98, dt);
            p->fz -= gr;
            // Fades only while the vertical speed is small, which includes the top of a jump.
            // Launched at 0.135, a drop starts fading on its fourth step of 1, when fz is 0.095.
            if (std::abs(p->fz) < 0.1) p->a -= f;
        }
        if (p->a <= 0) p->remove();
        p = next;
    }
    return false;
}

}  // namespace
}  // namespace explode

QV_REFLECT(ent::fx::Explode, "ent.fx.Explode") {}

bool Explode::keepsSprite(const Entity& e) {
    static const char* const KEEP[] = {"ent.p.projectiles.DezaSlash", "ent.dd.Box", "ent.p.projectiles.EyeBatBolt",
                                       "ent.p.projectiles.ShellBolt", "ent.p.projectiles.CloportePike"};
    // Climbs the class chain, so subclasses of the listed classes keep their sprite too.
    for (auto* c = e.getClass(); c; c = c->super())
        for (const char* k : KEEP)
            if (c->name() == rt::String(k)) return true;
    return false;
}

// A temporary entity carries position, height and rotation into construct, and can be removed at
// once because the burst keeps no reference to it.
void Explode::sparksAt(double x, double y, double z, double rotation) {
    auto marker = rt::create<Entity>(EntityKind::plain(EntityKind::ENull), x, y);
    marker->sprite->set_z(z);
    marker->set_rotation(rotation);
    rt::create<Explode>(marker.get(), std::nullopt, std::nullopt, nullptr, 0.3);
    marker->remove();
}

// The sizes, ratio and onEnd reach the 2D path only.
void Explode::construct(Entity* e, std::optional<int32_t> width, std::optional<int32_t> height,
                        rt::Callback<void()> onEnd, double ratio) {
    game = Game::inst.get();
    if (game && game->state && game->state->currentTime == 2)
        explode3D(e);
    else
        explode2D(e, width, height, std::move(onEnd), ratio);
}

void Explode::explode2D(Entity* e, std::optional<int32_t> width, std::optional<int32_t> height,
                        rt::Callback<void()> onEnd, double ratio) {
    using namespace explode;
    Game& g = *game;
    // Checked before anything changes, so an unknown mode throws with the entity's sprite still in
    // place. The range test relies on TopDown being the lowest mode and Brawler the highest.
    if (g.mode < Game::TopDown || g.mode > Game::Brawler) failUnknownMode();
    auto b = rt::create<Burst>();
    burst = b;
    b->onEnd = std::move(onEnd);
    b->cell = g.level->cellSize;
    b->finalBoss = g.mode == Game::Platform && g.level->id() == rt::String("SFinalBoss");
    auto tile = e->sprite->getCurrentTile();
    if (!tile) tile = h2d::Tile::fromColor(0, 1, 1, 0);  // no frame shown: an empty burst
    b->batch = rt::create<h2d::SpriteBatch>(tile);
    // Height is subtracted from y, so a raised entity bursts higher on the screen.
    b->batch->setPos(e->sprite->x * b->cell, (e->sprite->y - e->sprite->get_z()) * b->cell);
    g.level->root2d->addChildAt(b->batch, Const::LAYER_HERO + 1);
    if (!keepsSprite(*e)) e->sprite->remove();

    int32_t w = width.value_or(int32_t(tile->width)), h = height.value_or(int32_t(tile->height));
    // Centres a smaller area in the frame: 16 of 32 pixels leaves an offset of 8.
    int32_t offX = int32_t((tile->width - w) * 0.5), offY = int32_t((tile->height - h) * 0.5);
    // Runs until the count reaches area × ratio, rounded up: 16 × 16 at 0.3 is 76.8, so 77 pieces.
    // A ratio of 0 makes none, and the first step then ends the burst.
    while (double(w) * h * ratio > double(b->parts.size())) {
        int32_t px = int32_t(hxd::Math::random() * w + offX);
        int32_t py = int32_t(hxd::Math::random() * h + offY);
        auto el = b->batch->alloc(tile->sub(px, py, 1, 1));
        // Adding the tile's own offset puts each pixel where the frame showed it.
        el->x = tile->dx + px;
        el->y = tile->dy + py;
        b->parts.push_back(EPart{el});
        initialVelocity(g, *e, *b, b->parts.back(), offY, h, py);
        // A piece that starts inside a blocked cell is dropped and drawn again. After MAX_DROPS
        // such pieces they are kept, or a burst wholly inside a wall would loop for good.
        if (g.mode != Game::TopDown && b->dropped < MAX_DROPS && blockedPx(g, *b, el->x, el->y)) {
            el->remove();
            b->parts.pop_back();
            b->dropped++;
        }
    }
    Game* gp = game;
    g.event->waitUntil([gp, b](double dt) { return step2D(*gp, *b, effectStep(gp, dt)); });
}

bool Explode::step2D(Game& g, Burst& b, double dt) {
    // Tested before moving, so the batch goes and onEnd runs on the step after the last piece has
    // faded.
    if (b.parts.empty()) {
        b.batch->h2d::Sprite::remove();
        if (auto cb = std::move(b.onEnd)) cb();
        return true;
    }
    if (g.mode == Game::Platform || g.mode == Game::Brawler) b.time += dt / 60;
    size_t kept = 0;
    for (size_t i = 0; i < b.parts.size(); i++) {
        auto& p = b.parts[i];
        explode::movePiece(g, b, p, dt);
        if (p.pix->a <= 0) {
            p.pix->remove();
            continue;
        }
        // Closes the gaps in place: survivors move down in order and the resize cuts the tail,
        // with no erase for each faded piece.
        if (kept != i) b.parts[kept] = std::move(p);
        kept++;
    }
    b.parts.resize(kept);
    return false;
}

void Explode::explode3D(Entity* e) {
    using hxd::Math;
    Game& g = *game;
    rt::Ref<h3d::mat::Texture> tex;
    if (auto img = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("futur/fx/bluedrop01/texture[ALPHA].png")))
        tex = rt::Ref<h3d::mat::Texture>(dynamic_cast<h3d::mat::Texture*>(img->toTexture().get()));
    auto P = rt::create<h3d::parts::Particles>(tex, g.level ? g.level->root3d : nullptr);
    drops = P;
    P->set_hasColor(true);
    P->sortMode = h3d::parts::SortMode::Sort;
    auto& s = *e->sprite;
    for (int i = 0; i < 7; i++) {
        auto* p = P->alloc();
        p->size = 0.1 + 0.15 * Math::random();
        p->x = s.x;
        p->y = s.y;
        p->z = s.get_z();
        if (g.mode == Game::Platform) {
            p->x += Math::srand(0.5);
            p->y += Math::srand(1);
            double v = 0.03 + 0.07 * Math::random();
            // Direction 4 throws the drops towards positive x, any other towards negative x.
            p->fx = s.dir == 4 ? v : -v;
            p->fy = -0.16 * Math::random();
            p->fz = 0;
        } else if (g.mode == Game::Shooter) {
            double a = 2 * explode::PI * Math::random();
            // The added 0.03 shifts the whole ring of directions, so x speeds run from -0.07 to
            // 0.13.
            p->fx = 0.1 * std::cos(a) + 0.03;
            p->fy = 0.1 * std::sin(a) + 0.03;
            p->fz = 0;
            p->size *= 1.5;
        } else {
            // Within 45° either side of the entity's rotation.
            double a = e->get_rotation() + Math::srand(explode::PI / 4);
            double v = (1 + 0.5 * Math::random()) * 0.08;
            p->fx = v * std::cos(a);
            p->fy = v * std::sin(a);
            p->fz = (1 + 0.5 * Math::random()) * 0.1;
            // Starts five steps ahead along the path, 0.4 to 0.6 away from the entity's centre.
            p->x += 5 * p->fx;
            p->y += 5 * p->fy;
        }
    }
    Game* gp = game;
    g.event->waitUntil([gp, P](double dt) { return explode::step3D(*gp, *P, effectStep(gp, dt)); });
}

}  // namespace ent::fx
