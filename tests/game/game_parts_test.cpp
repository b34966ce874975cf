// The game object's parts: the callback queue, the render pass list, the trigger action builders
// and small holders, the sound-effect table and the extruded sprite.
#include <gtest/gtest.h>

#include "failure.h"
#include "game_fixture.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "game/Action.h"
#include "game/Data.h"
#include "game/DeviceInfo.h"
#include "game/ExtrudeSprite.h"
#include "game/SceneView.h"
#include "game/Sfx.h"
#include "game/Sound.h"
#include "game/Vector2.h"
#include "game/WaitEvent.h"
#include "h2d/Tile.h"
#include "hxd/BitmapData.h"
#include "hxd/Rand.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fs/FileEntry.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Channel.h"
#include "hxd/snd/Clock.h"
#include "logic/Logic.h"
#include "rt/Class.h"

namespace game_parts_test {

using gametest::GameTest;
using test::failure;

// ---- WaitEvent

struct QueueTest : ::testing::Test {
    rt::Ref<WaitEvent> q = rt::create<WaitEvent>();
    // One update after a frame of `seconds`.
    void step(double seconds) {
        hxd::Timer::deltaT = seconds;
        q->update(seconds * 60);
    }
    void TearDown() override { hxd::Timer::deltaT = 0; }
};

TEST_F(QueueTest, WaitCountsFrameTimeScaledByTimeSpeed) {
    int fired = 0;
    q->wait(0, [&] { fired++; });
    EXPECT_EQ(fired, 0);  // not at the call
    step(0);
    EXPECT_EQ(fired, 0);  // the countdown must go below 0
    step(0.001);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(q->hasEvents());
    q->timeSpeed = 0.5;
    q->wait(1, [&] { fired++; });
    for (int i = 0; i < 19; i++) step(0.1);
    EXPECT_EQ(fired, 1);
    step(0.11);
    EXPECT_EQ(fired, 2);
}

TEST_F(QueueTest, NaNDelayWaitsAsZero) {
    int fired = 0;
    q->wait(std::nan(""), [&] { fired++; });
    q->wait(-std::nan(""), [&] { fired++; });
    step(0);
    EXPECT_EQ(fired, 0);
    step(0.001);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(q->hasEvents());
}

TEST_F(QueueTest, EntriesAddedDuringAnUpdateRunFromTheNext) {
    std::vector<std::string> log;
    q->wait(0, [&] {
        log.push_back("first");
        q->wait(0, [&] { log.push_back("second"); });
    });
    step(0.01);
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    step(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    // waitUntil runs until it answers true.
    int n = 0;
    q->waitUntil([&](double) { return ++n == 3; });
    for (int i = 0; i < 5; i++) step(0.01);
    EXPECT_EQ(n, 3);
}

// A condition that fails ends its wait with that one failure, rather than failing on every update
// and holding the entries after it; the queue goes on.
TEST_F(QueueTest, AConditionThatFailsEndsItsWait) {
    int asked = 0, after = 0;
    q->waitUntil([&](double) -> bool {
        asked++;
        rt::throwError("broken");
    });
    q->add([&](double) { after++; });
    EXPECT_EQ(failure([&] { step(0.01); }), "broken");
    for (int i = 0; i < 3; i++) step(0.01);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(q->updateList.size(), 1u);
}

TEST_F(QueueTest, ClearRemoveAndTheirIdentities) {
    int adds = 0;
    rt::Callback<void(double)> cb = [&](double) { adds++; };
    q->add(cb);
    q->add(cb);
    q->wait(5, [] {});
    q->waitUntil([](double) { return false; });
    q->wait(5, [] {}, false);
    q->clear();
    EXPECT_EQ(q->updateList.size(), 3u);  // the two adds and the unbreakable wait
    q->remove(cb);
    EXPECT_EQ(q->updateList.size(), 2u);  // only its first entry
    step(0.01);
    EXPECT_EQ(adds, 1);
    q->clear(true);
    EXPECT_FALSE(q->hasEvents());
}

// Waits that end and start again each update (threads of a script each waiting a frame) cost the
// same per wait however many there are: the processor time of an update per wait, at 1,000 and at
// 10,000, the least of three tries each. Ending each by a search of the list made it ten times
// more at 10,000 and climbing.
TEST_F(QueueTest, AWaitCostsTheSameHoweverManyWait) {
    auto perWait = [&](int n) {
        double best = 1e9;
        for (int attempt = 0; attempt < 3; attempt++) {
            rt::Ref<WaitEvent> queue = rt::create<WaitEvent>();
            int fired = 0;
            std::function<void()> again = [&] {
                fired++;
                queue->wait(0, again);
            };
            for (int i = 0; i < n; i++) queue->wait(0, again);
            hxd::Timer::deltaT = 0.01;
            queue->update(1);  // the first round makes the lists' room
            timespec t0, t1;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
            for (int f = 0; f < 10; f++) queue->update(1);
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
            EXPECT_EQ(fired, 11 * n);
            EXPECT_EQ(queue->updateList.size(), size_t(n));
            double s = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;
            best = std::min(best, s / (10.0 * n));
            queue->clear(true);
        }
        return best;
    };
    double small = perWait(1000), large = perWait(10000);
    EXPECT_LT(large, 4 * small) << large * 1e9 << " ns against " << small * 1e9 << " ns";
}

// An entry that ends in an update run by another entry's callback (a fast-forward stepping the
// game inside a script's wait) is not run again by the update around it.
TEST_F(QueueTest, AWaitEndedByAnInnerUpdateRunsOnce) {
    int inner = 0, outer = 0;
    q->wait(0, [&] {
        outer++;
        q->update(1);
    });
    q->wait(0, [&] { inner++; });
    step(0.01);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(q->hasEvents());
    EXPECT_TRUE(q->updateList.empty());
}

// ---- SceneView

struct FakeScene : rt::Object, hxd::AppScene {
    std::vector<std::string>* log = nullptr;
    std::string name;
    void render(hxd::EngineApi&) override { log->push_back(name); }
    void setElapsedTime(double) override {}
    void dispose() override {}
    void setEvents(hxd::SceneEvents*) override {}
    bool isInteractiveVisible(hxd::Interactive*) override { return false; }
    hxd::Interactive* handleEvent(hxd::Event&, hxd::Interactive*) override { return nullptr; }
    void dispatchListeners(hxd::Event&) override {}
    void dispatchEvent(hxd::Event&, hxd::Interactive*) override {}
};

TEST(SceneViewTest, PassesDrawInOrder) {
    std::vector<std::string> log;
    hxd::BasicEngine engine;
    auto make = [&](const char* n) {
        auto s = rt::create<FakeScene>();
        s->log = &log;
        s->name = n;
        return s;
    };
    auto s3d = make("3d"), world = make("world"), hud = make("hud"), pad = make("pad");
    auto empty = rt::create<SceneView>();
    EXPECT_TRUE(empty->passes.empty());
    auto v = rt::create<SceneView>(hxd::IRef<hxd::AppScene>(s3d.get()));
    v->addPass(world.get());
    v->addPass(pad.get());
    v->addPass(hud.get());
    // The touch pad brings itself to the front.
    v->removePass(pad.get());
    v->addPass(pad.get());
    v->render(engine);
    EXPECT_EQ(log, (std::vector<std::string>{"3d", "world", "hud", "pad"}));
    // The same scene twice draws twice; removing takes the earlier.
    log.clear();
    v->addPass(world.get());
    v->render(engine);
    EXPECT_EQ(log, (std::vector<std::string>{"3d", "world", "hud", "pad", "world"}));
    v->removePass(world.get());
    log.clear();
    v->render(engine);
    EXPECT_EQ(log, (std::vector<std::string>{"3d", "hud", "pad", "world"}));
}

// ---- Builders and holders

rt::Ref<rt::Array> list(std::initializer_list<rt::Value> v) {
    auto a = rt::create<rt::Array>();
    for (auto& x : v) a->items.push_back(x);
    return a;
}

TEST_F(GameTest, ActionBuildersFromTheListForm) {
    struct Row {
        rt::Ref<rt::Array> in;
        const char* text;
    };
    auto down = list({3});
    Row rows[] = {
        {list({0, rt::String("door"), rt::Value(down)}), "Anchor(door,Down)"},
        {list({0, rt::String("door")}), "Anchor(door,null)"},
        {list({0, 12}), "Anchor(12,null)"},
        {list({2, 1, 2.5, true}), "FastTrip(1,2.5,true)"},
        {list({4}), "Up"},
        {list({8, rt::Value(list({1})), rt::Value(), 2}), "Patrol(Right,null,2)"},
        {list({9, 2.5}), "SWake(2.5,null)"},
        {list({9, 2.5, rt::Value(list({1, 3, 4}))}), "SWake(2.5,Fly(3,4))"},
        {list({16, rt::String("open")}), "Action(open)"},
        {list({17, 7.9}), "Mask(7)"},
        {list({22, 50}), "Gold(50)"},
    };
    for (auto& r : rows) EXPECT_EQ(ActionBuilder::build(r.in)->toString().utf8(), r.text);
    // Constructors without arguments are shared values.
    EXPECT_EQ(ActionBuilder::build(list({10})).get(), ActionBuilder::build(list({10})).get());
    // A level reference resolves to its row.
    auto g = ActionBuilder::build(list({1, rt::String("Outdoors"), rt::String("gate")}));
    EXPECT_EQ(g->params[0].object(), Data::levelEntry->resolve(rt::Value(rt::String("Outdoors"))).object());
    EXPECT_EQ(failure([&] { ActionBuilder::build(list({1, rt::String("Nope")})); }), "Missing levelEntry.Nope");
    EXPECT_EQ(failure([&] { ActionBuilder::build(list({23})); }), "Invalid value [23]");
    EXPECT_EQ(failure([&] { DirectionBuilder::build(list({4})); }), "Invalid value [4]");
    EXPECT_EQ(failure([&] { WakeActionBuilder::build(list({2, 1, 1})); }), "Invalid value [2,1,1]");
}

TEST(HoldersTest, SmallHolders) {
    auto v = rt::create<Vector2>();
    EXPECT_EQ(v->x, 0);
    rt::Value args[] = {rt::Value(1.5), rt::Value(2)};
    auto w = rt::createInstance(rt::resolveClass(rt::String("Vector2")), args);
    EXPECT_EQ(rt::get(w, rt::String("y")).toFloat(), 2);
    EXPECT_GE(DeviceInfo::getDeviceRatio(), 1.0);
    EXPECT_NE(rt::resolveClass(rt::String("Sound")), nullptr);
}

// ---- Sound-effect table

struct SfxTest : GameTest {
    rt::Ref<hxd::res::Sound> sound(const char* path) {
        return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String(path));
    }
    std::string playedPath(const rt::Ref<hxd::snd::Channel>& c) {
        return c ? c->sound->entry->get_path().utf8() : std::string("(none)");
    }
    double now = 100;
    void SetUp() override {
        GameTest::SetUp();
        hxd::snd::Clock::set([this] { return now; });
        testing::internal::CaptureStderr();
        Sfx::init();
        initOut = testing::internal::GetCapturedStderr();
    }
    std::string initOut;
};

TEST_F(SfxTest, BadRowsArePrintedAndSkipped) {
    EXPECT_NE(initOut.find("Missing event for "), std::string::npos);
    // One line for the file that two rows name, with the sheet and the database.
    const std::string missing =
        "Could not load sound sfxBank/missing.wav of sheet sfxConfig in sfxConfig.cdb (2 rows): Resource file not found "
        "'sfxBank/missing.wav'\n";
    EXPECT_NE(initOut.find(missing), std::string::npos) << initOut;
    EXPECT_EQ(initOut.find("Could not load sound "), initOut.rfind("Could not load sound ")) << initOut;
    // Weights 3, 1 and 0; the disabled row adds nothing.
    EXPECT_EQ(Sfx::MAP["global"]["hit"].size(), 4u);
    EXPECT_EQ(Sfx::MAP["mob(bat)"]["cry"].size(), 1u);
}

TEST_F(SfxTest, WeightsEraAndLevelOnASeededSource) {
    auto rand = rt::create<hxd::Rand>(42);
    Sfx::random = [rand] { return rand->randomUnit(); };
    std::map<std::string, int> counts;
    for (int i = 0; i < 400; i++) {
        now += 1;
        counts[playedPath(Sfx::play(sound("sfxBank/hit.wav")))]++;
    }
    EXPECT_EQ(counts["sfxBank/hitC.wav"], 0);
    EXPECT_NEAR(counts["sfxBank/hitA.wav"] / 400.0, 0.75, 0.08);
    EXPECT_EQ(counts["sfxBank/hitA.wav"] + counts["sfxBank/hitB.wav"], 400);
    // Without a game the era is the present: a variant of time 5 (past and future) does not play.
    now += 1;
    EXPECT_EQ(playedPath(Sfx::play(sound("sfxBank/step.wav"))), "sfxBank/step.wav");
    // A level filter needs a known level.
    now += 1;
    EXPECT_EQ(playedPath(Sfx::play(sound("sfxBank/door.wav"))), "sfxBank/door.wav");
    Game& g = startGame(stateAt("Walls", 0));
    now += 1;
    EXPECT_EQ(playedPath(Sfx::play(sound("sfxBank/step.wav"))), "sfxBank/stepOld.wav");
    now += 1;
    EXPECT_EQ(playedPath(Sfx::play(sound("sfxBank/door.wav"))), "sfxBank/doorWalls.wav");
    EXPECT_EQ(Sfx::curlevel.utf8(), "Walls");
    go("Outdoors", 0);
    now += 1;
    EXPECT_EQ(playedPath(Sfx::play(sound("sfxBank/door.wav"))), "sfxBank/door.wav");
    go("CapitalRunner", 1);  // the present
    now += 1;
    EXPECT_EQ(playedPath(Sfx::play(sound("sfxBank/step.wav"))), "sfxBank/step.wav");
    (void)g;
}

TEST_F(SfxTest, SourceKeysDedupLoopsAndVolume) {
    startGame(stateAt("HouseInterior", 0));  // entities draw in a level
    auto bat = rt::create<ent::Entity>(ent::EntityKind::mob(rt::String("Bat2")), 0.0, 0.0);
    EXPECT_EQ(Sfx::sourceKey(*bat).utf8(), "mob(bat)");
    auto hero = rt::create<ent::Entity>(ent::EntityKind::hero(), 0.0, 0.0);
    EXPECT_EQ(Sfx::sourceKey(*hero).utf8(), "hero");
    EXPECT_EQ(playedPath(Sfx::play(sound("sfxBank/cry.wav"), bat.get())), "sfxBank/batCry.wav");
    // Within 20 ms the same sound is dropped; a loop is not.
    now += 0.01;
    EXPECT_FALSE(Sfx::play(sound("sfxBank/cry.wav"), bat.get()));
    now += 0.015;
    auto c = Sfx::play(sound("sfxBank/cry.wav"), bat.get());
    ASSERT_TRUE(c);
    EXPECT_TRUE(bat->channels.empty());  // not looping: not kept
    auto l = Sfx::play(sound("sfxBank/loop.wav"), bat.get(), 1.0, true);
    ASSERT_EQ(bat->channels.size(), 1u);
    EXPECT_EQ(bat->channels[0], l);
    // The effect volume scales; 0 still makes a channel.
    GameProps::Props->set(rt::String("sfxVolume"), rt::Value(5));
    now += 1;
    auto half = Sfx::play(sound("sfxBank/hit.wav"), nullptr, 0.8);
    EXPECT_DOUBLE_EQ(half->volume, 0.4);
    GameProps::Props->set(rt::String("sfxVolume"), rt::Value(0));
    now += 1;
    auto silent = Sfx::play(sound("sfxBank/step.wav"));
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->volume, 0);
}

