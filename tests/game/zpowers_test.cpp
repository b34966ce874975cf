// The allies' powers of the top-down mode headless: the hero's dispatch by key, era and the forced
// platform style; the hero's own power's speed curve and ambient; where each ally appears; the
// rings' circle-against-box test and hit lists; the ice bolts' fan and freezing; the slash's kind,
// boxes and shake; the line counts and lengths of the arrivals and departures; and the live
// objects back to their count after leaving a level while a power plays.
#include <gtest/gtest.h>

#include "zmob_fixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ent/Actionable.h"
#include "ent/Entity.h"
#include "ent/Npc.h"
#include "ent/p/fx/AllyPowers.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "ent/z/fx/AllyFx.h"
#include "ent/z/fx/DezaPower.h"
#include "ent/z/fx/RarizaPower.h"
#include "ent/z/fx/VadidPower.h"
#include "ent/z/projectiles/DezaSlash.h"
#include "ent/z/projectiles/RarizaBolt.h"
#include "ent/z/sylves/Fairy.h"
#include "game/Keys.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Math.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Trace.h"

namespace zpowers_test {

using ent::Entity;
using ent::z::fx::AllyFx;
using ent::z::fx::DezaPower;
using ent::z::fx::RarizaPower;
using ent::z::fx::VadidPower;

namespace {

// Fills every byte with one value, so with the default a pixel is (200, 200, 200, 200), colour and
// opacity alike. The image goes through a file under root named by its size. Two calls of the same
// size rewrite that file, which does no harm because the bytes are read back before returning.
std::vector<uint8_t> png(const std::string& root, int w, int h, uint8_t alpha = 200) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    std::fill(px->bytes->data.begin(), px->bytes->data.end(), alpha);
    std::string file = root + "/power_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    h3d::impl::FrameCapture::writePng(*px, file);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An object whose power hook answers as told and counts its calls.
class Target : public ent::Npc {
public:
    // The test sets this before the power reaches the object. True ends the ring's interest in it,
    // false leaves it to be asked again on the next step.
    bool accept = true;
    int calls = 0;
    void construct(double x, double y) {
        Npc::construct(rt::String("Still"), rt::String(), rt::String(), x, y);
        initBounds(0.8, 0.8, 0.8, 0.8, true);
    }
    // The continuation is dropped without being called, so a caller is answered through the return
    // value alone.
    bool powerAction(const rt::String&, int32_t, Continuation) override {
        calls++;
        return accept;
    }
};

}  // namespace

// Adds the allies' sheets and effects to the mob fixture, and the helpers that open a level, find
// what a power put into it and run it forward. Game state and static counters outlive a single
// case, so the helpers and tests put them back by hand.
class ZPowerTest : public zmobtest::ZMobTest {
protected:
    void SetUp() override {
        // The base comes first: the lines below need its scratch folder and the loader it has
        // installed.
        ZMobTest::SetUp();
        std::string extra = gametest::writeFixturePack("powers.pak", root, [](hxd::fmt::pak::Writer& w, const std::string& scratch) {
            // Opaque character sheets: every frame the catalogue cuts is full.
            for (const char* p : {"present/chars/deza.png", "present/chars/Vadid.png", "present/chars/rariza.png",
                                  "past/chars/deza.png", "past/chars/vadid.png", "past/chars/rariza.png"})
                w.add(p, png(scratch, 512, 512));
            w.add("present/chars/fairy.png", png(scratch, 64, 16));
            w.add("sfxBank/voices/fairy.ogg", gametest::wavBytes());
            w.add("present/fx/dezaSlash.png", png(scratch, 64, 64));
            w.add("present/fx/dezaSlash2.png", png(scratch, 256, 256));
            w.add("present/fx/rarizaBolt.png", png(scratch, 32, 16));
            w.add("present/fx/vadid_power.png", png(scratch, 64, 64));
            w.add("past/fx/vadid_power.png", png(scratch, 64, 64));
            w.add("past/fx/color_test.png", png(scratch, 4, 4));
        });
        // The extra pack goes into the file system already in use, so its entries join the base
        // fixture's pack. The cast relies on that file system being the pak one.
        auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
        fs->loadPak(rt::String(extra));
        // A static count that would otherwise carry over from the test before.
        ent::p::fx::VadidPower::made = 0;
    }
    // Opens the level first and then reloads the data with the changes below, so monsters must be
    // created after this call to see them. A time of 1 is the present and 0 the past.
    Game& game(double hx = 10.5, double hy = 10.5, int time = 1, bool bossSlimes = false) {
        Game& g = open(hx, hy, time);
        std::string t = data();
        if (bossSlimes) {
            std::string plain = "\"id\":\"ZSlime\",\"name\":\"ZSlime\",\"life\":3,\"attack\":2,\"defense\":0,\"flags\":0";
            size_t at = t.find(plain);
            // The searched text ends in the digit of its flags, so size - 1 past the match is that
            // 0, and replacing one character turns flags 0 into 2, which makes the slime a boss.
            // If the text is not found the data stays as it was, which is why the freezing test
            // asserts isBoss() before going on.
            if (at != std::string::npos) t.replace(at + plain.size() - 1, 1, "2");
        }
        // The two allies missing from the fixture's data go in just before Deza's entry, which
        // keeps the list's commas valid. Without that entry the insert throws at npos instead of
        // quietly loading data that lacks them.
        size_t at = t.find("{\"id\":\"Deza\",\"name\":\"Deza\"}");
        t.insert(at, "{\"id\":\"Vadid\",\"name\":\"Vadid\"},{\"id\":\"Rariza\",\"name\":\"Rariza\"},");
        Data::load(rt::String(t));
        // The hero's own power changes the speed, so each opening starts again from normal.
        g.speed = 1;
        return g;
    }
    static ent::z::Hero& hero(Game& g) { return dynamic_cast<ent::z::Hero&>(*g.hero); }
    // Returns the first match in the entity list without looking at isRemoved(), so null means
    // that the figure has left the list altogether.
    static ent::Npc* figure(Game& g, const char* kind) {
        for (auto& e : g.entities)
            if (auto* n = dynamic_cast<ent::Npc*>(e.get()); n && n->npcKind == rt::String(kind)) return n;
        return nullptr;
    }
    static rt::Ref<ent::z::Mob> mob(Game& g, const char* kind, double x, double y) {
        return ent::z::Mob::create(rt::String(kind), x, y);
    }
    // One step of the game with the sprites' animations advanced as a drawn frame does.
    void tick(Game& g, int n = 1) {
        for (int i = 0; i < n; i++) {
            step(g);
            // A copy of the references: an animation's end may add or remove entities, which would
            // upset a loop over the live list, and the copy also keeps each one alive until its
            // turn is over.
            std::vector<rt::Ref<Entity>> list = g.entities;
            for (auto& e : list)
                if (e->sprite && e->sprite->anim) e->sprite->anim->advance(1.0 / 60);
        }
    }
    // Runs the game until nothing of the powers is left (at most n steps).
    void settle(Game& g, int n = 1200) { tick(g, n); }
    static int fairies(Game& g) {
        int n = 0;
        // The condition binds as (is a fairy and not removed) ? 1 : 0, so a fairy waiting to be
        // released does not count.
        for (auto& e : g.entities) n += dynamic_cast<ent::z::sylves::Fairy*>(e.get()) && !e->isRemoved() ? 1 : 0;
        return n;
    }
};

TEST_F(ZPowerTest, DispatchByKeyEraAndPlatform) {
    struct Case {
        const char* key;
        int time;
        bool platform;
        const char* figure;  // the figure in the world after the call, or null
        int platformVadid;   // platform forms made
        bool stopTime;
        bool locked;
    };
    // The last two keys differ from a real one by case and by one extra letter, which shows that
    // the key is compared whole and exactly. Vadid appears with the platform style on and off,
    // since the flag picks another class for the same key and era.
    const Case cases[] = {
        {"Deza", 1, false, "Deza", 0, false, false},    {"Deza", 0, false, "Deza", 0, false, false},
        {"Vadid", 1, false, "Vadid", 0, false, false},  {"Vadid", 0, false, "Vadid", 0, false, false},
        {"Vadid", 1, true, nullptr, 1, false, false},   {"Rariza", 1, false, "Rariza", 0, false, false},
        {"Rariza", 0, false, "Rariza", 0, false, false}, {"Hero", 1, false, nullptr, 0, true, false},
        {"Fairy", 0, false, nullptr, 0, false, true},   {"deza", 1, false, nullptr, 0, false, false},
        {"Dezaa", 1, false, nullptr, 0, false, false},
    };
    for (auto& c : cases) {
        Game& g = game(10.5, 10.5, c.time);
        g.forcePlatform = c.platform;
        g.stopTime = false;
        // Reset for each case, so that the expected number is that of this one call.
        ent::p::fx::VadidPower::made = 0;
        std::vector<std::string> traces;
        // The handler holds a reference to the local list, so it has to be taken off again before
        // the list goes out of scope at the end of the case.
        rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
        size_t before = g.entities.size();
        hero(g).unlockSpecial(rt::String(c.key), 1);
        rt::setTraceHandler(nullptr);
        std::string what = std::string(c.key) + " time " + std::to_string(c.time) + (c.platform ? " platform" : "");
        if (c.figure) {
            auto* f = figure(g, c.figure);
            ASSERT_NE(f, nullptr) << what;
            EXPECT_EQ(f->scriptValue.toString().utf8(), "power") << what;
            EXPECT_FALSE(f->isCollide) << what;
            // The figure's id starts with its kind's first letter in lower case, such as d for
            // Deza.
            EXPECT_EQ(f->id.utf8()[0], char(std::tolower(c.figure[0]))) << what;
        } else {
            EXPECT_EQ(figure(g, "Deza"), nullptr) << what;
            // The platform form brings its own figure.
            EXPECT_EQ(figure(g, "Vadid") != nullptr, c.platform) << what;
        }
        EXPECT_EQ(ent::p::fx::VadidPower::made, c.platformVadid) << what;
        EXPECT_EQ(g.stopTime, c.stopTime) << what;
        EXPECT_EQ(hero(g).isLocked(), c.locked) << what;
        bool unknown = std::string(c.key) == "deza" || std::string(c.key) == "Dezaa";
        if (unknown) {
            EXPECT_EQ(g.entities.size(), before) << what;
            EXPECT_NE(std::find(traces.begin(), traces.end(), std::string("TODO ") + c.key + " 1"), traces.end()) << what;
        }
        // Lets the power play on before the next case opens its level, then the flags it or the
        // case has set are put back.
        settle(g, 400);
        g.speed = 1;
        g.stopTime = false;
        g.forcePlatform = false;
    }
}

TEST_F(ZPowerTest, FairyOutsideThePresentTurnsDownAndUnlocksAfterHalfASecond) {
    for (int time : {0, 1}) {
        Game& g = game(10.5, 10.5, time);
        auto& h = hero(g);
        h.setDir(1);
        // Up, in agreement with direction 1: y grows downwards, so -π/2 is up and the π/2 expected
        // below is down, direction 9.
        h.targetRotation = -M_PI / 2;
        h.unlockSpecial(rt::String("Fairy"), 0);
        EXPECT_TRUE(h.isLocked());
        EXPECT_DOUBLE_EQ(h.targetRotation, M_PI / 2);
        EXPECT_EQ(h.sprite->dir, 9);
        if (time == 1) {
            // The present sends the fairy, which gives the hero back once called back.
            EXPECT_EQ(fairies(g), 1);
            // Over a second of steps without a key leaves the hero locked, so in the present it is
            // the fairy's return that frees him and not a timer.
            settle(g, 70);
            EXPECT_TRUE(h.isLocked());
            // Held for a single step, which is enough to call the fairy back.
            g.keys->pressed.attack = true;
            tick(g);
            g.keys->pressed.attack = false;
            settle(g, 70);
            EXPECT_EQ(fairies(g), 0);
            EXPECT_FALSE(h.isLocked());
            continue;
        }
        EXPECT_EQ(fairies(g), 0);
        // The hook is missing from the fixture's script: unlocked all the same after 0.5 s.
        for (int i = 0; i < 25; i++) {
            // The wait is counted in seconds, so the frame time is fixed here. 25 updates make
            // about 0.417 s, still locked, and the 10 below bring it to about 0.583 s, past the
            // half second.
            hxd::Timer::deltaT = 1.0 / 60;
            h.event->update(1);
        }
        EXPECT_TRUE(h.isLocked());
        for (int i = 0; i < 10; i++) h.event->update(1);
        EXPECT_FALSE(h.isLocked());
    }
}

TEST_F(ZPowerTest, HeroPowerSlowsTheWorldForItsStepsAndRecovers) {
    Game& g = game();
    auto& h = hero(g);
    h.heroPower();
    EXPECT_TRUE(g.stopTime);
    std::vector<double> speeds;
    int steps = 0;
    // The bound turns a power that never ends into a failed assertion below instead of a hang.
    // Only the hero's own events are updated, so nothing else in the world moves the speed.
    while (g.stopTime && steps < 400) {
        h.event->update(1);
        speeds.push_back(g.speed);
        steps++;
    }
    ASSERT_FALSE(g.stopTime);
    // Exactly 1, although 0.1 × 1.1^25 is about 1.083: the last step is cut back to normal speed.
    EXPECT_DOUBLE_EQ(g.speed, 1);
    // Each step multiplies by 0.9. After 21 steps that gives about 0.109, still above the floor,
    // and after 22 about 0.098, which is raised to 0.1. Hence the indices 20 and 21 below.
    EXPECT_NEAR(speeds[0], 0.9, 1e-12);
    // At the floor from the 22nd step until the 150 steps have passed.
    EXPECT_DOUBLE_EQ(speeds[21], 0.1);
    EXPECT_GT(speeds[20], 0.1);
    EXPECT_DOUBLE_EQ(speeds[150], 0.1);
    // Index 151 is the first step of the recovery, 0.1 × 1.1. After 24 such steps the speed is
    // about 0.985 and the 25th passes 1, so the power takes 151 + 25 = 176 steps.
    EXPECT_NEAR(speeds[151], 0.11, 1e-12);
    // × 1.1 a step back above 1: 25 steps.
    EXPECT_EQ(steps, 151 + 25);
}

TEST_F(ZPowerTest, WhereEachAllyAppears) {
    struct Case {
        const char* key;
        int time;
        int dir;  // the hero's facing
        double dx, dy;  // the figure from the hero, after construction
        int figureDir;
    };
    // The dash keeps the caller's facing and stands behind it; the drops land ahead; Vadid always
    // faces down.
    const Case cases[] = {
        {"Deza", 1, 6, -0.5, 0, 6},   {"Deza", 1, 4, 0.5, 0, 4},   {"Deza", 1, 1, 0, 0.5, 1},
        {"Deza", 1, 9, 0, -0.5, 9},   {"Deza", 0, 6, -0.3, 0, 6},  {"Vadid", 1, 6, 2.5, 0, 9},
        {"Vadid", 1, 1, 0, -2.5, 9},  {"Vadid", 0, 4, -1.5, 0, 9}, {"Rariza", 1, 9, 0, 1.0, 9},
        {"Rariza", 0, 6, 0.7, 0, 6},  {"Rariza", 1, 4, -1.0, 0, 4},
    };
    for (auto& c : cases) {
        Game& g = game(10.5, 10.5, c.time);
        auto& h = hero(g);
        h.setDir(c.dir);
        // The angle that belongs to each facing, with y downwards: 6 right, 9 down, 4 left, 1 up.
        // Both are set because the place is taken along the hero's aim while the figure's facing
        // is a direction number.
        double a = c.dir == 6 ? 0 : c.dir == 9 ? M_PI / 2 : c.dir == 4 ? M_PI : -M_PI / 2;
        h.targetRotation = a;
        h.unlockSpecial(rt::String(c.key), 0);
        auto* f = figure(g, c.key);
        std::string what = std::string(c.key) + " time " + std::to_string(c.time) + " dir " + std::to_string(c.dir);
        ASSERT_NE(f, nullptr) << what;
        // The hero stands at (10.5, 10.5), so the subtraction leaves the offset alone. Deza facing
        // right in the present stands at x 10.0, hence -0.5, and Vadid at 13.0, hence 2.5.
        EXPECT_NEAR(f->sprite->x - 10.5, c.dx, 1e-9) << what;
        EXPECT_NEAR(f->sprite->y - 10.5, c.dy, 1e-9) << what;
        EXPECT_EQ(f->sprite->dir, c.figureDir) << what;
        settle(g, 600);
        EXPECT_EQ(figure(g, c.key), nullptr) << what << ": the figure is gone";
    }
    // Asked directly, since the table above opens levels of the past and the present but none of
    // the future.
    EXPECT_DOUBLE_EQ(DezaPower::placement(ent::RestrictTime::Futur, false), 3.0);
    EXPECT_DOUBLE_EQ(DezaPower::placement(ent::RestrictTime::Past, true), -1);
}

TEST_F(ZPowerTest, RingReachIsTheCircleAgainstTheBox) {
    // Box (-1, -1) … (1, 1); the centre (u, v) relative to its owner.
    struct Case {
        double u, v, r;
        bool hit;
    };
    // About 1.7071, so (d, d) lies √0.5 beyond the corner (1, 1) on both axes, at distance 1. The
    // cases step 1e-6 to either side so that rounding at exact contact decides nothing.
    const double d = 1 + std::sqrt(0.5);  // a corner zone's point at distance 1 from the corner
    // Touching counts: at u = 1.5 with radius 0.5 the circle just meets the side x = 1 and hits,
    // at 1.5001 it misses. Beside a face the nearest point is on the face, so (1.9, 0.5) is 0.9
    // away and hits with radius 1. Beyond the corner (1.9, 1.9) is about 1.27 away and misses.
    const Case cases[] = {
        {0, 0, 0.1, true},           {1.5, 0, 0.5, true},          {1.5001, 0, 0.5, false},
        {-1.5, 0, 0.5, true},        {0, 1.5, 0.5, true},          {0, -1.6, 0.5, false},
        {d - 1e-6, d - 1e-6, 1, true}, {d + 1e-6, d + 1e-6, 1, false}, {-d + 1e-6, -d + 1e-6, 1, true},
        {-d - 1e-6, d + 1e-6, 1, false}, {d + 1e-6, -d - 1e-6, 1, false}, {1.9, 0.5, 1, true},
        {1.9, 1.9, 1, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(VadidPower::circleBox(c.u, c.v, -1, -1, 1, 1, c.r), c.hit) << c.u << "," << c.v << " r " << c.r;
    Game& g = game();
    auto p = rt::create<VadidPower>(g.hero, 0, std::nullopt, nullptr, 3, 3, 0);
    // The power's owner is left out even with the circle centred on him and a radius of 5.
    EXPECT_FALSE(p->checkHit(g.hero.get(), g.hero->sprite->x, g.hero->sprite->y, 5));
    settle(g, 600);
}

TEST_F(ZPowerTest, EachRingStrikesOnceAndADecliningObjectIsAskedAgain) {
    Game& g = game(5.5, 10.5);
    auto& h = hero(g);
    h.setDir(6);
    h.targetRotation = 0;
    // Facing right from x 5.5, Vadid lands 2.5 ahead at about (8.0, 10.5), so the slime and both
    // targets stand around the ring's centre while the far slime is well outside.
    auto slime = mob(g, "ZSlime", 8.0, 10.6);
    // Enough life that no strike kills it, so the number of strikes can be read from what it has
    // lost.
    slime->life = 1000;
    auto far = mob(g, "ZSlime", 20.0, 3.0);
    far->life = 1000;
    auto yes = rt::create<Target>();
    yes->construct(8.0, 11.0);
    auto no = rt::create<Target>();
    no->construct(8.6, 10.2);
    no->accept = false;
    h.unlockSpecial(rt::String("Vadid"), 0);
    int i = 0;
    for (; i < 200 && slime->life == 1000; i++) tick(g);
    // Measured from the first strike and not written as a number, so the checks below count
    // strikes whatever the attack's strength is.
    int damage = 1000 - slime->life;
    ASSERT_GT(damage, 0);
    settle(g, 400);
    EXPECT_EQ(slime->life, 1000 - damage) << "one ring: struck once";
    EXPECT_EQ(far->life, 1000);
    EXPECT_EQ(yes->calls, 1);
    EXPECT_GT(no->calls, 1) << "asked on every step of the ring";
    // Two rings of one power: two strikes.
    auto p = rt::create<VadidPower>(g.hero, 0, std::nullopt, nullptr, 5.5, 10.5, 0);
    // The power's own ring has to be over before the life is restored, or its strike would be
    // counted with those of the two rings made below.
    settle(g, 300);
    slime->life = 1000;
    ASSERT_TRUE(p->vadid);
    // Both rings are at the same place and overlap in time. Losing twice the damage shows that the
    // list of those already struck belongs to the ring and not to the power.
    p->powerFx2D(1.0, 8.0, 11.0);
    p->powerFx2D(1.0, 8.0, 11.0);
    settle(g, 300);
    EXPECT_EQ(slime->life, 1000 - 2 * damage);
    for (auto& r : p->rings) EXPECT_TRUE(r->ended);
}

TEST_F(ZPowerTest, LevelOneMakesSixRingsEachAngleOnce) {
    Game& g = game(14.5, 10.5);
    auto& h = hero(g);
    h.setDir(6);
    h.targetRotation = 0;
    auto p = rt::create<VadidPower>(g.hero, 1, std::nullopt, nullptr, 10.5, 10.5, 0);
    settle(g, 400);
    // One large ring in the middle, which comes first in the list, and five smaller ones around
    // it.
    ASSERT_EQ(p->rings.size(), 6u);
    EXPECT_DOUBLE_EQ(p->rings[0]->radius, 1.3);
    std::vector<double> angles;
    double cx = p->rings[0]->x, cy = p->rings[0]->y;
    for (size_t i = 1; i < 6; i++) {
        EXPECT_DOUBLE_EQ(p->rings[i]->radius, 0.8);
        double dist = std::hypot(p->rings[i]->x - cx, p->rings[i]->y - cy);
        EXPECT_GE(dist, 3.0);
        EXPECT_LT(dist, 3.25);
        angles.push_back(std::atan2(p->rings[i]->y - cy, p->rings[i]->x - cx));
    }
    // The outer rings may come in any order, so they are sorted by angle first. Four neighbouring
    // gaps of 72 degrees leave 72 for the gap across ±π, and an angle used twice would show as a
    // gap of 0.
    std::sort(angles.begin(), angles.end());
    for (size_t i = 1; i < 5; i++) EXPECT_NEAR(angles[i] - angles[i - 1], 2 * M_PI / 5, 1e-9);
}

TEST_F(ZPowerTest, BoltFansOffsetsAndHitBoxes) {
    // Both fans are centred on the given angle, 1.0 here. Five bolts over ±0.6 lie 0.3 apart,
    // eleven over ±1.75 lie 0.35 apart.
    auto a0 = RarizaPower::fanAngles(0, 1.0), a1 = RarizaPower::fanAngles(1, 1.0);
    ASSERT_EQ(a0.size(), 5u);
    ASSERT_EQ(a1.size(), 11u);
    EXPECT_DOUBLE_EQ(a0.front(), 1.0 - 0.6);
    EXPECT_DOUBLE_EQ(a0.back(), 1.0 + 0.6);
    EXPECT_NEAR(a1.front(), 1.0 - 1.75, 1e-12);
    EXPECT_NEAR(a1.back(), 1.0 + 1.75, 1e-12);
    struct Case {
        int dir;
        double ox;
        double xMin, xMax;
    };
    for (auto c : {Case{4, -0.2, -1.75, -0.25}, Case{6, 0.2, 0.25, 1.75}, Case{1, 0, 0.25, 1.75}, Case{9, 0, 0.25, 1.75}}) {
        auto [ox, oy] = RarizaPower::fanOffset(c.dir);
        EXPECT_DOUBLE_EQ(ox, c.ox) << c.dir;
        EXPECT_DOUBLE_EQ(oy, -0.2) << c.dir;
        // The box runs as xMin, yMin, xMax, yMax, so 0 and 2 are its sides. Facing left mirrors it
        // to -1.75 … -0.25, while up and down keep the one for facing right.
        auto b = RarizaPower::hitBox(c.dir);
        EXPECT_DOUBLE_EQ(b[0], c.xMin) << c.dir;
        EXPECT_DOUBLE_EQ(b[2], c.xMax) << c.dir;
    }
    // Fired: 5 bolts at level 0, 11 at level 1.
    for (int level : {0, 1}) {
        Game& g = game();
        auto p = rt::create<RarizaPower>(g.hero, level, std::nullopt, nullptr, 10.5, 10.5, 0);
        // Long enough for the whole fan to be fired. The reference in p keeps the power readable
        // whatever the level does with it, and the longer run below lets the figure leave.
        settle(g, 200);
        EXPECT_EQ(p->bolts, level == 0 ? 5 : 11);
        settle(g, 600);
        EXPECT_EQ(figure(g, "Rariza"), nullptr);
    }
}

TEST_F(ZPowerTest, TheIceBoltFreezesWhatItWoundsAndSkipsTheFrozen) {
    struct Case {
        bool boss;
        double factor;
    };
    for (auto c : {Case{false, 0.1}, Case{true, 0.5}}) {
        // The hero waits in a corner, away from the bolt's path from x 10 to the slime at x 12.
        Game& g = game(2.5, 2.5, 1, c.boss);
        auto m = mob(g, "ZSlime", 12.0, 10.5);
        ASSERT_EQ(m->isBoss(), c.boss);
        m->life = 100;
        m->canBeFreeze = true;
        auto ally = ent::z::fx::makeFigure("Rariza", 10.0, 10.5);
        auto bolt = rt::create<ent::z::projectiles::RarizaBolt>(0, ally, 10.0, 10.5, 0.0);
        for (int i = 0; i < 30 && m->life == 100; i++) tick(g);
        ASSERT_LT(m->life, 100) << c.boss;
        // Read in the very step of the wound, before the freezing can wear off. A boss is slowed
        // to half, another monster to a tenth.
        EXPECT_DOUBLE_EQ(m->get_freezeFactor(), c.factor) << c.boss;
        // A second bolt passes the frozen monster by.
        int life = m->life;
        auto bolt2 = rt::create<ent::z::projectiles::RarizaBolt>(0, ally, 10.0, 10.5, 0.0);
        for (int i = 0; i < 30; i++) tick(g);
        EXPECT_EQ(m->life, life) << c.boss;
        m->remove();
        ally->remove();
        settle(g, 300);
    }
}

TEST_F(ZPowerTest, SlashKindBoxesAndShakeByLevelAndEra) {
    struct Case {
        int level, time;
        ent::ProjectileKind::Tag kind;
        double half;
    };
    // Half the side of the slash's square box: 0.8 at level 0 and twice that at level 1, in the
    // present as in the past.
    for (auto c : {Case{0, 1, ent::ProjectileKind::PSwordLimit, 0.8}, Case{1, 1, ent::ProjectileKind::PSwordLimit2, 1.6},
                   Case{1, 0, ent::ProjectileKind::PSwordLimit2, 1.6}}) {
        Game& g = game(10.5, 10.5, c.time);
        auto ally = ent::z::fx::makeFigure("Deza", 10.0, 10.5);
        auto s = rt::create<ent::z::projectiles::DezaSlash>(c.level, ally, 10.0, 10.5);
        EXPECT_EQ(s->kind.projectile.tag, c.kind);
        EXPECT_DOUBLE_EQ(s->hitBounds->xMax, c.half);
        EXPECT_DOUBLE_EQ(s->collideBounds->yMin, -c.half);
        settle(g, 120);
        EXPECT_TRUE(s->isRemoved()) << "faded out";
        ally->remove();
    }
    // In the future level 1 still gives the smaller kind, so the level alone does not decide.
    EXPECT_EQ(ent::z::projectiles::DezaSlash::kindFor(1, ent::RestrictTime::Futur), ent::ProjectileKind::PSwordLimit);
}

TEST_F(ZPowerTest, TheSlashKillsOnceAndStrikesNothingOnceFading) {
    Game& g = game(2.5, 2.5);
    auto m = mob(g, "ZSlime", 12.0, 10.5);
    m->life = 100;
    auto ally = ent::z::fx::makeFigure("Deza", 10.0, 10.5);
    // The slash takes its course from the ally, and 0 sends it right, towards the slime two tiles
    // away.
    ally->targetRotation = 0;
    auto s = rt::create<ent::z::projectiles::DezaSlash>(0, ally, 10.0, 10.5);
    for (int i = 0; i < 30 && m->life == 100; i++) tick(g);
    int struck = m->life;
    EXPECT_LT(struck, 100);
    // The slash goes on through the slime for a second more, and its life must not drop again.
    settle(g, 60);
    EXPECT_EQ(m->life, struck) << "struck once while passing";
    // Faded below 0.9: nothing struck.
    auto m2 = mob(g, "ZSlime", 10.0, 10.5);
    m2->life = 100;
    auto s2 = rt::create<ent::z::projectiles::DezaSlash>(0, ally, 10.0, 10.5);
    // Set before the slash's first step, with the slime standing right where it starts, so the
    // fading is what spares it and not the distance.
    s2->sprite->set_alpha(0.85);
    tick(g);
    EXPECT_EQ(m2->life, 100);
    ally->remove();
    settle(g, 200);
}

TEST_F(ZPowerTest, LinesOfTheArrivalsAndDepartures) {
    struct Case {
        const char* key;
        int dir;
        bool rows;
        double leave;  // steps of movement of the departure
    };
    for (auto c : {Case{"Deza", 6, true, 5}, Case{"Deza", 9, false, 5}, Case{"Vadid", 6, false, 7},
                   Case{"Rariza", 6, false, 5}}) {
        Game& g = game();
        auto& h = hero(g);
        h.setDir(c.dir);
        h.targetRotation = c.dir == 6 ? 0 : M_PI / 2;
        rt::Ref<AllyFx> fx;
        // The power itself is a temporary here. The reference to its effect is what the test holds
        // on to, so it can be read until the departure is over.
        if (std::string(c.key) == "Deza") fx = rt::create<DezaPower>(g.hero, 0, std::nullopt, nullptr, 10.5, 10.5, h.targetRotation)->fx;
        if (std::string(c.key) == "Vadid") fx = rt::create<VadidPower>(g.hero, 0, std::nullopt, nullptr, 10.5, 10.5, 0)->fx;
        if (std::string(c.key) == "Rariza") fx = rt::create<RarizaPower>(g.hero, 0, std::nullopt, nullptr, 10.5, 10.5, 0)->fx;
        ASSERT_TRUE(fx && fx->appear) << c.key;
        EXPECT_EQ(fx->appear->rows, c.rows) << c.key;
        // One line per pixel row of the frame, or per pixel column.
        auto tile = fx->figure->sprite->getCurrentTile();
        ASSERT_TRUE(tile);
        // Deza's sideways dash is cut into rows, so the count is the frame's height. The other
        // cases are cut into columns, so it is the width.
        EXPECT_EQ(int(fx->appear->lines.size()), c.rows ? tile->height : tile->width) << c.key;
        EXPECT_GT(fx->appear->lines.size(), 8u);
        // The figure is hidden while the lines draw it, otherwise it would be seen twice.
        EXPECT_FALSE(fx->figure->sprite->get_visible());
        // A static count over all effects, so the departure is checked by its increase.
        int removals = AllyFx::removals;
        for (int i = 0; i < 600 && !fx->leave; i++) {
            tick(g);
            // Every line that has arrived sits exactly on its place.
            if (fx->appear && !fx->appear->ended && fx->dash)
                for (auto& l : fx->appear->lines) {
                    // No speed left on either axis means that the line has arrived. The comparison
                    // is exact because a line is set onto its target and does not merely stop near
                    // it.
                    if (l.spx == 0 && l.spy == 0) {
                        EXPECT_TRUE(l.pix->x == l.tx && l.pix->y == l.ty);
                    }
                }
        }
        ASSERT_TRUE(fx->leave) << c.key;
        EXPECT_TRUE(fx->appear->ended);
        int n = 0;
        while (!fx->removed && n < 100) {
            tick(g);
            n++;
        }
        // 0.05 s of wait (the fourth step), then the steps of movement past the limit.
        EXPECT_EQ(n, 4 + int(c.leave) + 1) << c.key;
        EXPECT_EQ(AllyFx::removals, removals + 1) << c.key;
        EXPECT_TRUE(fx->leave->ended);
        settle(g, 100);
        EXPECT_EQ(AllyFx::removals, removals + 1) << c.key << ": removed once";
    }
}

TEST_F(ZPowerTest, AnEmptyFrameGivesNoLinesAndTheArrivalEndsAtOnce) {
    Game& g = game();
    auto fig = ent::z::fx::makeFigure("Deza", 10.5, 10.5);
    // A frame of 0 × 0 pixels has neither rows nor columns to cut, and replacing the whole list
    // keeps the animation from moving on to a full frame.
    fig->sprite->anim->frames = {h2d::Tile::fromColor(0xFFFFFF, 0, 0)};
    fig->sprite->anim->curFrame = 0;
    auto fx = rt::create<AllyFx>(fig, true, 0, 5.0);
    bool played = false;
    fx->fxAppear([&played] { played = true; });
    ASSERT_TRUE(fx->appear);
    EXPECT_TRUE(fx->appear->lines.empty());
    tick(g);
    // With no line to wait for, a single step must still call the continuation and show the figure
    // again. Otherwise a power would hang on an empty frame.
    EXPECT_TRUE(played);
    EXPECT_TRUE(fig->sprite->get_visible());
    fig->remove();
}

TEST_F(ZPowerTest, LeavingTheLevelMidPowerFreesEverything) {
    // The count of a level left with no power played, then of one left while all three play.
    auto leave = [this](bool powers) {
        Game& g = game();
        auto& h = hero(g);
        h.setDir(6);
        h.targetRotation = 0;
        if (powers)
            for (const char* k : {"Deza", "Vadid", "Rariza"}) h.unlockSpecial(rt::String(k), 1);
        for (int i = 0; i < 45; i++) tick(g);  // the rings, the bolts and the slash are out
        // Taken while the first level is still open. It shows afterwards that the powers were at
        // work when the level was left.
        size_t queued = g.event->updateList.size();
        // Opening another level is what leaves the first one, with its effects cut off halfway.
        Game& g2 = game();
        settle(g2, 600);
        // Removed entities may still be held until this call, and they would be counted as alive.
        Entity::releaseRemoved();
        return std::pair{Entity::liveCount(), queued};
    };
    // The quiet run comes first and gives the count to compare with, so the fixture's own entities
    // need no fixed number.
    auto [quiet, q0] = leave(false);
    auto [busy, q1] = leave(true);
    // Without this the equality below would also hold if no power had started at all.
    EXPECT_GT(q1, q0 + 5) << "the powers were playing";
    EXPECT_EQ(busy, quiet);
}

}  // namespace zpowers_test
