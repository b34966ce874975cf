/*
 * Turns a 2D level into a side-view platform stage with its own hazards, moving parts and weather.
 * `init` works after the base's own `init`, since it edits the layers and triggers: it derives
 * lava triggers from the `lava` layer, shifts layers by a few pixels, makes lifts and falling
 * rocks from the trigger rows and finds where water drips. `update` then feeds on what `init`
 * stored, with wind and drops chosen by level id. `setWind` starts a timed callback that changes
 * `wind`, which `windUpdate` reads. Grid and scroll positions are in cells, the bitmaps made here
 * in pixels.
 */
#include "map/PlatformLevel.h"

#include <algorithm>
#include <cmath>

#include "cdb/Parser.h"
#include "ent/fx/LavaBoil.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/objects/Lift.h"
#include "game/Action.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/fx/Scene.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

QV_REFLECT(map::PlatformLevel, "map.PlatformLevel") { b.field("wind", &map::PlatformLevel::wind); }

namespace map {

namespace platform_level {
namespace {

// Four entries, matched by the `* 4) & 3` that picks one in `waterUpdate`; a change of the count
// must be made there too.
const int32_t DROP_COLORS[] = {0x55CC7F, 0x89EFBF, 0x3E8C68, 0xB9FFDF};

bool is(const rt::String& a, const char* b) { return a == rt::String(b); }

void peakWind() { Sfx::playIfPresent(rt::String("sfxBank/env/peak_wind_2sec.wav"), nullptr, 2.0); }

// The scroll centre in cells and the 2D scene's size in pixels.
struct View {
    double sx = 0, sy = 0, W = 0, H = 0;
};
// Without a game, or without its scroll or 2D scene, the fields concerned stay 0.
View viewOf(Game* g) {
    View v;
    if (g && g->scroll) v.sx = g->scroll->x, v.sy = g->scroll->y;
    if (g && g->sfx) v.W = g->sfx->width, v.H = g->sfx->height;
    return v;
}

}  // namespace
}  // namespace platform_level

int32_t PlatformLevel::cellSizeOf(int32_t era) { return era == int32_t(Game::Present) ? 12 : 7; }

void PlatformLevel::construct(rt::Value e, rt::Value d) {
    windpow = wind = 0;
    wdrop.clear();
    ZLevel2d::construct(std::move(e), std::move(d));
    // Set after the base's `construct`, so that nothing done there can replace the era's cell
    // size.
    cellSize = cellSizeOf(era());
}

void PlatformLevel::init() {
    using platform_level::is;
    ZLevel2d::init();
    Game* g = Game::inst.get();
    wind = 0;
    lavaPos.clear();
    // A reload keeps the lifts, and the block further down that makes lifts and rocks is skipped
    // as well; the two tests must agree, or lifts would be lost or doubled.
    if (!reload) {
        for (auto& l : lift)
            if (l) l->remove();
        lift.clear();
    }
    for (auto& w : windFxs)
        if (w.b) w.b->remove();
    windFxs.clear();
    rt::String id = levelId();
    // The loop walks a copy because it erases from `triggers` on the way.
    auto copy = triggers;
    for (auto& t : copy) {
        // Lava triggers from the database are dropped here; the surface cells of the `lava` layer
        // supply new ones below.
        if (t->is(Action::Lava)) {
            triggers.erase(std::find(triggers.begin(), triggers.end(), t));
        } else if (is(id, "CapitalRunner") && t->is(Action::ScrollStop) && t->width < t->height) {
            // A stop taller than wide shrinks to a vertical line at its x.
            t->width = 0;
        }
    }
    for (auto& l : layersData) {
        if (!is(l.name, "lava")) continue;
        for (auto& c : lavaSurface(l.data, width, height)) {
            lavaPos.push_back(c);
            // Each surface cell gets a trigger of one cell, and its place in `lavaPos` lets
            // `update` make bubbles there.
            triggers.push_back(
                rt::create<Trigger>(c.x, c.y, 1, 1, ActionBuilder::build(rt::Array::of({rt::Value(int(Action::Lava))}))));
        }
    }
    // Sets a layer's y outright instead of adding to it, so a second `init` does not shift it
    // further. A missing layer is an error only when `required`.
    auto offset = [&](const char* name, double y, bool required) {
        auto it = layers.find(rt::String(name));
        if (it == layers.end()) {
            if (required) rt::throwError(rt::Value("Level " + id + ": missing layer " + rt::String(name)));
            return;
        }
        it->second->set_y(y);
    };
    bool present = era() == int32_t(Game::Present);
    // The general shift comes first because later lines replace it: `ground` ends at -2 in the
    // present's `GhostForestCave` and at -1 in `PFinalBoss`.
    if (!(is(id, "WindvalleyClimb") && present)) offset("ground", 2, false);
    if (is(id, "BigThing")) {
        for (const char* n : {"ground", "ground2", "ground3", "plants"}) offset(n, 2, true);
        offset("waterx", 2, false);
    }
    if (is(id, "GhostForestCave") && present)
        for (const char* n : {"objects", "ground", "waterfall", "details", "lights", "background0", "background"})
            offset(n, -2, true);
    if (is(id, "PFinalBoss")) offset("ground", -1, true);
    if (!reload && g) {
        for (size_t i = g->entities.size(); i-- > 0;) {
            // Removing one entity may shorten the list by more than one, so the index is tested
            // again before use.
            if (i >= g->entities.size()) continue;
            auto e = g->entities[i];
            if (dynamic_cast<ent::p::objects::Lift*>(e.get()) || dynamic_cast<ent::p::objects::FallingRock*>(e.get()))
                e->remove();
        }
        if (auto rows = cdb::member(data, "triggers").as<rt::Array>())
            for (auto& row : rows->items) {
                auto list = cdb::member(row, "action").as<rt::Array>();
                if (!list) continue;
                auto a = ActionBuilder::build(list);
                if (!a) continue;
                int32_t rx = cdb::member(row, "x").toInt(), ry = cdb::member(row, "y").toInt();
                int32_t rw = cdb::member(row, "width").toInt(), rh = cdb::member(row, "height").toInt();
                // A parameter the row leaves out counts as 0.
                auto param = [&](size_t i) { return i < a->params.size() ? a->params[i].toFloat() : 0.0; };
                if (a->index == int(Action::FallRock)) {
                    rt::create<ent::p::objects::FallingRock>(rx, ry, param(0));
                } else if (a->index == int(Action::Lift)) {
                    LiftCell c = liftOf(rx, ry, rw, rh);
                    // The last two corners are inclusive cells: a row at x 10 with width 5 ends at
                    // 14.
                    lift.push_back(rt::create<ent::p::objects::Lift>(c.cx, c.cy, c.size, rx, ry, rx + rw - 1, ry + rh - 1,
                                                                      param(0), param(1)));
                }
            }
    }
    // Left empty for the levels without drips, which makes `waterUpdate` return at once.
    waterEmitter.reset();
    if (is(id, "Sewers") || is(id, "GhostForestCave")) {
        waterEmitter.emplace();
        for (int32_t x = 0; x < width; x++)
            for (int32_t y = 1; y < height; y++) {
                if (getCollideKind(x, y, true) != CollideKind::UnderWater) continue;
                // Keeps only the water's surface: the cell above must be neither under water nor
                // blocked.
                if (getCollideKind(x, y - 1, true) == CollideKind::UnderWater || collide(x, y - 1)) continue;
                // Climbs from the surface to the ceiling and stores the free cell just below it.
                // With the surface at row 20 and the ceiling at row 12, `r` runs from 18 to 12 and
                // row 13 is stored. The climb ends at the latest above the grid, where `collide`
                // is true.
                int32_t r = y - 2;
                while (!collide(x, r)) r--;
                waterEmitter->push_back({double(x), double(r + 1)});
            }
    }
}

// Finds the lava cells that are open above and have lava on both sides, so the two ends of a pool
// are left out: lava from x 3 to 7 gives 4, 5 and 6. The top row counts as open above. Keys
// outside the data read as 0, so a short or empty layer gives fewer cells or none.
std::vector<PlatformLevel::LavaCell> PlatformLevel::lavaSurface(const std::vector<int>& v, int32_t width,
                                                                int32_t height) {
    std::vector<LavaCell> out;
    int64_t n = int64_t(v.size());
    auto at = [&](int64_t k) { return k >= 0 && k < n ? v[size_t(k)] : 0; };
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            int64_t key = x + int64_t(y) * width;
            if (at(key) == 0) continue;
            if (key - width >= 0 && at(key - width) != 0) continue;
            if (key - 1 < 0 || key + 1 >= n || at(key - 1) == 0 || at(key + 1) == 0) continue;
            out.push_back({x, y});
        }
    return out;
}

