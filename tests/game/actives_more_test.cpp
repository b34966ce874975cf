// Interactive objects met in the field, headless: the bush and its blade, the box's flag, dynamite
// (falling, pushing, crushing, the blast and its replacement, a bomb's flame setting it off), the
// rock generator's strip, the light-walk puzzle's paths, light plates, the crater's break-up, the
// lava and the volcano, and item receptions that overlap.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/Active.h"
#include "ent/active/Box.h"
#include "ent/active/Breakable.h"
#include "ent/active/CheckPoint.h"
#include "ent/active/Dynamite.h"
#include "ent/z/monsters/Rocks.h"
#include "ent/active/MagiDalle.h"
#include "ent/active/PuzzleLight.h"
#include "ent/active/RockGenerator.h"
#include "ent/active/TimeSwitch.h"
#include "ent/active/Rotator.h"
#include "ent/p/Hero.h"
#include "ent/z/Hero.h"
#include "game/Action.h"
#include "map/Trigger.h"
#include "rt/Error.h"
#include "ent/z/Mob.h"
#include "ent/z/fx/Bomb.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Texture.h"
#include "hxd/EngineApi.h"
#include "sdl/GL.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/ZLevel2d.h"
#include "map/fx/Scene.h"
#include "map/fx/TileGroupAnim.h"
#include "rt/Class.h"
#include "rt/Map.h"

namespace actives_more_test {

using ent::active::Active;
using zmobtest::ZMobTest;

namespace {

const char* const KINDS[] = {"BlockingBush", "Box",       "Dynamite",  "RockGenerator", "MagiDalle", "PuzzleLight",
                             "BlockingRock", "MagiChest", "BigCrater", "Volcano",       "Boat",      "MapBoat", "Rotator",
                             "Checkpoint"};

}  // namespace

// The monster fixture with rows for the interactive objects here, two items, and pictures.
class ActivesField : public ZMobTest {
protected:
    static void loadRows();
    void mountPictures(const std::vector<std::pair<std::string, rt::Ref<hxd::Pixels>>>& pics);
};

namespace {

rt::Ref<hxd::Pixels> pixels(int w, int h, uint8_t value) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    std::fill(px->bytes->data.begin(), px->bytes->data.end(), value);
    return px;
}

rt::Ref<ent::Entity> projectile(ent::ProjectileKind::Tag tag, double x, double y) {
    auto e = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), x, y);
    ent::ProjectileKind p;
    p.tag = tag;
    e->kind = ent::EntityKind::of(p);
    return e;
}

}  // namespace

