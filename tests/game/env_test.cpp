// The ambient environment: the profile file's lines, the profile chosen for a level, transitions
// at once and over time (hue the short way, the channel-mixing fade, onEnd once), `play`, the
// 4-decimal state record and its defaults, the world scene's grading, and the mended faults
// (non-finite durations, a missing file, a profile that does not decode).
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game/WaitEvent.h"
#include "game_fixture.h"
#include "global/Serializer.h"
#include "global/Unserializer.h"
#include "h3d/Matrix.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/Class.h"

namespace env_test {

using map::fx::Env;
using rt::Ref;

namespace {

constexpr double PI = 3.14159265358979323846;

std::string profileText(const std::function<void(Env&)>& edit = nullptr) {
    auto e = rt::create<Env>();
    if (edit) edit(*e);
    return Serializer::run(e->getState()).utf8();
}

class EnvTest : public gametest::GameTest {
protected:
    // Makes `text` the only resource "extra/ambient.txt" and forgets the profiles read so far.
    void useAmbient(const std::string& text) {
        if (auto l = hxd::Res::get_loader()) l->dispose();
        auto bytes = rt::Bytes::ofString(rt::String(text));
        auto fs = rt::create<hxd::res::SingleFileSystem>(rt::String("extra/ambient.txt"), bytes);
        hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs)));
        Env::resetProfiles();
    }
    static double gammaOf(const char* name) {
        rt::Value p = Env::getProfile(rt::String(name));
        return p.isNull() ? -1 : rt::getField(p, rt::String("gamma")).asNumber();
    }
};

}  // namespace

