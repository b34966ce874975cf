// The world maps' life headless: the build of 15 cloud groups and 25 birds and the rebuild that
// keeps them, which cloud groups stay and their replacement, the birds' steering, the crater's
// smoke by the story's flags and the game's save switch, and the floating rocks' rows; the 3D
// cloud models' names.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <set>
#include <tuple>

#include "cdb/Parser.h"
#include "ent/z/monsters/Rocks.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "map/PWorldMap.h"
#include "map/WorldMap3d.h"
#include "rt/Reflect.h"
#include "rt/Array.h"

namespace worldmap_test {

using map::Bird;
using map::PWorldMap;

namespace {

constexpr double PI = std::numbers::pi;
constexpr int FAct2 = 1 << 3, FAct3 = 1 << 4;

std::vector<uint8_t> png(const std::string& dir, int w, int h) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    std::fill(px->bytes->data.begin(), px->bytes->data.end(), uint8_t(180));
    std::string file = dir + "/wm_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    h3d::impl::FrameCapture::writePng(*px, file);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WorldMapTest : public zmobtest::ZMobTest {
protected:
    void SetUp() override {
        ZMobTest::SetUp();
        hxd::fmt::pak::Writer w;
        for (auto [path, pw, ph] : {std::tuple{"present/fx/worldmapClouds.png", 128, 48},
                                    std::tuple{"present/objects/bigCrater.png", 400, 400},
                                    std::tuple{"present/objects/flyrock.png", 80, 112}})
            w.add(path, png(root, pw, ph));
        std::string extra = root + "/worldmap.pak";
        w.writeFile(extra);
        auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
        fs->loadPak(rt::String(extra));
    }

    // A present world map of 30 × 20 cells (the fixture's level rows) made the game's level and
    // built, with the story's flags and the save switch given.
    rt::Ref<PWorldMap> worldMap(int flags = 0, bool canSave = true) {
        Game& g = open(5.5, 5.5, 1);
        g.state->heroFlags = flags;
        g.canSave = canSave;
        g.dt = 1;
        auto& old = dynamic_cast<map::ZLevel2d&>(*g.level);
        auto l = rt::create<PWorldMap>(old.entry, old.data);
        g.level = l;
        l->init();
        return l;
    }

    static void frames(PWorldMap& l, int n, double dt = 1) {
        Game& g = *Game::inst;
        for (int i = 0; i < n; i++) {
            g.dt = dt;
            hxd::Timer::deltaT = dt / 60;
            l.update(dt);
            std::vector<rt::Ref<ent::Entity>> es(g.entities.begin(), g.entities.end());
            for (auto& e : es)
                if (!e->isRemoved()) e->update(dt);
            g.event->update(dt);
        }
    }
};

}  // namespace

TEST_F(WorldMapTest, BuildsFifteenGroupsAndTwentyFiveBirdsAndARebuildWithReloadKeepsThem) {
    auto l = worldMap();
    ASSERT_EQ(l->clouds.size(), 15u);
    ASSERT_EQ(l->birds.size(), 25u);
    for (auto& group : l->clouds) {
        EXPECT_GE(group.size(), 6u);
        EXPECT_LE(group.size(), 9u);
        EXPECT_TRUE(PWorldMap::groupOnMap(group, 30.0 * l->cellSize, 20.0 * l->cellSize));
        for (auto& c : group) EXPECT_TRUE(c->bmp->parent) << "a cloud is drawn on the map";
    }
    for (auto& b : l->birds) {
        EXPECT_FALSE(b->isRemoved());
        EXPECT_FALSE(b->isCollide) << "birds block nothing";
    }
    auto firstCloud = l->clouds[0][0];
    auto firstBird = l->birds[0];
    l->reload = true;
    l->init();
    EXPECT_EQ(l->clouds[0][0], firstCloud);
    EXPECT_EQ(l->birds[0], firstBird);
    EXPECT_EQ(l->birds.size(), 25u);
    // A rebuild without it makes new ones and takes the old away.
    l->reload = false;
    l->init();
    EXPECT_EQ(l->clouds.size(), 15u);
    EXPECT_EQ(l->birds.size(), 25u);
    EXPECT_FALSE(firstCloud->bmp->parent);
    EXPECT_TRUE(firstBird->isRemoved());
    // 600 frames later there are still 15 groups and 25 birds.
    frames(*l, 600);
    EXPECT_EQ(l->clouds.size(), 15u);
    EXPECT_EQ(l->birds.size(), 25u);
}