void ActivesField::loadRows() {
    std::string t = data();
    auto prepend = [&](const char* sheet, const std::string& rows) {
        size_t at = t.find(std::string("\"name\":\"") + sheet + "\",\"columns\":");
        ASSERT_NE(at, std::string::npos);
        size_t open = t.find("\"lines\":[", at) + 9;
        bool empty = t[open] == ']';
        t.insert(open, rows + (empty ? "" : ","));
    };
    prepend("item", "{\"id\":\"Key\",\"name\":\"Key\"},{\"id\":\"Gem\",\"name\":\"Gem\"}");
    std::string rows;
    for (const char* k : KINDS) {
        if (!rows.empty()) rows += ",";
        rows += std::string("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"") + k +
                "\",\"name\":\"" + k + "\"}";
    }
    prepend("active", rows);
    Data::load(rt::String(t));
}

// Mounts pictures made in the test: each path with its pixels.
void ActivesField::mountPictures(const std::vector<std::pair<std::string, rt::Ref<hxd::Pixels>>>& pics) {
    hxd::fmt::pak::Writer w;
    int n = 0;
    for (auto& [path, px] : pics) {
        std::string file = root + "/pic" + std::to_string(n++) + ".png";
        h3d::impl::FrameCapture::writePng(*px, file);
        std::ifstream in(file, std::ios::binary);
        w.add(path, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    std::string pak = root + "/actives_more.pak";
    w.writeFile(pak);
    dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get())->loadPak(rt::String(pak));
}


TEST_F(ActivesField, FieldObjectsComeFromTheFactory) {
    Game& g = open(25.5, 17.5);
    loadRows();
    struct Row {
        const char* kind;
        const char* cls;
    };
    const Row rows[] = {
        {"BlockingBush", "ent.active.Breakable"}, {"Box", "ent.active.Box"},
        {"Dynamite", "ent.active.Dynamite"},      {"RockGenerator", "ent.active.RockGenerator"},
        {"PuzzleLight", "ent.active.PuzzleLight"}, {"MagiDalle", "ent.active.MagiDalle"},
        {"BlockingRock", "ent.active.BlockingRock"}, {"MagiChest", "ent.active.BlockingRock"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        auto a = Active::create(rt::String(r.kind), rt::Value(), 4.5, 5.9999);
        EXPECT_EQ(a->getClass()->name().utf8(), r.cls);
        EXPECT_EQ(a->uid, 4 + g.level->width * 5);
        a->remove();
    }
    // A kind the database has no row for (a damaged level) is named, never a null met later.
    std::string error;
    try {
        Active::create(rt::String("Frobnicator"), rt::Value(), 4.5, 5.9999);
    } catch (const rt::Error& e) {
        error = e.message().utf8();
    }
    EXPECT_EQ(error, "Unknown interactive object kind Frobnicator");
}

TEST_F(ActivesField, OnlyTheLimitBreakBladesCutTheBushOnce) {
    open(25.5, 17.5);
    loadRows();
    using P = ent::ProjectileKind;
    struct Case {
        P::Tag blade;
        bool cuts;
    };
    for (Case c : {Case{P::PSwordLimit, true}, Case{P::PSwordLimit2, true}, Case{P::PShuriken, false}, Case{P::PArrow, false}}) {
        SCOPED_TRACE(P::nameOf(c.blade).utf8());
        auto bush = Active::create(rt::String("BlockingBush"), rt::Value(), 8.5, 8.9999);
        int scripted = 0;
        bush->script = [&](rt::Callback<void()> k) { scripted++; };
        auto a = projectile(c.blade, bush->sprite->x, bush->sprite->y + 0.5);
        auto b = projectile(c.blade, bush->sprite->x, bush->sprite->y + 0.5);
        EXPECT_TRUE(bush->hit(a.get()));
        EXPECT_TRUE(bush->hit(b.get()));  // arrives while the cut plays
        for (int i = 0; i < 200 && !bush->isRemoved(); i++) bush->sprite->anim->advance(1);
        EXPECT_EQ(bush->isRemoved(), c.cuts);
        EXPECT_EQ(scripted, c.cuts ? 1 : 0);
        // The bush keeps no state: it stands again with the level.
        EXPECT_FALSE(bush->isActive());
        bush->remove();
        a->remove();
        b->remove();
    }
}

TEST_F(ActivesField, OpeningOneBoxRemovesEveryBoxBuiltAfter) {
    Game& g = open(25.5, 17.5);
    loadRows();
    auto box = Active::create(rt::String("Box"), rt::Value(), 6.5, 6.9999);
    EXPECT_FALSE(box->isRemoved());
    EXPECT_EQ(dynamic_cast<ent::active::Box&>(*box).item.utf8(), "Something");
    int scripted = 0, ended = 0;
    box->script = [&](rt::Callback<void()> k) {
        scripted++;
        k();
    };
    EXPECT_TRUE(box->heroAction(nullptr, [&] { ended++; }));
    EXPECT_FALSE(box->heroAction(nullptr, nullptr));  // already waiting
    EXPECT_EQ(scripted, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(g.state->heroFlags.value_or(0) & 1, 1);
    step(g, 1, 40);  // the fade
    EXPECT_TRUE(box->isRemoved());
    auto other = Active::create(rt::String("Box"), rt::Value(rt::String("Gem")), 12.5, 6.9999);
    EXPECT_TRUE(other->isRemoved());
}

TEST_F(ActivesField, DynamiteFallsThenMovesOnlyAfterAPushOfSevenTenths) {
    Game& g = open(7.5, 8.5);
    loadRows();
    auto d = Active::create(rt::String("Dynamite"), rt::Value(), 10.5, 8.9999);
    auto& dy = dynamic_cast<ent::active::Dynamite&>(*d);
    EXPECT_DOUBLE_EQ(d->sprite->get_z(), 50);
    step(g, 1, 50);
    EXPECT_DOUBLE_EQ(d->sprite->get_z(), 0);
    // The power "Vadid" sets off only a dynamite on the ground; here it is.
    g.hero->sprite->set_x(8.4);
    g.hero->sprite->set_y(8.9);
    g.hero->sprite->set_dir(6);
    g.dt = 1;
    struct Case {
        double t;
        bool pose;
        double moved;
    };
    for (Case c : {Case{0.2, false, 0}, Case{0.5, true, 0}, Case{0.7, true, 0}, Case{0.8, false, 0.05}}) {
        SCOPED_TRACE(c.t);
        double x0 = d->sprite->x;
        EXPECT_EQ(dy.pushAction(c.t), c.pose);
        EXPECT_NEAR(d->sprite->x - x0, c.moved, 1e-9);
    }
    // Not onto a tile that only lets objects through.
    cell(g, 11, 8, "NonActiveOnly");
    double x0 = d->sprite->x;
    EXPECT_FALSE(dy.pushAction(1.0));
    EXPECT_DOUBLE_EQ(d->sprite->x, x0);
}

TEST_F(ActivesField, DynamiteBlastBringsANewOneThatWaitsForTheHeroToLeave) {
    mountPictures({{"present/fx/dynamite_explosion.png", pixels(128, 288, 255)}});
    Game& g = open(4.5, 8.5);
    loadRows();
    auto d = Active::create(rt::String("Dynamite"), rt::Value(), 10.5, 8.9999, rt::String("tnt"));
    auto& dy = dynamic_cast<ent::active::Dynamite&>(*d);
    // Still falling: "Vadid" does nothing.
    d->powerAction(rt::String("Vadid"), 1, nullptr);
    EXPECT_FALSE(dy.explode);
    step(g, 1, 50);
    // The hero stands on the start place when it blows.
    g.hero->sprite->set_x(10.5);
    g.hero->sprite->set_y(8.9);
    size_t before = g.entities.size();
    d->powerAction(rt::String("Vadid"), 1, nullptr);
    EXPECT_TRUE(dy.explode);
    EXPECT_TRUE(d->isRemoved());
    ASSERT_TRUE(dy.replacement);
    auto& next = *dy.replacement;
    EXPECT_EQ(next.id.utf8(), "tnt");
    EXPECT_GE(g.entities.size(), before);  // the blast and the new dynamite
    EXPECT_TRUE(next.waitHeroGoOut);
    EXPECT_FALSE(next.isCollide);
    EXPECT_FALSE(next.sprite->get_visible());
    EXPECT_DOUBLE_EQ(next.sprite->get_z(), 50);
    // A second explosion of the old one does nothing.
    dy.doExplode();
    EXPECT_EQ(dy.replacement.get(), &next);
    step(g, 1, 10);
    EXPECT_DOUBLE_EQ(next.sprite->get_z(), 50);  // waits while the hero stays
    g.hero->sprite->set_x(4.5);
    step(g, 1, 5);
    EXPECT_TRUE(next.sprite->get_visible());
    EXPECT_TRUE(next.isCollide);
    EXPECT_DOUBLE_EQ(next.sprite->get_z(), 45);
}

TEST_F(ActivesField, ABombFlameSetsOffDynamiteOnTheGround) {
    mountPictures({{"present/fx/dynamite_explosion.png", pixels(128, 288, 255)}});
    Game& g = open(25.5, 17.5);
    loadRows();
    auto d = Active::create(rt::String("Dynamite"), rt::Value(), 12.5, 8.9999);
    auto& dy = dynamic_cast<ent::active::Dynamite&>(*d);
    auto bomb = rt::create<ent::z::fx::Bomb>(false, false, 10.5, 8.5);
    bomb->doExplode();
    step(g, 1, 3);
    EXPECT_FALSE(dy.explode);  // still in the air: the flame passes under it
    bomb->remove();
    step(g, 1, 50);
    auto bomb2 = rt::create<ent::z::fx::Bomb>(false, false, 10.5, 8.5);
    bomb2->doExplode();
    step(g, 1, 3);
    EXPECT_TRUE(dy.explode);
}

TEST_F(ActivesField, RockGeneratorDropsOnlyOnAHeroInItsStrip) {
    Game& g = open(25.5, 17.5);
    loadRows();
    auto gen = Active::create(rt::String("RockGenerator"), rt::Value(6), 10.5, 4.9999);
    EXPECT_EQ(dynamic_cast<ent::active::RockGenerator&>(*gen).maxY, 6);
    struct Case {
        double hx, hy;
        bool drops;
    };
    const Case cases[] = {
        {10.5, 8, true},   {14.9, 6, true},      {15.5, 8, false},      {5.5, 8, false},
        {10.5, 4.9999, false}, {10.5, 10.9999, false}, {10.5, 11.5, false}, {10.5, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hx) + "," + std::to_string(c.hy));
        dynamic_cast<ent::active::RockGenerator&>(*gen).genTime = 0;
        g.hero->sprite->set_x(c.hx);
        g.hero->sprite->set_y(c.hy);
        size_t n = size_t(ent::z::monsters::FallingRock::made);
        gen->update(1);
        EXPECT_EQ(size_t(ent::z::monsters::FallingRock::made) - n, c.drops ? 1u : 0u);
    }
    // Inside the strip, one rock every 3 to 6 seconds.
    g.hero->sprite->set_x(10.5), g.hero->sprite->set_y(8);
    size_t n = size_t(ent::z::monsters::FallingRock::made);
    for (int i = 0; i < 60 * 60; i++) gen->update(1);
    size_t made = size_t(ent::z::monsters::FallingRock::made) - n;
    EXPECT_GE(made, 10u);
    EXPECT_LE(made, 21u);
}

TEST_F(ActivesField, LightWalkPuzzlePaths) {
    // The grid's place for each step, as (column, row); the walk starts on the centre (2, 2).
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> path;
        bool second;   // a second walker stands on the path's first place
        int solved;    // script calls with the controller still active
        int cancels;   // script calls after a cancel
    };
    const Case cases[] = {
        {"a dark plate", {{1, 1}}, false, 0, 1},
        {"back to the centre", {{2, 1}, {2, 2}}, false, 0, 1},
        {"outside the grid", {{2, 1}, {2, -1}}, false, 0, 1},
        {"a lit plate twice", {{2, 1}, {2, 0}, {2, 1}}, false, 0, 1},
        {"a second walker does not switch it", {{2, 1}}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game& g = open(25.5, 17.5);
        loadRows();
        auto ctl = Active::create(rt::String("PuzzleLight"), rt::Value(), 5.5, 4.9999);
        auto& pz = dynamic_cast<ent::active::PuzzleLight&>(*ctl);
        int calls = 0;
        ctl->script = [&](rt::Callback<void()>) { calls++; };
        // Walkers stand on the centre of a place: (controller + 2 column, controller + 2 row).
        auto place = [&](ent::Entity& w, int col, int row) {
            w.sprite->set_x(pz.sprite->x - 1 + 2 * col + 1);
            w.sprite->set_y(pz.sprite->y - 1 + 2 * row + 1);
        };
        place(*g.hero, 2, 2);
        ctl->activate(true);
        int lit = 0;
        for (size_t i = 0; i < 25; i++)
            if (pz.dalles[i] && pz.dalles[i]->isActive()) lit++;
        EXPECT_EQ(lit, 17);
        ctl->update(1);
        if (c.second) {
            // Another walker already stands there: the hero's arrival leaves the plate lit.
            auto npc = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), 0, 0);
            npc->kind = ent::EntityKind::npc(rt::String("Hero"));
            place(*npc, c.path[0].first, c.path[0].second);
            ctl->update(1);
            EXPECT_FALSE(pz.dalles[size_t(c.path[0].second * 5 + c.path[0].first)]->isActive());
        }
        for (auto [col, row] : c.path) {
            place(*g.hero, col, row);
            ctl->update(1);
        }
        EXPECT_EQ(calls, c.cancels + c.solved);
        EXPECT_EQ(ctl->isActive(), c.cancels == 0);
        if (c.cancels) { EXPECT_FALSE(ctl->scriptValue.isNull()); }
        ctl->remove();
    }
    // Solved: every lit plate walked over once, from the centre; the script runs at each update.
    Game& g = open(25.5, 17.5);
    loadRows();
    auto ctl = Active::create(rt::String("PuzzleLight"), rt::Value(), 5.5, 4.9999);
    auto& pz = dynamic_cast<ent::active::PuzzleLight&>(*ctl);
    int calls = 0;
    ctl->script = [&](rt::Callback<void()>) { calls++; };
    g.hero->sprite->set_x(pz.sprite->x + 4), g.hero->sprite->set_y(pz.sprite->y + 4);
    ctl->activate(true);
    // LLLLL / LDLDL / DDCDL / LDLDL / LLLLL: up from the centre is dark, so the walk is a route
    // over the lit plates only; the hero is moved plate by plate (as if it flew over the dark ones
    // it never lands on, which the puzzle does not see between updates).
    std::vector<std::pair<int, int>> route = {{2, 1}, {2, 0}, {1, 0}, {0, 0}, {0, 1}, {3, 0}, {4, 0}, {4, 1}, {4, 2},
                                              {4, 3}, {4, 4}, {3, 4}, {2, 4}, {2, 3}, {1, 4}, {0, 4}, {0, 3}};
    for (auto [col, row] : route) {
        g.hero->sprite->set_x(pz.sprite->x + 2 * col);
        g.hero->sprite->set_y(pz.sprite->y + 2 * row);
        ctl->update(1);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(ctl->isActive());
    ctl->update(1);
    EXPECT_EQ(calls, 2);
}

TEST_F(ActivesField, LightPlateSpecialMovesItsBrightness) {
    Game& g = open(25.5, 17.5);
    loadRows();
    auto v = rt::create<rt::Anon>();
    v->set(rt::String("x"), rt::Value(1));
    v->set(rt::String("y"), rt::Value(2));
    auto d = Active::create(rt::String("MagiDalle"), rt::Value(v), 6.5, 6.9999);
    auto& m = dynamic_cast<ent::active::MagiDalle&>(*d);
    EXPECT_DOUBLE_EQ(m.targetLight, 1);
    EXPECT_FALSE(d->isCollide);
    auto rec = rt::create<rt::Anon>();
    rec->set(rt::String("l"), rt::Value(2));
    rec->set(rt::String("s"), rt::Value(5));
    int ended = 0, steps = 0;
    d->scriptSpecial(rt::String("light"), rt::Value(rec), [&] { ended++; });
    while (!ended && steps < 100) step(g), steps++;
    EXPECT_EQ(steps, 20);  // 0.05 a step from 1 to 2
    EXPECT_DOUBLE_EQ(m.brightness(), 2);
    d->scriptSpecial(rt::String("light"), rt::Value(), [&] { ended++; });
    step(g, 1, 100);
    EXPECT_EQ(ended, 2);
    EXPECT_DOUBLE_EQ(m.brightness(), 1);
    // Lit, it rises to 2 and shimmers between 1.95 and 2.
    d->activate(true);
    step(g, 1, 40);
    EXPECT_GE(m.brightness(), 1.95);
    EXPECT_LE(m.brightness(), 2);
}

TEST_F(ActivesField, CraterBreaksUpEvenWhenTheNoiseHoldsLevel255) {
    // 8 x 8 pictures: the noise 255 on the left half, 40 on the right; crater and ground opaque.
    auto noise = pixels(8, 8, 0);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            uint8_t* p = &noise->bytes->data[size_t((y * 8 + x) * 4)];
            p[0] = p[1] = 0, p[2] = x < 4 ? 255 : 40, p[3] = 255;
        }
    mountPictures({{"present/fx/crater_perlin.png", noise},
                         {"present/objects/bigCraterRTC.png", pixels(8, 8, 255)},
                         {"present/objects/subCraterRTC.png", pixels(8, 8, 255)}});
    Game& g = open(25.5, 17.5);
    loadRows();
    auto crater = Active::create(rt::String("BigCrater"), rt::Value(), 10.5, 10.9999);
    size_t shown = g.level->root2d->children.size();
    int ended = 0;
    crater->scriptSpecial(rt::String("disappear"), rt::Value(), [&] { ended++; });
    EXPECT_FALSE(crater->sprite->get_visible());
    EXPECT_EQ(g.level->root2d->children.size(), shown + 2);
    g.event->update(1);
    EXPECT_EQ(ended, 0);  // the pieces of level 255 fall first
    int steps = 1;
    while (!ended && steps < 5000) g.event->update(1), steps++;
    EXPECT_EQ(ended, 1);
    // Level 40 starts falling after (255 - 40) x 10 steps; its pieces last about 200 more.
    EXPECT_GT(steps, 2150);
    EXPECT_LT(steps, 2700);
    EXPECT_EQ(g.level->root2d->children.size(), shown);
}

TEST_F(ActivesField, LavaRunsUntilItsObjectIsActive) {
    auto sheet = pixels(112, 160, 255);
    mountPictures({{"present/objects/volcano.png", sheet}});
    Game& g = open(25.5, 17.5);
    loadRows();
    auto v = Active::create(rt::String("Volcano"), rt::Value(), 10.5, 10.9999);
    size_t before = g.level->root2d->children.size();
    v->scriptSpecial(rt::String("explode"), rt::Value(), nullptr);
    ASSERT_EQ(g.level->root2d->children.size(), before + 1);
    rt::Ref<h2d::SpriteBatch> batch;
    for (auto& ch : g.level->root2d->children)
        if (auto* b = dynamic_cast<h2d::SpriteBatch*>(ch.get())) batch = rt::Ref<h2d::SpriteBatch>(b);
    ASSERT_TRUE(batch);
    size_t count = 0;
    for (auto e = batch->first; e; e = e->next) count++;
    EXPECT_GT(count, 100u);  // the 500 pre-run steps filled it
    step(g);
    v->activate(true);
    // The volcano's smoke starts with its plume already full.
    EXPECT_GT(g.level->root2d->children.size(), before + 20);
    step(g);
    EXPECT_EQ(batch->parent, nullptr);
}

TEST_F(ActivesField, OverlappingItemReceptionsGiveTheHeroBack) {
    Game& g = open(25.5, 17.5);
    loadRows();
    struct Case {
        const char* what;
        bool lockedBefore;
    };
    for (Case c : {Case{"free before", false}, Case{"locked before", true}}) {
        SCOPED_TRACE(c.what);
        g.heroApi->setLock(c.lockedBefore);
        int ended = 0;
        g.logic->getItem(rt::String("Key"), [&] { ended++; }, false);
        step(g, 60, 1);  // a second reception starts while the first holds the hero
        g.logic->getItem(rt::String("Gem"), [&] { ended++; }, false);
        for (int i = 0; i < 20 && ended < 2; i++) {
            step(g, 30, 1);
            if (ended < 2) { EXPECT_TRUE(g.heroApi->isLocked()); }
        }
        EXPECT_EQ(ended, 2);
        EXPECT_EQ(g.heroApi->isLocked(), c.lockedBefore);
    }
}

}  // namespace actives_more_test