// Takes the first Lift cell of the rectangle, column by column from the top, and measures the run
// to its right and the run below it. Both runs count that first cell, hence the -1: three cells in
// a row give 3 + 1 - 1 = 3, four in a column 1 + 4 - 1 = 4. The runs may go past the rectangle but
// not the grid. Without a Lift cell the result is the rectangle's corner with size 0.
PlatformLevel::LiftCell PlatformLevel::liftOf(int32_t rx, int32_t ry, int32_t rw, int32_t rh) const {
    for (int32_t x = rx; x < rx + rw; x++)
        for (int32_t y = ry; y < ry + rh; y++)
            if (getCollideKind(x, y) == CollideKind::Lift) {
                int32_t h = 0, v = 0;
                while (x + h < width && getCollideKind(x + h, y) == CollideKind::Lift) h++;
                while (y + v < height && getCollideKind(x, y + v) == CollideKind::Lift) v++;
                return {x, y, h + v - 1};
            }
    return {rx, ry, 0};
}

// While the hero jumps, his RTC and Event triggers are ignored and nothing is stored for later;
// other actions and other entities go on to the base.
void PlatformLevel::triggerAction(ent::Entity* e, Trigger& t) {
    Game* g = Game::inst.get();
    if (g && e == g->hero.get() && (t.is(Action::RTC) || t.is(Action::Event)) && g->heroApi && g->heroApi->isJumping())
        return;
    ZLevel2d::triggerAction(e, t);
}

