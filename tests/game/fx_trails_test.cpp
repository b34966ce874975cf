// The small particle effects that nothing holds but their callbacks: bolt trails, the limit-break
// slash's sparks and leaves, the fan's wind and the cloud burst; each ends by itself.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/fx/BoltTrail.h"
#include "ent/fx/DeathShoot.h"
#include "ent/fx/FanWind.h"
#include "ent/fx/SwordLimit.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Math.h"
#include "hxd/Pixels.h"
#include "hxd/Timer.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Array.h"

namespace fx_trails_test {

using entitytest::EntityTest;

namespace {

// An entity whose sprite shows one w × h frame and plays "move".
rt::Ref<ent::Entity> shown(double x, double y, int w, int h) {
    auto frame = h2d::Tile::fromColor(0x20C040, w, h)->sub(0, 0, w, h, -w / 2, -h);
    auto kind = ent::EntityKind::withObject(ent::EntityKind::ESprite, rt::Array::of({rt::Value(frame)}));
    return rt::create<ent::Entity>(kind, x, y);
}

class FxTrailsTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        hxd::fmt::pak::Writer w;
        for (const char* path : {"present/fx/plumBoltTrail.png", "present/fx/renoBoltTrail.png",
                                 "platform/present/fx/cherryBoltTrail.png"}) {
            auto px = hxd::Pixels::alloc(64, 16, hxd::PixelFormat::RGBA);
            std::fill(px->bytes->data.begin(), px->bytes->data.end(), uint8_t(200));
            std::string file = root + "/trail.png";
            h3d::impl::FrameCapture::writePng(*px, file);
            std::ifstream in(file, std::ios::binary);
            w.add(path, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        std::string extra = root + "/trails.pak";
        w.writeFile(extra);
        auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
        fs->loadPak(rt::String(extra));
        hxd::Math::seedRandom(11);
    }
    // The number of callbacks once the game's queue has settled.
    static size_t quiet(Game& g) {
        for (int i = 0; i < 60; i++) g.event->update(1);
        return g.event->updateList.size();
    }
    // Runs the game's queue until only `entries` callbacks are left; the steps taken (cap 2000).
    static int settle(Game& g, size_t entries) {
        int n = 0;
        while (g.event->updateList.size() > entries && n < 2000) {
            g.event->update(1);
            n++;
        }
        return n;
    }
};

}  // namespace

TEST_F(FxTrailsTest, BoltTrailsAddAPieceEverySpacingWhileTheBoltFlies) {
    Game& g = start();
    struct Row {
        const char* what;
        int spacing;
    };
    for (Row r : {Row{"plum", 5}, Row{"reno", 3}, Row{"cherry", 5}}) {
        size_t entries = quiet(g);
        auto bolt = shown(5, 5, 8, 8);
        bolt->sprite->play(rt::String("move"));
        bolt->collideBounds->set(-0.2, -0.4, 0.2, 0);
        rt::Ref<ent::fx::BoltTrail> t;
        std::string w = r.what;
        if (w == "plum") t = rt::create<ent::fx::PlumBolt>(bolt.get());
        if (w == "reno") t = rt::create<ent::fx::RenoBolt>(bolt.get());
        if (w == "cherry") t = rt::create<ent::fx::CherryBolt>(bolt.get());
        for (int i = 0; i < 15; i++) g.event->update(1);
        // A piece on the first update, then one every `spacing` updates.
        EXPECT_EQ(int(t->parts.size()), (15 + r.spacing - 1) / r.spacing) << w;
        ASSERT_FALSE(t->parts.empty());
        EXPECT_DOUBLE_EQ(t->parts[0]->y, w == "reno" ? 5 - 0.4 : 5.0) << w;
        EXPECT_EQ(t->parts[0]->blendMode == Sprite::BlendMode::Add, w == "reno") << w;
        // The bolt leaves: no new piece, and the trail ends when its pieces have played.
        size_t n = t->parts.size();
        bolt->remove();
        for (int i = 0; i < 10; i++) g.event->update(1);
        EXPECT_EQ(t->parts.size(), n) << w;
        for (auto& p : std::vector<rt::Ref<Sprite>>(t->parts)) p->anim->onAnimEnd();
        EXPECT_TRUE(t->parts.empty());
        EXPECT_LT(settle(g, entries), 2) << w;
    }
    // A bolt not flying when the trail starts gets nothing, and the trail stops on its first step.
    size_t entries = quiet(g);
    auto still = shown(5, 5, 8, 8);
    still->sprite->currentAnimObj = nullptr;  // playing nothing
    auto t = rt::create<ent::fx::PlumBolt>(still.get());
    g.event->update(1);
    EXPECT_TRUE(t->parts.empty());
    EXPECT_EQ(g.event->updateList.size(), entries);
}

TEST_F(FxTrailsTest, SwordLimitShedsWhileTheSlashShowsAndEndsWithItsLastSpark) {
    Game& g = start();
    struct Row {
        int time, mode;
        ent::ProjectileKind::Tag kind;
        int perStep[3];  // sparks or leaves after the 1st, 2nd and 3rd step
    };
    using P = ent::ProjectileKind;
    const Row rows[] = {{0, Game::TopDown, P::PSwordLimit, {5, 10, 15}},
                        {1, Game::TopDown, P::PSwordLimit2, {10, 20, 30}},
                        {2, Game::Platform, P::PSwordLimit, {8, 16, 24}},
                        {2, Game::TopDown, P::PSwordLimit, {8, 8, 16}}};  // half pace in the top-down mode
    for (auto& r : rows) {
        g.state->currentTime = r.time;
        g.mode = r.mode;
        size_t entries = quiet(g);
        auto slash = shown(6, 6, 64, 96);
        P k;
        k.tag = r.kind;
        auto fx = rt::create<ent::fx::SwordLimit>(slash->sprite.get(), 6, k, 1);
        auto count = [&] {
            if (r.time != 2) return int(fx->sparks.size());
            int n = 0;
            for (auto* p = fx->leaves->head; p; p = p->next) n++;
            return n;
        };
        for (int s = 0; s < 3; s++) {
            g.event->update(1);
            EXPECT_EQ(count(), r.perStep[s]) << r.time << " " << r.mode << " step " << s;
        }
        // The slash fades: shedding stops, the rest fades and the effect ends.
        slash->sprite->set_alpha(0.05);
        EXPECT_LT(settle(g, entries), 200);
        EXPECT_EQ(count(), 0);
        if (r.time == 2) { EXPECT_FALSE(fx->leaves->parent); }
        slash->remove();
    }
    // A slash already faded sheds nothing and both callbacks stop on their first step.
    g.state->currentTime = 2;
    size_t entries = quiet(g);
    auto faded = shown(6, 6, 64, 96);
    faded->sprite->set_alpha(0.05);
    auto fx = rt::create<ent::fx::SwordLimit>(faded->sprite.get(), 6, std::nullopt, 0);
    g.event->update(1);
    EXPECT_EQ(g.event->updateList.size(), entries);
    EXPECT_FALSE(fx->leaves->parent);
    g.state->currentTime = 0;
    g.mode = Game::TopDown;
}

TEST_F(FxTrailsTest, FanWindKeepsTwentyStreaksAndEndsWithItsFan) {
    Game& g = start();
    size_t entries = quiet(g);
    auto fan = shown(8, 8, 16, 16);
    fan->hitBounds->set(-0.5, -1, 0.5, 0);
    auto w = rt::create<ent::fx::FanWind>(fan.get());
    size_t most = 0;
    double highest = 0;
    for (int i = 0; i < 300; i++) {
        g.event->update(1);
        most = std::max(most, w->streaks.size());
        for (auto& s : w->streaks) {
            highest = std::min(highest, s.bmp->y);
            EXPECT_LE(s.bmp->t->height, 5);
            EXPECT_TRUE(s.bmp->x >= -8 && s.bmp->x <= 8);
        }
    }
    EXPECT_EQ(most, 20u);
    EXPECT_GE(highest, -5 * 16);  // gone once above 5 tiles
    // The fan leaves the world: the wind ends and its batch goes.
    auto* batch = w->s.get();
    ASSERT_TRUE(batch->parent);
    fan->remove();
    g.event->update(1);
    EXPECT_EQ(g.event->updateList.size(), entries);
    EXPECT_FALSE(w->s);
}

TEST_F(FxTrailsTest, CloudBurstStartsEightClouds45DegreesApartAndEnds) {
    Game& g = start();
    g.state->currentTime = 2;
    size_t entries = quiet(g);
    auto at = shown(8, 8, 16, 16);
    auto d = rt::create<ent::fx::DeathShoot>(at.get());
    double first = d->dir;
    for (int i = 0; i < 10 && d->started < 8; i++) {
        hxd::Timer::deltaT = 1.0 / 60;
        g.event->update(1);
    }
    ASSERT_EQ(d->started, 8);
    ASSERT_EQ(d->clouds.size(), 8u);
    for (size_t k = 0; k < 8; k++) EXPECT_NEAR(d->clouds[k].a, first + M_PI / 4 * double(k + 1), 1e-9);
    EXPECT_LT(settle(g, entries), 2000);
    EXPECT_TRUE(d->clouds.empty());
    g.state->currentTime = 0;
}

}  // namespace fx_trails_test