namespace actives_more_test {

TEST_F(ActivesField, RotatorTurnsTheWorldAndBack) {
    mountPictures({{"present/fx/deadPuff.png", pixels(64, 16, 255)}});
    Game& g = open(10.5, 10.5);
    loadRows();
    // Without its four anchors a rotator cannot stand.
    try {
        Active::create(rt::String("Rotator"), rt::Value(), 8.5, 8.9999);
        ADD_FAILURE() << "built without anchors";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.message().utf8(), "Missing anchor rotator1");
    }
    for (auto& e : g.entities) EXPECT_FALSE(dynamic_cast<ent::active::Rotator*>(e.get()));
    for (int i = 1; i <= 4; i++) {
        rt::Value params[] = {rt::Value(rt::String(("rotator" + std::to_string(i)).c_str())), rt::Value()};
        auto action = Action::info().create(rt::String("Anchor"), params);
        g.level->triggers.push_back(rt::create<map::Trigger>(4 * i, 3, 1, 1, action));
    }
    auto a = Active::create(rt::String("Rotator"), rt::Value(), 8.5, 8.9999);
    auto& r = dynamic_cast<ent::active::Rotator&>(*a);
    EXPECT_DOUBLE_EQ(a->sprite->x, 8);
    EXPECT_DOUBLE_EQ(a->sprite->y, 6.9999);
    EXPECT_TRUE(a->collideWith(g.hero.get()));
    // Facing left: the platform hero starts facing left too.
    g.hero->set_rotation(M_PI - 0.1);
    rt::Ref<ent::FighterBase> before = g.hero;
    before->life = 7;
    a->heroHit();
    EXPECT_TRUE(r.changing);
    EXPECT_TRUE(g.heroApi->isLocked());
    a->heroHit();  // ignored while turning
    int frames = 0;
    while (!g.forcePlatform && frames < 100) g.event->update(1), frames++;
    EXPECT_EQ(frames, 50);
    EXPECT_NE(g.hero.get(), before.get());
    EXPECT_TRUE(dynamic_cast<ent::p::Hero*>(g.hero.get()));
    EXPECT_NEAR(g.hero->get_rotation(), -M_PI, 1e-9);
    EXPECT_EQ(g.hero->life, 7);
    EXPECT_FALSE(r.changing);
    EXPECT_FALSE(r.colHero);  // the new hero may step off it
    EXPECT_FALSE(a->collideWith(g.hero.get()));
    // The power "Deza" turns it back; any other power is taken and does nothing.
    EXPECT_TRUE(a->powerAction(rt::String("Vadid"), 1, nullptr));
    EXPECT_FALSE(r.changing);
    a->powerAction(rt::String("Deza"), 1, nullptr);
    frames = 0;
    while (g.forcePlatform && frames < 100) g.event->update(1), frames++;
    EXPECT_EQ(frames, 50);
    EXPECT_TRUE(dynamic_cast<ent::z::Hero*>(g.hero.get()));
    for (int i = 0; i < 100 && r.changing; i++) g.event->update(1);  // lands
    EXPECT_FALSE(r.changing);
    EXPECT_FALSE(g.heroApi->isLocked());
    // teleport: to the next place 0.2 s later, and the world turns again.
    r.emplacement = 3;
    r.teleport();
    step(g, 1, 15);
    EXPECT_EQ(r.emplacement, 0);
    EXPECT_DOUBLE_EQ(a->sprite->x, 4);
    EXPECT_DOUBLE_EQ(a->sprite->y, 3);
    EXPECT_TRUE(r.changing);
}

}  // namespace actives_more_test