bool PlatformLevel::collide(double x, double y) {
    // NaN passes all four comparisons, so the finite tests are what stops it before the conversion
    // to a cell key.
    if (x < 0 || y < 0 || x > width || y > height || !std::isfinite(x) || !std::isfinite(y)) return true;
    int64_t key = int64_t(x) + int64_t(y) * width;
    CollideKind k = collideTag ? collideTag->at(key) : CollideKind::Null;
    if (!collideTag || key >= int64_t(collideTag->cells.size())) return true;
    // Unlike in `Level::collide`, Kill, Pike and Lift cells let the point through here.
    switch (k) {
        case CollideKind::No:
        case CollideKind::Kill:
        case CollideKind::Disable:
        case CollideKind::Pike:
        case CollideKind::Lift: return false;
        // Only a ladder's top cell blocks, which gives a floor to stand on: for a ladder in rows 5
        // to 9, row 5 blocks and rows 6 to 9 do not.
        case CollideKind::Ladder: return collideTag->at(key - width) != CollideKind::Ladder;
        default: return true;
    }
}

void PlatformLevel::addEntities() {
    using platform_level::is;
    // Monsters: a spawn point, or the platform monster at once when its kind's flag bit 0 is set;
    // the variant row's flags play no part here.
    auto saved = factories;
    int32_t savedFlags = flags;
    flags &= ~2;
    // Used by the base's `addEntities` in place of the level's usual factory. An unknown kind
    // stops the loading with an error, and the row's id is taken over only when it is a string.
    factories.mob = [this](const rt::Value& m, double x, double y) -> rt::Ref<ent::Entity> {
        rt::String kind = cdb::member(m, "kind").asString();
        auto mob = ent::p::Mob::create(kind, cdb::member(m, "value"), x, y);
        if (!mob) rt::throwError(rt::Value("Level " + levelId() + ": no platform monster " + kind));
        rt::Value id = cdb::member(m, "id");
        if (id.isString()) mob->id = id.asString();
        return mob;
    };
    // Puts the factories and flags back when the function ends, also when the monster factory
    // throws.
    struct Restore {
        PlatformLevel* l;
        Factories f;
        int32_t flags;
        ~Restore() {
            l->factories = f;
            l->flags = flags;
        }
    } restore{this, saved, savedFlags};
    ZLevel2d::addEntities();
}