// Each damaged line or profile of the file gives one line naming the file, its line and the
// field, and the other profiles are taken: numbers that are not finite (NaN drew the village
// black), fields of the wrong type or unknown, an empty profile, a line without "=", a file
// without profiles.
TEST_F(EnvTest, EachDamagedProfileIsNamedOnceAndTheOthersAreTaken) {
    std::string good = profileText([](Env& e) { e.gamma = 2; });
    auto with = [&good](const std::string& from, const std::string& to) {
        std::string t = good;
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    std::string gamma = Serializer::run(rt::Value(2.0)).utf8();
    struct Row {
        std::string text;   // the file's second line, after the good profile "ok"
        std::string line;   // the one warning
    };
    const Row rows[] = {
        {"bad=" + with(gamma, "k"), "Invalid profile bad in extra/ambient.txt, line 2: gamma: NaN is not a finite number"},
        {"bad=" + with(gamma, "p"), "Invalid profile bad in extra/ambient.txt, line 2: gamma: Infinity is not a finite number"},
        {"bad=" + with(gamma, "y3:one"), "Invalid profile bad in extra/ambient.txt, line 2: gamma: one is not a finite number"},
        {"bad=" + with("y5:bloom", "y5:gloom"), "Invalid profile bad in extra/ambient.txt, line 2: unknown field gloom"},
        {"bad=" + with("y3:dofa", "y3:dofzy4:_dofa"), "Invalid profile bad in extra/ambient.txt, line 2: dof: 0 is not a list of numbers"},
        {"bad=og", "Invalid profile bad in extra/ambient.txt, line 2: an empty profile"},
        {"bad=", "Invalid profile bad in extra/ambient.txt, line 2: an empty profile"},
        {"bad=i5", "Invalid profile bad in extra/ambient.txt, line 2: not a record"},
        {"bad " + good, "extra/ambient.txt, line 2: no \"name=\" before a profile in bad " + good.substr(0, 36) + "..."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        useAmbient("ok=" + good + "\n" + r.text + "\n");
        testing::internal::CaptureStderr();
        EXPECT_EQ(gammaOf("ok"), 2);
        EXPECT_EQ(gammaOf("bad"), -1);
        EXPECT_EQ(gammaOf("bad"), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line + "\n");
    }
    useAmbient("");
    testing::internal::CaptureStderr();
    EXPECT_EQ(gammaOf("ok"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "extra/ambient.txt: no profile in the file\n");
}

TEST_F(EnvTest, ProfileFileLines) {
    std::string a = profileText([](Env& e) { e.gamma = 2; });
    std::string b = profileText([](Env& e) { e.gamma = 3; });
    std::string c = profileText([](Env& e) { e.gamma = 4; });
    useAmbient("\n   \n" + std::string("first=") + a + "\n" + " lead=" + b + "\n\t\n" + "two=" + c + "=extra\n" +
               "first=" + c + "\n" + "bare\n");
    struct Row {
        const char* name;
        double gamma;  // -1: no profile
    };
    const Row rows[] = {
        {"first", 4},   // a later line replaces an earlier one
        {" lead", 3},   // the name keeps its leading blank
        {"lead", -1},
        {"two", 4},     // split at the first "=": the rest, second sign included, is the text
        {"two=", -1},
        {"bare", -1},   // a line without "=" names no profile
        {"", -1},       // blank lines are skipped, they name nothing
        {"   ", -1},
    };
    for (const Row& r : rows) EXPECT_EQ(gammaOf(r.name), r.gamma) << "'" << r.name << "'";
    // Each profile is decoded once: the same record on every call.
    EXPECT_TRUE(Env::getProfile(rt::String("first")).same(Env::getProfile(rt::String("first"))));
}

TEST_F(EnvTest, GotoAtOnceAndNonFiniteDurations) {
    useAmbient("bright=" + profileText([](Env& e) { e.brightness = 0.5, e.gamma = 2; }) + "\n");
    // Duration 0, and every duration that is not a finite positive length (a model event without
    // one gives NaN), apply the profile and call onEnd before returning.
    for (double d : {0.0, std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), -2.0}) {
        auto env = rt::create<Env>();
        int ends = 0;
        env->goto_(rt::String("bright"), [&] { ends++; }, d);
        EXPECT_EQ(ends, 1) << d;
        EXPECT_EQ(env->brightness, 0.5) << d;
        EXPECT_EQ(env->gamma, 2) << d;
        EXPECT_EQ(env->progress, 1) << d;
        EXPECT_EQ(env->duration, 0) << d;
        EXPECT_TRUE(env->onEnd.isNull());
        EXPECT_EQ(env->targetName.utf8(), "bright");
        for (int i = 0; i < 3; i++) env->update(1);
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(std::isnan(env->gamma));
    }
}

TEST_F(EnvTest, TransitionOverASecondEndsOnceAfterSixtyFrames) {
    useAmbient("dim=" + profileText([](Env& e) { e.brightness = -0.6, e.fog->color = 0x102030; }) + "\n");
    auto env = rt::create<Env>();
    int ends = 0;
    env->goto_(rt::String("dim"), [&] { ends++; }, 1);
    EXPECT_EQ(env->brightness, 0);  // the live values change through update only
    EXPECT_EQ(env->progress, 0);
    for (int i = 0; i < 59; i++) env->update(1);
    EXPECT_LT(env->progress, 1);
    EXPECT_EQ(ends, 0);
    env->update(1);
    EXPECT_EQ(env->progress, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_DOUBLE_EQ(env->brightness, -0.6);
    EXPECT_EQ(env->fog->color, 0x102030);
    EXPECT_FALSE(env->onEnd.isNull());  // kept, but the next frames no longer run the transition
    for (int i = 0; i < 10; i++) env->update(1);
    EXPECT_EQ(ends, 1);
    // A completion that starts the next transition replaces itself while it runs.
    env->goto_(rt::String("dim"), [&] {
        ends++;
        env->goto_(rt::String("dim"), nullptr, 0);
        env->brightness = 0.25;
    }, 0.5);
    for (int i = 0; i < 40; i++) env->update(1);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(env->brightness, 0.25);
    EXPECT_TRUE(env->onEnd.isNull());
}

TEST_F(EnvTest, SyncRules) {
    auto env = rt::create<Env>();
    env->sourceEnv = rt::create<Env>();
    env->targetEnv = rt::create<Env>();
    Env& s = *env->sourceEnv;
    Env& t = *env->targetEnv;
    // Hue the short way: from 3 to -3 radians passes through pi, not through 0.
    s.hue = 3, t.hue = -3;
    env->progress = 0.5;
    env->sync();
    EXPECT_NEAR(std::fabs(env->hue), PI, 1e-9);
    env->progress = 1;
    env->sync();
    EXPECT_NEAR(env->hue, 3 + (2 * PI - 6), 1e-9);  // the same angle as -3
    // Colours byte by byte, each truncated toward zero; equal colours are taken as they are.
    s.fog->color = 0x00FF0010, t.fog->color = int32_t(0xFF000020u);
    s.skyColor = t.skyColor = 0x123456;
    env->progress = 0.5;
    env->sync();
    EXPECT_EQ(uint32_t(env->fog->color), 0x7F7F0018u);
    EXPECT_EQ(env->skyColor, 0x123456);
    // Different channel mixes: the old fades out in the first half, the new one in over the second;
    // at 0.5 there is no mixing on either side of the switch.
    s.colorBits = 273, s.colorBlend = 0.8;
    t.colorBits = 0x1C0, t.colorBlend = 0.6;  // every channel from blue
    struct Row {
        double p;
        int bits;
        double blend;
    };
    const Row rows[] = {{0, 273, 0.8}, {0.25, 273, 0.4}, {0.4999, 273, 0.8 * (1 - 0.9998)}, {0.5, 0x1C0, 0},
                        {0.75, 0x1C0, 0.3}, {1, 0x1C0, 0.6}};
    for (const Row& r : rows) {
        env->colorBits = 273;
        env->progress = r.p;
        env->sync();
        EXPECT_EQ(env->colorBits, r.bits) << r.p;
        EXPECT_NEAR(env->colorBlend, r.blend, 1e-12) << r.p;
    }
    // Equal mixes blend linearly.
    t.colorBits = 273;
    env->progress = 0.5;
    env->sync();
    EXPECT_NEAR(env->colorBlend, 0.7, 1e-12);
}

TEST_F(EnvTest, PlayStartsChangedAndEasesBack) {
    auto env = rt::create<Env>();
    env->brightness = 0.2;
    int ends = 0;
    env->play([&] { env->brightness = 1; }, [&] { ends++; }, 0.5);
    EXPECT_EQ(env->brightness, 1);
    env->update(15);  // half of 0.5 s
    EXPECT_NEAR(env->brightness, 0.6, 1e-12);
    env->update(15);
    EXPECT_NEAR(env->brightness, 0.2, 1e-12);
    EXPECT_EQ(ends, 1);
}

TEST_F(EnvTest, StateRecordRoundTripsToFourDecimals) {
    auto a = rt::create<Env>();
    a->gamma = 1.234567, a->bloom = 0.33333, a->bloomPower = 2.5;
    a->dof->amount = 0.7, a->dof->power = 1.11119, a->dof->dist = 33;
    a->fog->amount = 0.5, a->fog->power = 2, a->fog->dist = 12.00004, a->fog->z = -1.5, a->fog->color = 0x445566;
    a->brightness = -0.12345, a->saturation = 1.3, a->contrast = 0.2, a->hue = 1.5707963, a->colorBits = 0x1C0;
    a->colorBlend = 0.25;
    a->ambient = 0.6, a->ambientColor = 0xFFEEDD, a->lightPower = 1.5, a->lightColor = 0x112233;
    a->shade->color = 0x203040, a->shade->power = 7, a->verticalBurn->x = 2, a->verticalBurn->y = 0.5, a->shade->blur = 1.25;
    a->waterColor = int32_t(0xC0102030u), a->underWaterSaturation = 0.1, a->underWaterBrightness = -0.2;
    a->underWaterContrast = 0.3, a->waterColorLowQ = int32_t(0x80405060u);
    a->skyColor = 0x0A0B0C, a->skyColorTop = 0x0D0E0F, a->skyColorBottom = 0x101112;
    // Through the text form, as profiles travel.
    rt::Value st = Unserializer::run(Serializer::run(a->getState()));
    auto b = rt::create<Env>();
    b->setState(st);
    EXPECT_EQ(Serializer::run(b->getState()).utf8(), Serializer::run(a->getState()).utf8());
    EXPECT_EQ(b->gamma, 1.2346);
    EXPECT_EQ(b->dof->power, 1.1112);
    EXPECT_EQ(b->brightness, -0.1234);  // floor(v * 10000 + 0.5): halves round up
    EXPECT_EQ(b->hue, 1.5708);
    EXPECT_EQ(uint32_t(b->waterColor), 0xC0102030u);
    EXPECT_EQ(uint32_t(b->waterColorLowQ), 0x80405060u);
    EXPECT_EQ(b->colorBits, 0x1C0);
    EXPECT_EQ(b->shade->blur, 1.25);
    EXPECT_EQ(b->verticalBurn->x, 2);
    EXPECT_EQ(b->skyColorBottom, 0x101112);
}

TEST_F(EnvTest, SetStateDefaults) {
    auto arr = [](std::initializer_list<rt::Value> v) {
        auto a = rt::create<rt::Array>();
        for (auto& x : v) a->push(x);
        return rt::Value(a);
    };
    auto rec = [](std::initializer_list<std::pair<const char*, rt::Value>> fields) {
        auto o = rt::create<rt::Anon>();
        for (auto& [k, v] : fields) o->set(rt::String(k), v);
        return rt::Value(o);
    };
    auto env = rt::create<Env>();
    env->waterColorLowQ = 0x777777;
    // Short colour and light arrays, no water, no sky.
    env->setState(rec({{"gamma", 1.5}, {"color", arr({0.1, 1.2})}, {"light", arr({0.5, 100})}}));
    EXPECT_EQ(env->gamma, 1.5);
    EXPECT_EQ(env->brightness, 0.1);
    EXPECT_EQ(env->saturation, 1.2);
    EXPECT_EQ(env->contrast, 0);  // past the end reads 0
    EXPECT_EQ(env->colorBlend, 1);
    EXPECT_EQ(env->ambientColor, 100);
    EXPECT_EQ(env->shade->blur, 0.5);
    EXPECT_EQ(uint32_t(env->waterColor), 0xA03B7D7Au);
    EXPECT_EQ(env->underWaterSaturation, 0.4);
    EXPECT_EQ(env->underWaterBrightness, -0.4);
    EXPECT_EQ(env->waterColorLowQ, 0x777777);  // unchanged without water
    EXPECT_EQ(env->skyColor, 0x00FFFF);
    EXPECT_EQ(env->skyColorTop, 0);
    EXPECT_EQ(env->skyColorBottom, 0xFFFFFF);
    // A water colour alone: the low-quality colour follows it, the under-water values stay.
    env->underWaterContrast = 0.9;
    env->setState(rec({{"water", arr({255})}}));
    EXPECT_EQ(env->waterColor, 255);
    EXPECT_EQ(env->waterColorLowQ, 255);
    EXPECT_EQ(env->underWaterContrast, 0.9);
    // The shade is a new record.
    Ref<map::fx::EnvShade> old = env->shade;
    env->setState(rec({{"light", arr({0, 0, 0, 0, 66, 3, 0, 0, 2.5})}}));
    EXPECT_NE(env->shade.get(), old.get());
    EXPECT_EQ(env->shade->color, 66);
    EXPECT_EQ(env->shade->power, 3);
    EXPECT_EQ(env->shade->blur, 2.5);
}

TEST_F(EnvTest, UnknownBrokenAndMissingProfiles) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    useAmbient("broken=zz\nok=" + profileText([](Env& e) { e.gamma = 2; }) + "\n");
    Env& env = *g.env;
    double gamma = env.gamma;
    traces.clear();
    int ends = 0;
    env.goto_(rt::String("nothere"), [&] { ends++; }, 0.5);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "Unknown profile nothere");
    EXPECT_EQ(env.gamma, gamma);
    EXPECT_EQ(ends, 0);  // still runs, after the duration, on the game's queue
    for (int i = 0; i < 40; i++) frame();
    EXPECT_EQ(ends, 1);
    // A profile that does not decode is reported by its name and file, once, on every console,
    // and changes nothing.
    testing::internal::CaptureStderr();
    env.goto_(rt::String("broken"), nullptr, 0);
    env.setTarget(rt::String("broken"));
    std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warned.rfind("Invalid profile broken in extra/ambient.txt, line 1: ", 0), 0u) << warned;
    EXPECT_EQ(std::count(warned.begin(), warned.end(), '\n'), 1) << warned;
    EXPECT_EQ(env.gamma, gamma);
    EXPECT_TRUE(Env::getProfile(rt::String("broken")).isNull());
    env.setTarget(rt::String("ok"));
    EXPECT_EQ(env.gamma, 2);
    // Without the file: one entry naming it, then every name is unknown.
    if (auto l = hxd::Res::get_loader()) l->dispose();
    hxd::Res::set_loader(rt::create<hxd::res::Loader>(
        rt::Ref<hxd::fs::FileSystem>(rt::create<hxd::res::SingleFileSystem>(rt::String("other.txt"), rt::Bytes::alloc(0)))));
    Env::resetProfiles();
    traces.clear();
    env.goto_(rt::String("ok"), nullptr, 0);
    env.goto_(rt::String("def2d"), nullptr, 0);
    ASSERT_EQ(traces.size(), 3u);
    EXPECT_NE(traces[0].find("extra/ambient.txt"), std::string::npos) << traces[0];
    EXPECT_EQ(traces[1], "Unknown profile ok");
    EXPECT_EQ(traces[2], "Unknown profile def2d");
    EXPECT_EQ(env.gamma, 2);
}