namespace actives_more_test {

// Every object here built, run and left twice: the second round leaves as many live objects as
// the first, and the game's queue drains back to what the game itself keeps there (the crater's
// break-up ends on its own).
TEST_F(ActivesField, FieldObjectsLeaveNothingBehind) {
    mountPictures({{"present/fx/dynamite_explosion.png", pixels(128, 288, 255)},
                   {"present/objects/volcano.png", pixels(112, 160, 255)},
                   {"present/fx/crater_perlin.png", pixels(8, 8, 255)},
                   {"present/objects/bigCraterRTC.png", pixels(8, 8, 255)},
                   {"present/objects/subCraterRTC.png", pixels(8, 8, 255)}});
    Game& g = open(25.5, 17.5);
    loadRows();
    auto make = [](const char* kind, double x, double y) { return Active::create(rt::String(kind), rt::Value(), x, y); };
    struct Row {
        const char* what;
        std::function<void()> populate;
    };
    const Row rows[] = {
        {"bush and box", [&] {
             make("BlockingBush", 3.5, 3.9999);
             make("Box", 5.5, 3.9999)->heroAction(nullptr, nullptr);
         }},
        {"dynamite blown", [&] {
             auto tnt = make("Dynamite", 8.5, 8.9999);
             step(g, 1, 60);
             dynamic_cast<ent::active::Dynamite&>(*tnt).doExplode();
         }},
        {"rock generator", [&] { make("RockGenerator", 24.5, 14.9999); }},
        {"puzzle", [&] { make("PuzzleLight", 12.5, 2.9999)->activate(true); }},
        {"lava and smoke", [&] {
             auto v = make("Volcano", 20.5, 6.9999);
             v->scriptSpecial(rt::String("explode"), rt::Value(), nullptr);
             v->activate(true);
         }},
        {"crater", [&] { make("BigCrater", 4.5, 14.9999)->scriptSpecial(rt::String("disappear"), rt::Value(), [] {}); }},
        {"boat", [&] { make("MapBoat", 6.5, 16.9999); }},
    };
    // The game's queue run out, then whole game frames, so that the camera's shakes (which hold
    // their source) end too.
    auto leave = [&] {
        go("CapitalRunner", 1);
        for (int i = 0; i < 500; i++) g.event->update(1);
        for (int i = 0; i < 70; i++) frame();
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        loadRows();
        r.populate();
        step(g, 1, 30);
        leave();
        size_t objects = rt::Object::liveObjects();
        size_t entities = ent::Entity::liveCount();
        size_t events = g.event->updateList.size();
        loadRows();
        r.populate();
        step(g, 1, 30);
        leave();
        EXPECT_EQ(ent::Entity::liveCount(), entities);
        EXPECT_EQ(rt::Object::liveObjects(), objects);
        EXPECT_EQ(g.event->updateList.size(), events);
    }
}

}  // namespace actives_more_test