void PlatformLevel::update(double dt) {
    using platform_level::is;
    ZLevel2d::update(dt);
    Game* g = Game::inst.get();
    if (g && g->hero)
        for (auto& c : lavaPos) {
            double dx = c.x - g->hero->sprite->x, dy = c.y - g->hero->sprite->y;
            // Sprite positions are in cells here, so bubbles appear only within 16 cells of the
            // hero. The chance is per cell and update: 30 cells in reach give about 6 in 100.
            if (std::sqrt(dx * dx + dy * dy) <= 16 && hxd::Math::random() <= 0.002) rt::create<ent::fx::LavaBoil>(c.x, c.y);
        }
    rt::String id = levelId();
    if (is(id, "BigThing")) windUpdate(dt);
    if (is(id, "Sewers") || is(id, "GhostForestCave")) waterUpdate(dt);
}

// Makes the wind blow in gusts: the target switches between `s` and 0 every 120 units of time, and
// `wind` moves towards it by 0.01 per unit. For `s` = 1 from still air it climbs for about 100
// units and stays near 1 for about 20 before falling. Without an event queue only `windpow`
// changes.
void PlatformLevel::setWind(double s) {
    windpow = s;
    auto target = ent::makeCell(s), timer = ent::makeCell(120.0);
    if (s != 0) platform_level::peakWind();
    Game* g = Game::inst.get();
    if (!g || !g->event) return;
    rt::Ref<PlatformLevel> self(this);
    g->event->waitUntil([self, s, target, timer](double dt) {
        // A call with another strength ends this callback and leaves `wind` to the new one; so
        // does disposing of the level, which the captured reference keeps alive until then.
        if (self->windpow != s || self->disposed) return true;
        if (std::abs(target->value - self->wind) < 0.01) {
            self->wind = target->value;
            // Once the wind has died down after `setWind(0)` there is nothing left to do; a
            // positive strength keeps the callback running through its calm spells.
            if (self->windpow == 0) return true;
        }
        self->wind += self->wind < target->value ? 0.01 * dt : -0.01 * dt;
        timer->value -= dt;
        if (timer->value < 0) {
            timer->value = 120;
            target->value = target->value != 0 ? 0 : self->windpow;
            if (target->value != 0) platform_level::peakWind();
        }
        return false;
    });
}

void PlatformLevel::addLeaf() {
    auto loader = hxd::Res::get_loader();
    rt::String path("platform/present/fx/leaf.png");
    if (!loader || !loader->exists(path)) return;
    auto v = platform_level::viewOf(Game::inst.get());
    auto t = loader->loadCache<hxd::res::Image>(path)->toTile();
    // One of four frames, 16 pixels wide; the offset of -8 puts the origin in the middle, so the
    // leaf spins about its centre.
    auto b = rt::create<h2d::Bitmap>(t->sub(16 * int(hxd::Math::random() * 4), 0, 16, 16, -8, -8));
    b->setPos(v.sx * cellSize + v.W, v.sy * cellSize - v.H * 0.5 + hxd::Math::random() * v.H);
    root2d->add(b, Const::LAYER_HERO + 1);
    windFxs.push_back({b, wind * 3 + 3 + hxd::Math::random() * 4, hxd::Math::srand(0.2)});
}