// The profile of a level: its id and period, else its id, else the era's default; the first level
// at once, the next ones over 3 seconds; setTarget during a transition changes its end.
TEST_F(EnvTest, LevelProfiles) {
    Game& g = startGame(stateAt("Walls", 0));
    EXPECT_EQ(g.env->targetName.utf8(), "Walls_past");
    EXPECT_EQ(g.env->gamma, 1.5);
    go("Outdoors", 0);
    EXPECT_EQ(g.env->targetName.utf8(), "Outdoors");
    EXPECT_EQ(g.env->duration, 3);
    g.env->setTarget(rt::String("def3d"));
    for (int i = 0; i < 180; i++) frame();
    EXPECT_NEAR(g.env->gamma, 1.1, 1e-12);
    go("HouseInterior", 0);
    EXPECT_EQ(g.env->targetName.utf8(), "def2d");
    go("MagiMachines", 3);
    EXPECT_EQ(g.env->targetName.utf8(), "defantik");
}

// Each frame writes the grading into the world scene's matrix with the lightness before the
// channel mixing; getColorMatrix mixes first.
TEST_F(EnvTest, UpdateGradesTheWorldScene) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    Env& env = *g.env;
    env.hue = 0.5, env.saturation = 1.2, env.contrast = 0.1, env.brightness = 0.3;
    env.colorBits = 0x1C0, env.colorBlend = 0.5;
    frame();
    ASSERT_TRUE(g.sfx->colorMatrix);
    h3d::Matrix want;
    want.identity();
    Env::colorHue(want, 0.5);
    want.colorSaturation(0.2);
    want.colorContrast(0.1);
    want.colorLightness(0.3);
    want.colorBits(0x1C0, 0.5);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(g.sfx->colorMatrix->values()[i], want.values()[i], 1e-12) << i;
    // The mixing leaves the added row alone, so both orders give the same grading.
    auto mixedFirst = env.getColorMatrix();
    for (int i = 0; i < 16; i++) EXPECT_NEAR(mixedFirst->values()[i], want.values()[i], 1e-12) << i;
    // Without a transition and without forceUpdate the matrix is left alone.
    env.forceUpdate = false;
    env.brightness = 0;
    frame();
    EXPECT_NEAR(g.sfx->colorMatrix->values()[12], want.values()[12], 1e-12);
    // colorHue: nothing for 0; a quarter turn of the identity is the table at cos 0, sin 1.
    h3d::Matrix m;
    m.identity();
    Env::colorHue(m, 0);
    EXPECT_EQ(m._12, 0);
    Env::colorHue(m, PI / 2);
    EXPECT_NEAR(m._11, 0, 1e-12);
    EXPECT_NEAR(m._12, 0.212671 + 0.143, 1e-12);
    EXPECT_NEAR(m._22, 0.71516 + 0.14, 1e-12);
    EXPECT_NEAR(m._32, 0.072169 - 0.283, 1e-12);
    EXPECT_NEAR(m._33, 0.072169 + 0.072169, 1e-12);
}

}  // namespace env_test