namespace actives_more_test {

namespace {

// The pixel at (x, y) from the top of a capture stored bottom row first; whether it is lit.
bool lit(const hxd::Pixels& p, int x, int y) {
    const uint8_t* d = p.bytes->data.data() + ((p.height - 1 - y) * p.width + x) * 4;
    return d[0] + d[1] + d[2] > 60;
}

}  // namespace

// The volcano's plume drawn on the GPU (Mesa): full from the first frame, rising above the crater
// and drifting right; nothing below it.
TEST_F(ActivesField, VolcanoPlumeOnScreen) {
    constexpr int SIZE = 160;
    mountPictures({{"present/objects/volcano.png", pixels(112, 160, 255)}});
    Game& g = open(25.5, 17.5);
    loadRows();
    h3d::Engine* saved = h3d::Engine::CURRENT.get();
    sdl::GL::makeOffscreenContext();
    auto driver = rt::create<h3d::impl::GlDriver>();
    auto engine = rt::create<h3d::Engine>(driver, SIZE, SIZE);
    engine->init();
    ASSERT_TRUE(engine->ready);
    engine->begin();
    h3d::Engine::CURRENT = engine;
    {
        auto scene = rt::create<h2d::Scene>();
        scene->addChild(g.level->root2d);
        g.level->root2d->setPos(0, 0);
        g.hero->sprite->set_visible(false);
        auto v = Active::create(rt::String("Volcano"), rt::Value(), 3.5, 8.9999);
        v->sprite->set_visible(false);
        v->activate(true);
        auto t = rt::create<h3d::mat::Texture>(SIZE, SIZE, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        engine->pushTarget(t);
        engine->clear(int(0xFF000000));
        scene->render(*engine);
        engine->popTarget();
        auto px = t->capturePixels();
        t->dispose();
        if (const char* dir = std::getenv("QV_PICTURES"))
            h3d::impl::FrameCapture::writePng(*px, std::string(dir) + "/ActivesField.volcanoPlume.png");
        // Counted in bands of 16 pixels: above the crater (rows 48 to 112), below it (128 on).
        int above = 0, below = 0, left = 0;
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++) {
                if (!lit(*px, x, y)) continue;
                if (y >= 128) below++;
                else if (x < 32) left++;
                else if (y >= 40 && y < 120) above++;
            }
        EXPECT_GT(above, 400);
        EXPECT_EQ(below, 0);
        EXPECT_LT(left, 40);  // it drifts right, not left
        scene->dispose();
    }
    engine->dispose();
    h3d::Engine::CURRENT = rt::Ref<h3d::Engine>(saved);
    hxd::EngineApi::CURRENT = saved;
}

}  // namespace actives_more_test

