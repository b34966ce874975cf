/*
 * Drives the moving scenery of a 2D world map: cloud groups that drift right and down and are
 * replaced once past the far edges, birds that wrap round the map, and smoke over a crater. `init`
 * lets the base build the level, then fills the lists and runs `update` ahead so that the sky
 * starts already spread out. `update` moves the clouds and hands over to `craterUpdate`, which
 * makes the sprite batch on first use, asks `puff` for new particles and ages the old ones. Clouds
 * and smoke are placed in pixels, birds in cells.
 */
#include "map/PWorldMap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "h2d/Layers.h"
#include "h3d/Buffer.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "rt/Reflect.h"

QV_REFLECT(map::Cloud, "map.Cloud") {
    b.field("speed", &map::Cloud::speed);
    b.field("ang", &map::Cloud::ang);
}
QV_REFLECT(map::CPart, "map.CPart") {
    b.field("sp", &map::CPart::sp);
    b.field("spMax", &map::CPart::spMax);
    b.field("lifeTime", &map::CPart::lifeTime);
}
QV_REFLECT(map::PWorldMap, "map.PWorldMap") { b.field("cloudsRot", &map::PWorldMap::cloudsRot); }

namespace map {

namespace pworldmap_impl {
namespace {


// An integer from 0 to n − 1; 0 when n is below 1.
int cloudRandInt(int n) { return n < 1 ? 0 : std::min(n - 1, int(hxd::Math::random() * n)); }

rt::Ref<h2d::Tile> worldMapPicture(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(path))->toTile();
}

}  // namespace
}  // namespace pworldmap_impl

using namespace pworldmap_impl;

// ---- a cloud

void Cloud::construct(const rt::Ref<h2d::Layers>& parent, double x, double y, double sp, double a) {
    auto t = worldMapPicture("present/fx/worldmapClouds.png");
    // Frames are 32 pixels wide: a picture 160 wide gives five, with indices 0 to 4. A narrower
    // picture still counts as one frame.
    int frames = std::max(1, t->width / 32);
    bmp = rt::create<h2d::Bitmap>(t->sub(cloudRandInt(frames) * 32, 0, 32, 48), nullptr);
    if (parent) parent->addChildAt(bmp, Const::LAYER_HERO + 10);
    bmp->set_x(x);
    bmp->set_y(y);
    speed = sp;
    ang = a;
}

void Cloud::remove() { bmp->remove(); }

void Cloud::update(double dt) {
    bmp->set_x(bmp->x + speed * std::cos(ang) * dt);
    bmp->set_y(bmp->y + speed * std::sin(ang) * dt);
}

// ---- a smoke particle

void CPart::construct(const rt::Ref<h2d::BatchElement>& e, double max, double life) {
    p = e;
    spMax = max;
    lifeTime = life;
    sp = 0;
}

void CPart::remove() {
    if (p && p->batch) p->batch->remove(p.get());
}

// ---- the world map

void PWorldMap::construct(rt::Value e, rt::Value d) {
    cloudsRot = 0.5;
    ZLevel2d::construct(std::move(e), std::move(d));
    clouds.clear();
    birds.clear();
    parts.clear();
}

void PWorldMap::init() {
    ZLevel2d::init();
    // A reload keeps the clouds, birds and smoke already there; going on would start them afresh.
    if (reload) return;
    for (auto& c : parts)
        if (c->p && S && c->p->batch == S.get()) S->remove(c->p.get());
    for (auto& g : clouds)
        for (auto& c : g) c->remove();
    for (auto& b : birds) b->remove();
    clouds.clear();
    birds.clear();
    for (int i = 0; i < GROUPS; i++) {
        clouds.push_back(addCloudGroup());
        // This long step moves all the groups made so far, so the first ones have drifted furthest
        // and the groups spread along their way. At 0.08 to 0.16 pixels per unit of time, 1000
        // units carry a cloud 80 to 160 pixels.
        update(1000);
    }
    for (int i = 0; i < BIRDS; i++) {
        auto b = addBird();
        birds.push_back(b);
        b->update(1000);
    }
}