TEST_F(SfxTest, JinglesDuckTheMusic) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    g.logic->playMusic(sound("music/wind.ogg"));
    auto music = g.logic->currentMusic;
    music->set_volume(0.8);
    Sfx::play(sound("sfxBank/before_item.wav"));
    EXPECT_DOUBLE_EQ(music->volume, 0.8 * 0.2);
    // Two seconds later it fades back over two seconds.
    for (int i = 0; i < 119; i++) frame(1);
    EXPECT_FALSE(music->currentFade);
    for (int i = 0; i < 2; i++) frame(1);
    ASSERT_TRUE(music->currentFade);
    EXPECT_DOUBLE_EQ(music->currentFade->startVolume, 0.16);
    EXPECT_DOUBLE_EQ(music->currentFade->targetVolume, 0.8);
    EXPECT_EQ(music->currentFade->duration, 2);
    // Unless its volume changed meanwhile.
    music->set_volume(0.8);
    Sfx::play(sound("sfxBank/before_item.wav"));
    music->set_volume(0.5);
    for (int i = 0; i < 130; i++) frame(1);
    EXPECT_FALSE(music->currentFade);
    EXPECT_EQ(music->volume, 0.5);
}

// ---- Extruded sprite

struct Extrude {
    rt::Ref<hxd::BitmapData> bmp;
    rt::Ref<h2d::Tile> tile, color;
    Extrude(int w, int h, std::initializer_list<std::pair<int, int>> opaque) {
        bmp = rt::create<hxd::BitmapData>(w, h);
        for (auto [x, y] : opaque) bmp->setPixel(x, y, int32_t(0xFF112233u));
        tile = rt::create<h2d::Tile>(nullptr, 0, 0, w, h);
        color = rt::create<h2d::Tile>(nullptr, 0, 0, 4, 4);
    }
    rt::Ref<ExtrudeSprite> make(double scale = 1) { return rt::create<ExtrudeSprite>(tile, bmp, color, scale); }
};