namespace actives_more_test {

namespace {

// An offscreen GL engine of w x h pixels made current for the test's life; `draw` renders a 2D
// tree into a picture (black behind), kept under QV_PICTURES as ActivesField.NAME.png.
class MesaView {
public:
    MesaView(int w, int h) : w_(w), h_(h), saved_(h3d::Engine::CURRENT.get()) {
        sdl::GL::makeOffscreenContext();
        engine_ = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), w, h);
        engine_->init();
        engine_->begin();
        h3d::Engine::CURRENT = engine_;
        scene_ = rt::create<h2d::Scene>();
    }
    ~MesaView() {
        scene_->dispose();
        engine_->dispose();
        h3d::Engine::CURRENT = rt::Ref<h3d::Engine>(saved_);
        hxd::EngineApi::CURRENT = saved_;
    }
    bool ready() const { return engine_->ready; }
    h2d::Scene& scene() { return *scene_; }
    rt::Ref<hxd::Pixels> draw(const char* name) {
        auto t = rt::create<h3d::mat::Texture>(w_, h_, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        engine_->pushTarget(t);
        engine_->clear(int(0xFF000000));
        scene_->render(*engine_);
        engine_->popTarget();
        auto px = t->capturePixels();
        t->dispose();
        if (const char* dir = std::getenv("QV_PICTURES"))
            h3d::impl::FrameCapture::writePng(*px, std::string(dir) + "/ActivesField." + name + ".png");
        return px;
    }

private:
    int w_, h_;
    h3d::Engine* saved_;
    rt::Ref<h3d::Engine> engine_;
    rt::Ref<h2d::Scene> scene_;
};

// Red, green and blue of a captured pixel.
std::array<int, 3> rgbAt(const hxd::Pixels& p, int x, int y) {
    auto c = uint32_t(p.getPixel(x, y));
    return {int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)};
}

// How many runs of one colour a line of the picture holds, along x (row y) or along y (column x).
int runs(const hxd::Pixels& p, bool alongX, int at) {
    int n = 0, len = alongX ? p.width : p.height;
    std::array<int, 3> last{-1, -1, -1};
    for (int i = 0; i < len; i++) {
        auto c = alongX ? rgbAt(p, i, at) : rgbAt(p, at, i);
        if (c != last) n++;
        last = c;
    }
    return n;
}

}  // namespace

// The time switch's pixelation on the GPU: the filter it puts on the 2D world grows its blocks with
// the effect's time, to about 8 screen pixels at the peak (just before the period changes). The
// world here is a picture whose every pixel differs from its neighbours.
TEST_F(ActivesField, TimeSwitchPixelationPeaksAtBlocksOfEight) {
    constexpr int W = 128, H = 96;
    Game& g = open(10.5, 10.5);
    loadRows();
    Game::screenOverride = std::make_pair(W, H);
    MesaView mesa(W, H);
    ASSERT_TRUE(mesa.ready());
    auto pic = hxd::Pixels::alloc(W, H, hxd::PixelFormat::RGBA);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t* p = &pic->bytes->data[size_t((y * W + x) * 4)];
            p[0] = uint8_t(x * 2), p[1] = uint8_t(y * 2), p[2] = uint8_t((x * 7 + y * 13) & 255), p[3] = 255;
        }
    auto world = rt::create<h2d::Sprite>();
    rt::create<h2d::Bitmap>(h2d::Tile::fromPixels(*pic), world);
    mesa.scene().addChild(world);
    ent::active::TimeSwitch::startChange(&g, 0, nullptr);
    ASSERT_TRUE(g.sfx->filter);
    auto filter = g.sfx->filter;
    g.sfx->set_filter(nullptr);
    world->set_filter(filter);
    struct Case {
        int steps;        // effect steps run before the picture
        const char* name;
        double runsX;     // runs of one colour along a row, about W / block width
        double runsY;     // along a column, about H / block height
    };
    // The effect's time grows by 1/120 a step; the blocks are whole 1024ths of the picture, rounded
    // up, so a quarter of the way they are a little over 2 pixels wide.
    int done = 0;
    double t = 0;
    for (Case c : {Case{0, "pixelateStart", W, H}, Case{30, "pixelateQuarter", W / 2.125, H / 2.06},
                   Case{60, "pixelateHalf", W / 4.125, H / 4.03}, Case{119, "pixelatePeak", W / 8, H / 7.97}}) {
        SCOPED_TRACE(c.name);
        while (done < c.steps) g.event->update(1), done++, t += 1.0 / 120;
        auto px = mesa.draw(c.name);
        for (int y : {5, H / 2, H - 3}) EXPECT_NEAR(runs(*px, true, y), c.runsX, 1.0) << "row " << y;
        for (int x : {5, W / 2, W - 3}) EXPECT_NEAR(runs(*px, false, x), c.runsY, 1.0) << "column " << x;
    }
    EXPECT_LT(t, 1);
    // At the peak every 8 x 8 block of the columns is one colour.
    auto peak = mesa.draw("pixelatePeak");
    int mixed = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (rgbAt(*peak, x, y) != rgbAt(*peak, x - x % 8, y)) mixed++;
    EXPECT_EQ(mixed, 0);
    world->set_filter(nullptr);
}