std::vector<rt::Ref<Cloud>> PWorldMap::addCloudGroup() {
    double x0, y0;
    Bird::entryPoint(width, height, x0, y0);
    // Six to nine clouds, scattered up to 4 cells sideways and 2 cells up or down round one entry
    // point.
    int n = int(hxd::Math::random() * 4 + 6);
    std::vector<rt::Ref<Cloud>> group;
    for (int i = 0; i < n; i++) {
        double a = hxd::Math::srand(1), b = hxd::Math::srand(1);
        double sp = hxd::Math::random() * 0.08 + 0.08;
        // With `cloudsRot` at 0.5 the direction stays between 0.3 and 0.7 radians, so both parts
        // of the movement are positive. `groupOnMap` relies on this, as it tests only the right
        // and bottom edges; in another quadrant a group could leave the map unnoticed.
        double ang = cloudsRot + hxd::Math::srand(0.2);
        group.push_back(rt::create<Cloud>(root2d, (x0 + 4 * a) * cellSize, (y0 + 2 * b) * cellSize, sp, ang));
    }
    return group;
}

rt::Ref<Bird> PWorldMap::addBird() {
    double x, y;
    Bird::entryPoint(width, height, x, y);
    x += 1.5 * hxd::Math::srand(1);
    y += 1.5 * hxd::Math::srand(1);
    return rt::create<Bird>(x, y, 0.035, hxd::Math::random() * 2 * std::numbers::pi);
}

bool PWorldMap::groupOnMap(const std::vector<rt::Ref<Cloud>>& group, double w, double h) {
    for (auto& c : group)
        if (c->get_x() < w && c->get_y() < h) return true;
    return false;
}

bool PWorldMap::craterStage() {
    Game* g = Game::inst.get();
    // Without a game, a state or hero flags this is 0, and the stage counts as not reached.
    int flags = g && g->state ? g->state->heroFlags.value_or(0) : 0;
    return (flags & (1 << int(EntityFlag::FAct2))) && !(flags & (1 << int(EntityFlag::FAct3)));
}

void PWorldMap::update(double dt) {
    ZLevel2d::update(dt);
    double w = double(width) * cellSize, h = double(height) * cellSize;
    for (size_t i = 0; i < clouds.size(); i++) {
        for (auto& c : clouds[i]) c->update(dt);
        if (groupOnMap(clouds[i], w, h)) continue;
        for (auto& c : clouds[i]) c->remove();
        // The new group goes to the end and is moved later in this same pass. `i--` makes the loop
        // visit the group that slid into this place; at 0 it wraps round and the loop's `i++`
        // brings it back to 0.
        clouds.erase(clouds.begin() + std::ptrdiff_t(i));
        clouds.push_back(addCloudGroup());
        i--;
    }
    Game* g = Game::inst.get();
    for (auto& b : birds) {
        // Each bird has one chance in a hundred per update to turn by up to 3 radians either way,
        // after a random delay. The callback holds its own reference, so the bird outlives a
        // clearing of the list.
        if (hxd::Math::random() < 0.01 && g && g->event) {
            double t = b->targetRotation + hxd::Math::srand(3);
            rt::Ref<Bird> bird = b;
            g->event->wait(hxd::Math::random(), [bird, t] { bird->targetRotation = t; });
        }
        auto& s = *b->sprite;
        // A bird more than 10 cells outside one edge comes back 10 cells outside the opposite one.
        if (s.x < -10) s.set_x(width + 10);
        else if (s.x > width + 10) s.set_x(-10);
        if (s.y < -10) s.set_y(height + 10);
        else if (s.y > height + 10) s.set_y(-10);
    }
    if (g && g->canSave && craterStage()) craterUpdate(dt);
}