TEST_F(WorldMapTest, AGroupStaysWhileOneCloudIsLeftOfAndAboveTheFarEdgesAndIsReplacedAtOnce) {
    auto l = worldMap();
    double W = 30.0 * l->cellSize, H = 20.0 * l->cellSize;
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> at;
        bool stays;
    };
    const Case cases[] = {
        {"all inside", {{10, 10}, {W - 1, H - 1}}, true},
        {"one left inside", {{W + 5, 10}, {W - 1, H - 1}, {W + 50, H + 50}}, true},
        {"one still entering from the top left", {{-160, -160}, {W + 1, 0}}, true},
        {"past the right edge", {{W, 10}, {W + 10, 0}}, false},
        {"below the bottom edge", {{10, H}, {0, H + 30}}, false},
        {"one right, one below", {{W + 1, 10}, {10, H + 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& group = l->clouds[0];
        ASSERT_GE(group.size(), c.at.size());
        // The group's other clouds sit where the case's last one is.
        for (size_t i = 0; i < group.size(); i++) {
            auto p = c.at[std::min(i, c.at.size() - 1)];
            group[i]->set_x(p.first);
            group[i]->set_y(p.second);
        }
        EXPECT_EQ(PWorldMap::groupOnMap(group, W, H), c.stays);
        auto old = group;
        // Still clouds: the group is tested where it was put.
        for (auto& cl : group) cl->speed = 0;
        l->update(1);
        ASSERT_EQ(l->clouds.size(), 15u);
        bool kept = false;
        for (auto& g : l->clouds) kept = kept || g == old;
        EXPECT_EQ(kept, c.stays);
        for (auto& cl : old) EXPECT_EQ(bool(cl->bmp->parent), c.stays);
        if (!c.stays) {
            // The replacement enters from outside the map, on the left or the top.
            auto& fresh = l->clouds.back();
            for (auto& cl : fresh) EXPECT_TRUE(cl->get_x() < -5 * l->cellSize || cl->get_y() < -7 * l->cellSize);
        }
        // The case's group is now the first one again, whatever the update did.
        if (kept) std::rotate(l->clouds.begin(), std::find(l->clouds.begin(), l->clouds.end(), old), l->clouds.end());
    }
}

TEST(WorldMapBirds, SteeringTakesTheShortWayFasterWhenFurtherAndSnaps) {
    struct Case {
        const char* what;
        double r, t, dt, expect;
    };
    const Case cases[] = {
        {"half a turn away: 0.02 a frame", 0, PI, 1, 0.02},
        {"half a turn the other side", 0, -PI + 1e-9, 1, -0.02},
        {"closing in turns more slowly", 0, 0.5, 1, 0.01 + 0.5 * 0.01 / PI},
        {"3.1 to -3.1 is 0.083 the short way, across pi", 3.1, -3.1, 1, 3.1 + 0.01 + (2 * PI - 6.2) * 0.01 / PI},
        {"-3.1 to 3.1 the same way back", -3.1, 3.1, 1, -3.1 - 0.01 - (2 * PI - 6.2) * 0.01 / PI},
        {"within one step it snaps on", 1.0, 1.005, 1, 1.005},
        {"snaps from the other side", 1.0, 0.995, 1, 0.995},
        {"a step of 2 doubles the turn", 0, PI, 2, 0.04},
        {"a long step snaps at once", 0, 2.5, 1000, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(Bird::steer(c.r, c.t, c.dt), c.expect, 1e-9);
    }
    // The 0.083 apart are crossed in a few frames, never the long way round.
    double r = 3.1;
    int n = 0;
    while (r != -3.1 && n < 100) {
        r = Bird::steer(r, -3.1, 1);
        if (r > PI) r -= 2 * PI;
        n++;
    }
    EXPECT_LE(n, 9);
}

TEST_F(WorldMapTest, ANewHeadingAppliesAfterADelayOfAtMostOneSecond) {
    auto l = worldMap();
    Game& g = *Game::inst;
    std::vector<double> before;
    for (auto& b : l->birds) before.push_back(b->targetRotation);
    // About one bird in a hundred picks a heading per frame, each after 0 to 1 s: in 60 frames
    // some do; a heading asked in the last frame lands within the next 60.
    frames(*l, 60);
    int changed = 0;
    for (size_t i = 0; i < l->birds.size(); i++) changed += l->birds[i]->targetRotation != before[i];
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, 25);
    // Headings wrap: every bird stays within 10 cells of the map.
    frames(*l, 2000);
    for (auto& b : l->birds) {
        EXPECT_GE(b->sprite->x, -10.1);
        EXPECT_LE(b->sprite->x, 30 + 10.1);
        EXPECT_GE(b->sprite->y, -10.1);
        EXPECT_LE(b->sprite->y, 20 + 10.1);
    }
    (void)g;
}

TEST_F(WorldMapTest, TheCraterSmokesOnlyBetweenTheActsWhileTheGameCanSave) {
    struct Case {
        const char* what;
        int flags;
        bool canSave, smoke;
    };
    const Case cases[] = {
        {"second act", FAct2, true, true},
        {"third act too", FAct2 | FAct3, true, false},
        {"third act alone", FAct3, true, false},
        {"before the acts", 0, true, false},
        {"second act in a scene (no saving)", FAct2, false, false},
        {"other flags with the second act", FAct2 | 1 | 32, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto l = worldMap(c.flags, c.canSave);
        frames(*l, 120);
        EXPECT_EQ(bool(l->S), c.smoke);
        EXPECT_EQ(!l->parts.empty(), c.smoke);
        if (l->S) {
            EXPECT_DOUBLE_EQ(l->S->x, 40.5 * l->cellSize);
            EXPECT_DOUBLE_EQ(l->S->y, 46.5 * l->cellSize);
        }
        l->dispose();
    }
}

TEST_F(WorldMapTest, SmokeParticlesLiveTwoToFourSecondsThenFadeAndLeaveTheBatch) {
    auto l = worldMap(FAct2);
    frames(*l, 1);
    // Puffs come on about half the frames.
    int puffs = 0;
    size_t n = l->parts.size();
    for (int i = 0; i < 400; i++) {
        size_t before = l->parts.size();
        std::vector<map::CPart*> old;
        for (auto& p : l->parts) old.push_back(p.get());
        l->craterUpdate(1);
        // A puff adds particles at the end of the list.
        if (l->parts.size() > 0 && (old.empty() || l->parts.back().get() != old.back())) puffs++;
        (void)before;
    }
    EXPECT_GT(puffs, 150);
    EXPECT_LT(puffs, 250);
    (void)n;
    for (auto& p : l->parts) {
        EXPECT_GE(p->get_alpha(), -1e-9);
        EXPECT_LE(p->get_alpha(), 1.0);
        EXPECT_LE(p->sp, p->spMax + 1e-12);
        EXPECT_EQ(p->p->batch, l->S.get());
    }
    // One particle's life: shows while alive, then fades by 0.025 a frame and leaves.
    auto el = l->S->alloc(l->craterTile->sub(0, 0, 1, 1));
    el->a = 0;
    auto c = rt::create<map::CPart>(el, 0.03, 3);
    l->parts.assign(1, c);
    // New puffs may join the list; the particle is followed alone.
    auto in = [&] { return std::find(l->parts.begin(), l->parts.end(), c) != l->parts.end(); };
    for (int i = 0; i < 2; i++) l->craterUpdate(1);
    EXPECT_NEAR(c->get_alpha(), 0.2, 1e-9);  // two frames alive at +0.1 each
    l->craterUpdate(1);
    EXPECT_NEAR(c->get_alpha(), 0.175, 1e-9);  // its life is out: −0.025 a frame
    for (int i = 0; i < 6; i++) l->craterUpdate(1);
    EXPECT_NEAR(c->get_alpha(), 0.025, 1e-9);
    EXPECT_TRUE(in());
    // At 0 (give or take the rounding of the steps) it leaves.
    for (int i = 0; i < 2; i++) l->craterUpdate(1);
    EXPECT_FALSE(in());
    EXPECT_EQ(el->batch, nullptr);
    c->remove();  // a second removal does nothing
    EXPECT_EQ(el->batch, nullptr);
}

TEST_F(WorldMapTest, FloatingRockRowsMakeTheirRocksOnlyBetweenTheActs) {
    struct Case {
        const char* what;
        int flags;
        size_t made;
    };
    const Case cases[] = {
        {"second act: both rocks", FAct2, 2},
        {"third act: none", FAct2 | FAct3, 0},
        {"before: none", 0, 0},
    };
    auto addRows = [](PWorldMap& l) {
        auto list = cdb::member(l.data, "monsters").as<rt::Array>();
        ASSERT_TRUE(list);
        list->items.clear();
        auto row = [](const char* kind, int x, int y, rt::Value v) {
            auto a = rt::Value(rt::create<rt::Anon>());
            rt::setField(a, rt::String("kind"), rt::Value(rt::String(kind)));
            rt::setField(a, rt::String("x"), rt::Value(x));
            rt::setField(a, rt::String("y"), rt::Value(y));
            rt::setField(a, rt::String("value"), v);
            return a;
        };
        list->items.push_back(row("WFlyRock", 10, 10, rt::Value()));
        list->items.push_back(row("WFlyRockSmall", 14, 12, rt::Value(rt::String("1"))));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto l = worldMap(c.flags);
        addRows(*l);
        l->entityTags.clear();
        l->entityOrder.clear();
        l->addEntities();
        EXPECT_EQ(l->entityTags.size(), c.made);
        for (auto& [k, e] : l->entityTags) EXPECT_TRUE(dynamic_cast<ent::z::monsters::FlyRock*>(e.get()));
        if (c.made) {
            // Rocks already made stay when the story moves on.
            Game::inst->state->heroFlags = FAct2 | FAct3;
            l->addEntities();
            EXPECT_EQ(l->entityTags.size(), c.made);
            for (auto& [k, e] : l->entityTags) EXPECT_FALSE(e->isRemoved());
            auto small = dynamic_cast<ent::z::monsters::FlyRock*>(l->entityTags.at(14 + 12 * l->width).get());
            ASSERT_TRUE(small);
            ASSERT_TRUE(small->shadow);
            EXPECT_DOUBLE_EQ(small->shadow->scaleX, 0.4);
            small->remove();
            EXPECT_FALSE(small->shadow->parent) << "the shadow leaves with the rock";
        }
        l->dispose();
    }
}

TEST(WorldMap3dClouds, ModelNumbersHaveTwoDigits) {
    std::set<std::string> names;
    for (int k = 0; k < 11; k++) names.insert(map::Cloud3d::modelPath(k).utf8());
    EXPECT_EQ(names.size(), 11u);
    EXPECT_EQ(map::Cloud3d::modelPath(0).utf8(), "futur/fx/WorldmapClouds/worldmap_cloud01.FBX");
    EXPECT_EQ(map::Cloud3d::modelPath(8).utf8(), "futur/fx/WorldmapClouds/worldmap_cloud09.FBX");
    EXPECT_EQ(map::Cloud3d::modelPath(9).utf8(), "futur/fx/WorldmapClouds/worldmap_cloud10.FBX");
    EXPECT_EQ(map::Cloud3d::modelPath(10).utf8(), "futur/fx/WorldmapClouds/worldmap_cloud11.FBX");
}

}  // namespace worldmap_test