// The crater breaking up on the GPU: the crater's pieces (red) fall in the order of the noise
// picture, here its left half first, each uncovering the ground beneath (green); a while later the
// right half is still whole.
TEST_F(ActivesField, CraterBreakUpOnScreen) {
    constexpr int SIZE = 96, PIC = 32;
    auto noise = pixels(PIC, PIC, 0);
    auto solid = [&](uint8_t r, uint8_t gr, uint8_t b) {
        auto p = pixels(PIC, PIC, 255);
        for (size_t i = 0; i < p->bytes->data.size(); i += 4) p->bytes->data[i] = r, p->bytes->data[i + 1] = gr, p->bytes->data[i + 2] = b;
        return p;
    };
    for (int y = 0; y < PIC; y++)
        for (int x = 0; x < PIC; x++) {
            uint8_t* p = &noise->bytes->data[size_t((y * PIC + x) * 4)];
            p[2] = x < PIC / 2 ? 250 : 200, p[3] = 255;
        }
    mountPictures({{"present/fx/crater_perlin.png", noise},
                   {"present/objects/bigCraterRTC.png", solid(220, 30, 30)},
                   {"present/objects/subCraterRTC.png", solid(30, 200, 30)}});
    Game& g = open(25.5, 17.5);
    loadRows();
    g.canSave = false;
    g.state->heroFlags = 1 << 3;  // the crater of the break-up's chapter
    MesaView mesa(SIZE, SIZE);
    ASSERT_TRUE(mesa.ready());
    g.hero->sprite->set_visible(false);
    mesa.scene().addChild(g.level->root2d);
    auto crater = Active::create(rt::String("BigCrater"), rt::Value(), 2.5, 3.9999);
    crater->scriptSpecial(rt::String("disappear"), rt::Value(), [] {});
    // Where the pieces lie: the top batch's place.
    rt::Ref<h2d::SpriteBatch> top;
    for (auto& ch : g.level->root2d->children)
        if (auto* b = dynamic_cast<h2d::SpriteBatch*>(ch.get()); b && !top) top = rt::Ref<h2d::SpriteBatch>(b);
    ASSERT_TRUE(top);
    g.level->root2d->setPos(-top->x + (SIZE - PIC) / 2.0, -top->y + (SIZE - PIC) / 2.0);
    const int x0 = (SIZE - PIC) / 2, y0 = (SIZE - PIC) / 2;
    // Mean colour of the left and right halves of the crater's square.
    auto halves = [&](const hxd::Pixels& p) {
        std::array<std::array<double, 3>, 2> m{};
        for (int y = y0 + 2; y < y0 + PIC - 2; y++)
            for (int x = x0 + 2; x < x0 + PIC - 2; x++) {
                if (x >= x0 + PIC / 2 - 2 && x < x0 + PIC / 2 + 2) continue;
                auto c = rgbAt(p, x, y);
                for (int k = 0; k < 3; k++) m[x < x0 + PIC / 2 ? 0 : 1][size_t(k)] += c[size_t(k)];
            }
        double n = (PIC - 4) * (PIC / 2 - 4);
        for (auto& h : m)
            for (auto& v : h) v /= n;
        return m;
    };
    auto whole = halves(*mesa.draw("craterWhole"));
    for (auto& h : whole) {
        EXPECT_GT(h[0], 180);
        EXPECT_LT(h[1], 60);
    }
    // Level 250 falls first; level 200 waits (250 - 200) x 10 steps. After 480 steps the left half
    // has fallen and its ground faded in, the right half not started.
    for (int i = 0; i < 480; i++) g.event->update(1);
    auto half = halves(*mesa.draw("craterHalfGone"));
    EXPECT_GT(half[0][1], 170) << "the ground shows on the left";
    EXPECT_LT(half[0][0], 60);
    EXPECT_GT(half[1][0], 180) << "the crater stands on the right";
    EXPECT_LT(half[1][1], 60);
    // Outside the crater's square nothing is drawn.
    auto outside = rgbAt(*mesa.draw("craterOutside"), 4, 4);
    EXPECT_LT(outside[0] + outside[1] + outside[2], 30);
    for (int i = 0; i < 2000; i++) g.event->update(1);
    mesa.scene().removeChild(g.level->root2d);
}

}  // namespace actives_more_test

namespace actives_more_test {

// A dynamite pushed into a monster pushes it along; against a wall the monster cannot give way and
// dies. A rock monster of the bomb kinds in the way is neither pushed nor killed.
TEST_F(ActivesField, PushedDynamiteCrushesAMonsterAgainstAWall) {
    Game& g = open(7.5, 8.5);
    loadRows();
    struct Case {
        const char* what;
        bool wall;
        const char* kind;  // the kind the monster carries
        bool dies, pushed;
    };
    const Case cases[] = {{"against a wall", true, "ZSlime", true, true},
                          {"in the open", false, "ZSlime", false, true},
                          {"a bomb rock against a wall", true, "ZBombRock", false, false}};
    int row = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double y = row + 0.9999;
        row += 5;
        auto d = Active::create(rt::String("Dynamite"), rt::Value(), 10.5, y);
        auto& dy = dynamic_cast<ent::active::Dynamite&>(*d);
        step(g, 1, 50);
        ASSERT_DOUBLE_EQ(d->sprite->get_z(), 0);
        // The monster 0.3 to the right of the dynamite; the wall just behind it.
        auto mob = ent::z::Mob::create(rt::String("ZSlime"), 0, y);
        mob->kind = ent::EntityKind::mob(rt::String(c.kind));
        mob->sprite->set_x(10.5 + d->collideBounds->xMax - mob->collideBounds->xMin + 0.3);
        double mx = mob->sprite->x;
        int wallX = int(std::floor(mx + mob->collideBounds->xMax)) + 1;
        if (c.wall)
            for (int r = row - 8; r <= row - 3; r++) cell(g, wallX, r, "Full");
        g.hero->sprite->set_x(10.5 + d->collideBounds->xMin - 0.6);
        g.hero->sprite->set_y(y);
        g.hero->sprite->set_dir(6);
        g.dt = 1;
        for (int i = 0; i < 60 && !mob->isRemoved(); i++) {
            dy.pushAction(0.8);
            g.hero->sprite->set_x(d->sprite->x + d->collideBounds->xMin - 0.6);
        }
        EXPECT_EQ(mob->isRemoved(), c.dies);
        EXPECT_EQ(mob->sprite->x > mx + 0.04, c.pushed);
        if (!c.dies) mob->remove();
        d->remove();
    }
}

// "fall" drops a dynamite from a height of 20: shown at once, on the ground 20 steps later, where
// the camera shakes once; the continuation comes when it has landed.
TEST_F(ActivesField, DynamiteFallSpecialLandsWithAShake) {
    // The hero more than 10 tiles away: the plain landing's own shake stays out.
    Game& g = open(25.5, 8.5);
    loadRows();
    auto d = Active::create(rt::String("Dynamite"), rt::Value(), 10.5, 8.9999);
    step(g, 1, 50);
    ASSERT_DOUBLE_EQ(d->sprite->get_z(), 0);
    d->sprite->set_visible(false);
    int ended = 0;
    d->scriptSpecial(rt::String("fall"), rt::Value(), [&] { ended++; });
    EXPECT_DOUBLE_EQ(d->sprite->get_z(), 20);
    EXPECT_TRUE(d->sprite->get_visible());
    size_t shakes = g.scroll->event->updateList.size();
    int steps = 0;
    while (d->sprite->get_z() > 0 && steps < 100) step(g), steps++;
    // Its own fall (a tile a step) and the plain "fall" (accelerating) bring it down together.
    EXPECT_LE(steps, 20);
    EXPECT_GE(steps, 15);
    step(g);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(g.scroll->event->updateList.size(), shakes + 1);
    step(g, 1, 5);
    EXPECT_EQ(g.scroll->event->updateList.size(), shakes + 1) << "one shake";
    EXPECT_DOUBLE_EQ(d->sprite->get_z(), 0);
}