void PWorldMap::craterUpdate(double dt) {
    Game* g = Game::inst.get();
    if (!S) {
        craterTile = worldMapPicture("present/objects/bigCrater.png");
        S = rt::create<h2d::SpriteBatch>(craterTile, nullptr);
        S->set_x(CRATER_X * cellSize);
        S->set_y(CRATER_Y * cellSize);
        if (root2d) root2d->addChildAt(S, Const::LAYER_HERO);
    }
    double gdt = g && g->dt > 0 ? g->dt : 1.0;
    // Dividing by the frame's time step makes the chance follow elapsed time: a half at 1, a
    // quarter at 0.5, certain from 2 on. The larger of two draws favours big puffs, of 1 to 15
    // particles.
    if (hxd::Math::random() / gdt < 0.5) puff(std::max(cloudRandInt(15), cloudRandInt(15)) + 1);
    for (size_t i = 0; i < parts.size();) {
        CPart& c = *parts[i];
        h2d::BatchElement& e = *c.p;
        e.y -= c.sp * dt;
        c.sp = std::min(c.spMax, c.sp + hxd::Math::random() * 0.02);
        c.lifeTime -= dt;
        // A particle still in its life rises and shows; one past it slows and fades.
        if (c.lifeTime > 0) {
            c.sp = std::min(c.spMax, c.sp + hxd::Math::random() * 0.02);
            c.set_alpha(std::min(c.get_alpha() + 0.1, 1.0));
            i++;
            continue;
        }
        c.sp = std::max(0.0, c.sp - hxd::Math::random() * 0.02);
        // From full opacity the fade takes 40 units of time.
        c.set_alpha(c.get_alpha() - 0.025 * dt);
        double s = hxd::Math::srand(0.01);
        e.r += s;
        e.g += s;
        e.b += s;
        if (c.get_alpha() <= 0) {
            c.remove();
            parts.erase(parts.begin() + std::ptrdiff_t(i));
            continue;
        }
        i++;
    }
}

// Picks one spot on the crater and spreads `m` particles round it in a flat ellipse. `rho` + 2
// lies between 2 and `PUFF_RADIUS` cells, and the larger of two draws favours the rim. For `m` =
// 15, `d` is 0 to 6 pixels and `e` 0 to 2. `craterTile` and `S` must exist by now.
void PWorldMap::puff(int m) {
    double phi = hxd::Math::srand(std::numbers::pi);
    double rho = std::max(hxd::Math::random(), hxd::Math::random()) * (PUFF_RADIUS - 2);
    int cw = craterTile->width, ch = craterTile->height;
    for (int i = 0; i < m; i++) {
        int d = cloudRandInt(int(m * 0.5)), e = cloudRandInt(int(m * 0.25));
        double psi = hxd::Math::srand(std::numbers::pi);
        int px = int((rho + 2) * std::cos(phi) * cellSize + std::cos(psi) * d);
        int py = int((rho + 2) * std::sin(phi) * cellSize + std::sin(psi) * e);
        int h = std::min(cloudRandInt(3), cloudRandInt(3));
        // Cut from the crater picture at the particle's own place, so that the smoke starts from
        // the pixels it covers: 1 wide and 1 to 3 high.
        auto t = craterTile->sub(int(cw * 0.5 + px), int(ch * 0.5 + py), 1, h + 1);
        auto el = S->alloc(t);
        el->x = px;
        el->y = py;
        el->a = 0;
        double v = hxd::Math::srand(0.4) + 0.15;
        el->r += v;
        el->g += v;
        el->b += v;
        double spMax = hxd::Math::random() * 0.015 + 0.02 + std::abs(std::sin(psi) * d) * 0.035;
        parts.push_back(rt::create<CPart>(el, spMax, hxd::Math::random() * 120 + 120));
    }
}

// Rows whose kind starts with `WFlyRock` are made only at the crater's stage; the other kinds pass
// at any time.
bool PWorldMap::makesMonster(const rt::Value& row) {
    rt::String kind = cdb::member(row, "kind").isNull() ? rt::String() : cdb::member(row, "kind").toString();
    return !kind.startsWith(rt::String("WFlyRock")) || craterStage();
}

void PWorldMap::addEntities() { ZLevel2d::addEntities(); }

void PWorldMap::dispose() {
    ZLevel2d::dispose();
    // Birds are removed one by one, while the clouds' bitmaps are children of `root2d` and only
    // their list is dropped.
    for (auto& b : birds) b->remove();
    birds.clear();
    clouds.clear();
    parts.clear();
}

}  // namespace map