void PlatformLevel::windUpdate(double dt) {
    auto v = platform_level::viewOf(Game::inst.get());
    // In still air a streak still appears in about 5 of 100 updates; from a `wind` of 0.95 on, one
    // comes at each update.
    if (hxd::Math::random() < wind + 0.05) {
        auto b = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xF9F1DA));
        // A plain colour tile stretched to 10 to 40 pixels in still air and 20 to 50 from `wind` 1
        // on.
        b->set_scaleX(std::min(wind, 1.0) * 10 + 10 + hxd::Math::random() * 30);
        b->setPos(v.sx * cellSize + v.W, v.sy * cellSize - v.H * 0.5 + hxd::Math::random() * v.H);
        b->alpha = 0.3 + hxd::Math::random() * 0.2;
        root2d->add(b, Const::LAYER_HERO + 1);
        windFxs.push_back({b, wind * 8 + 8 + hxd::Math::random() * 6, 0});
    }
    if (hxd::Math::random() < wind * 0.5) addLeaf();
    for (size_t i = 0; i < windFxs.size();) {
        auto& w = windFxs[i];
        w.b->set_x(w.b->x - w.sp * dt);
        w.b->set_rotation(w.b->rotation + w.rot);
        // The limit is measured from the level's left edge, not the view's, so streaks and leaves
        // cross the whole level first.
        if (w.b->x < -v.W) {
            w.b->remove();
            windFxs.erase(windFxs.begin() + long(i));
        } else {
            i++;
        }
    }
}

void PlatformLevel::waterUpdate(double dt) {
    if (!waterEmitter || waterEmitter->empty()) return;
    Game* g = Game::inst.get();
    if (hxd::Math::random() < 0.1) {
        auto b = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(platform_level::DROP_COLORS[int(hxd::Math::random() * 4) & 3]));
        root2d->add(b, Const::LAYER_HERO);
        auto& e = (*waterEmitter)[size_t(hxd::Math::random() * double(waterEmitter->size())) % waterEmitter->size()];
        // Keeps the drop inside its column: with 12-pixel cells the offset is 2 to 9, with 7-pixel
        // cells 2 to 4.
        b->setPos(e.x * cellSize + 2 + int(hxd::Math::random() * std::max(1, cellSize - 4)), (e.y + 1) * cellSize - 2);
        b->alpha = 0;
        wdrop.push_back({b, 0});
    }
    auto v = platform_level::viewOf(g);
    for (size_t i = 0; i < wdrop.size();) {
        auto& d = wdrop[i];
        // A new drop hangs still while it fades in, for about 50 units of time; past half opacity
        // it falls, faster and faster.
        if (d.p->alpha <= 0.5) {
            d.p->alpha = std::min(d.p->alpha + 0.01 * dt, 1.0);
            i++;
            continue;
        }
        d.p->set_y(d.p->y + d.sp * dt);
        d.sp += 0.05 * dt;
        double px = d.p->x / cellSize, py = d.p->y / cellSize;
        // The drop lands on anything solid, or when the point 3 pixels below it is in an
        // UnderWater overlay.
        bool landed = fcollide(px, py) || getCollideKind(rt::truncToInt(px), rt::truncToInt((d.p->y + 3) / cellSize), true) ==
                                              CollideKind::UnderWater;
        if (!landed) {
            i++;
            continue;
        }
        // Half the view in cells, so that only drops landing on screen are heard.
        double hw = v.W * 0.5 / cellSize, hh = v.H * 0.5 / cellSize;
        if (px > v.sx - hw && px < v.sx + hw && py > v.sy - hh && py < v.sy + hh)
            Sfx::playIfPresent(rt::String("sfxBank/env/plic.ogg"));
        d.p->remove();
        wdrop.erase(wdrop.begin() + long(i));
    }
}

void PlatformLevel::dispose() {
    for (auto& w : windFxs)
        if (w.b) w.b->remove();
    windFxs.clear();
    for (auto& d : wdrop)
        if (d.p) d.p->remove();
    wdrop.clear();
    ZLevel2d::dispose();
}

}  // namespace map