// The boats of the 2D levels: the map boat turns towards its target by at most 0.1 a step, the
// short way round; a "Boat" floating in the present shows its hull under the water, following it.
TEST_F(ActivesField, BoatsSteerAndFloat) {
    mountPictures({{"present/objects/boat.png", pixels(80, 96, 255)}});
    Game& g = open(25.5, 17.5);
    loadRows();
    auto boat = Active::create(rt::String("MapBoat"), rt::Value(), 6.5, 6.9999);
    struct Turn {
        double from, to, after;
    };
    const Turn turns[] = {{0, 0.05, 0.05}, {0, 1, 0.1}, {0, -1, -0.1}, {3, -3, 3.1}, {-3, 3, -3.1}, {0, 2 * M_PI + 0.05, 2 * M_PI + 0.05}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(std::to_string(t.from) + " to " + std::to_string(t.to));
        boat->set_rotation(t.from);
        boat->targetRotation = t.to;
        boat->update(1);
        EXPECT_NEAR(boat->get_rotation(), t.after, 1e-12);
    }
    boat->remove();
    // The water layer the hull goes under.
    auto* l2 = dynamic_cast<map::ZLevel2d*>(g.level.get());
    ASSERT_TRUE(l2);
    auto water = rt::create<map::fx::TileGroupAnim>(h2d::Tile::fromPixels(*pixels(16, 16, 255)));
    l2->layers[rt::String("underwater")] = water;
    struct Float {
        const char* kind;
        int time;  // 1 present, 0 past
        bool hull;
    };
    for (Float f : {Float{"Boat", 1, true}, Float{"Boat", 0, false}, Float{"Box", 1, false}}) {
        SCOPED_TRACE(std::string(f.kind) + (f.time ? " in the present" : " in the past"));
        g.state->currentTime = f.time;
        auto b = Active::create(rt::String(f.kind), rt::Value(), 8.5, 10.9999);
        size_t before = water->children.size();
        int ended = 0;
        b->scriptSpecial(rt::String("float"), rt::Value(), [&] { ended++; });
        EXPECT_EQ(ended, 1);
        ASSERT_EQ(water->children.size(), before + (f.hull ? 1 : 0));
        b->sprite->set_alpha(0.5);
        double top = 0, z = 0;
        for (int i = 0; i < 40; i++) {
            z = b->sprite->get_z();
            b->update(1);
            top = std::max(top, b->sprite->get_z());
        }
        EXPECT_GT(top, 0.02) << "it bobs";
        if (f.hull) {
            auto& hull = dynamic_cast<h2d::Bitmap&>(*water->children.back());
            EXPECT_DOUBLE_EQ(hull.x, b->sprite->x * 16);
            // Placed before the bobbing of the same update: one step behind it.
            EXPECT_DOUBLE_EQ(hull.y, (b->sprite->y - z) * 16);
            EXPECT_DOUBLE_EQ(hull.alpha, 0.5);
            EXPECT_EQ(hull.tile->width, 80);
            EXPECT_EQ(hull.tile->height, 16);
            EXPECT_DOUBLE_EQ(hull.tile->dx, -40);
            hull.remove();
        }
        b->remove();
    }
    g.state->currentTime = 1;
}

}  // namespace actives_more_test

namespace actives_more_test {

// The checkpoint's light on the GPU: a column of its picture above the checkpoint, added to what
// lies behind, the unlit half of the picture (blue here) until the hero walks in, then the lit half
// (yellow); it pulses between 0.3 and 1 of its strength.
TEST_F(ActivesField, CheckpointLightOnScreen) {
    constexpr int W = 64, H = 96;
    auto pic = pixels(32, 48, 255);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 32; x++) {
            uint8_t* p = &pic->bytes->data[size_t((y * 32 + x) * 4)];
            if (x < 16)
                p[0] = 40, p[1] = 70, p[2] = 200;
            else
                p[0] = 230, p[1] = 210, p[2] = 60;
        }
    mountPictures({{"present/fx/zelda_checkpoint.png", pic}});
    Game& g = open(25.5, 17.5);
    loadRows();
    MesaView mesa(W, H);
    ASSERT_TRUE(mesa.ready());
    g.hero->sprite->set_visible(false);
    mesa.scene().addChild(g.level->root2d);
    g.level->root2d->setPos(0, 0);
    auto a = Active::create(rt::String("Checkpoint"), rt::Value(), 2.5, 4.9999);
    auto& cp = dynamic_cast<ent::active::CheckPoint&>(*a);
    ASSERT_TRUE(cp.light);
    // Median colour of the light's column (16 pixels wide, 48 high above the checkpoint's foot),
    // above the checkpoint's own picture; the median leaves out the stream's specks.
    auto column = [&](const hxd::Pixels& p) {
        std::array<std::vector<int>, 3> ch;
        for (int y = 80 - 46; y < 80 - 20; y++)
            for (int x = 40 - 6; x < 40 + 6; x++) {
                auto c = rgbAt(p, x, y);
                for (size_t k = 0; k < 3; k++) ch[k].push_back(c[k]);
            }
        std::array<double, 3> m{};
        for (size_t k = 0; k < 3; k++) {
            std::nth_element(ch[k].begin(), ch[k].begin() + long(ch[k].size() / 2), ch[k].end());
            m[k] = ch[k][ch[k].size() / 2];
        }
        return m;
    };
    auto strength = [&](double cpt, const char* name) {
        cp.cpt = cpt;
        a->update(0);
        return column(*mesa.draw(name));
    };
    auto off = strength(M_PI / 2, "checkpointOff");
    EXPECT_GT(off[2], off[0] + 80) << "blue while unlit";
    // Outside the column, away from the particle stream: black.
    auto side = rgbAt(*mesa.draw("checkpointSide"), 8, 40);
    EXPECT_EQ(side[0] + side[1] + side[2], 0);
    g.hero->sprite->set_x(a->sprite->x);
    g.hero->sprite->set_y(a->sprite->y);
    step(g);
    ASSERT_TRUE(a->isActive());
    auto full = strength(M_PI / 2, "checkpointOn");
    EXPECT_GT(full[0], full[2] + 80) << "yellow once lit";
    EXPECT_GT(full[0], 180);
    auto dim = strength(M_PI, "checkpointDim");
    EXPECT_NEAR(dim[0] / full[0], 0.3, 0.08) << "the pulse at its lowest";
    mesa.scene().removeChild(g.level->root2d);
}

}  // namespace actives_more_test