TEST(ExtrudeSpriteTest, TriangleCounts) {
    struct Row {
        int w, h;
        std::initializer_list<std::pair<int, int>> opaque;
        size_t triangles;
    };
    for (auto& r : {Row{3, 3, {}, 0}, Row{3, 3, {{1, 1}}, 12}, Row{3, 3, {{0, 1}, {1, 1}}, 20},
                    Row{2, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 4 * 4 + 8 * 2}}) {
        Extrude e(r.w, r.h, r.opaque);
        auto p = e.make();
        EXPECT_EQ(p->points.size(), r.triangles * 3) << r.triangles;
        EXPECT_FALSE(p->idx);
        ASSERT_TRUE(p->normals);
        EXPECT_EQ(p->normals->size(), p->points.size());
    }
}

TEST(ExtrudeSpriteTest, OnePixelCubeWithSideColour) {
    Extrude e(1, 1, {{0, 0}});
    auto p = e.make(2);
    ASSERT_EQ(p->points.size(), 36u);
    double minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9;
    for (auto& pt : p->points) {
        minX = std::min(minX, pt->x), maxX = std::max(maxX, pt->x);
        minZ = std::min(minZ, pt->z), maxZ = std::max(maxZ, pt->z);
    }
    // Moved up by the tile's height: the cube spans 0..2 in x and z.
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 2);
    EXPECT_EQ(minZ, 0);
    EXPECT_EQ(maxZ, 2);
    // Side faces share one coordinate: the middle of the colour tile's first texel.
    int shared = 0;
    for (auto& uv : *p->uvs)
        if (uv == (*p->uvs)[6]) shared++;
    EXPECT_EQ(shared, 24);
    EXPECT_DOUBLE_EQ((*p->uvs)[6]->u, e.color->u + 0.5 / 4);
}

TEST(ExtrudeSpriteTest, RefusesAGridPastTheIndexRange) {
    Extrude small(180, 180, {});
    EXPECT_NO_THROW(small.make());  // 2 × 181 × 181 points fit
    Extrude big(181, 181, {});
    EXPECT_EQ(failure([&] { big.make(); }), "ExtrudeSprite: a tile of 181x181 pixels needs more than 65536 points");
}

}  // namespace game_parts_test
