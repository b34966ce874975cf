// The intro and ending slideshows on a running game: the fitting of the 1920 x 1080 frame, the
// ending's texts, the intro's timeline without music (its scene cues count time), the ending's
// four scenes with seventeen flashes, the star warm-ups, and what a finished slideshow leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "game/SceneView.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "game_fixture.h"
#include "h2d/Bitmap.h"
#include "h2d/Sprite.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "rt/Array.h"
#include "logic/Script.h"
#include "ui/Intro.h"

namespace intro_test {

namespace {

const char* const kPictures[] = {
    "ui/intro/01/background.jpg", "ui/intro/01/tree2.png",        "ui/intro/01/tree1.png",
    "ui/intro/01/wall.png",       "ui/intro/01/foreground.png",   "ui/intro/luciole.png",
    "ui/intro/dust.png",          "ui/intro/02/background.jpg",   "ui/intro/02/flames.png",
    "ui/intro/02/bgTown.png",     "ui/intro/02/demonArmy.png",    "ui/intro/02/empireArmy.png",
    "ui/intro/02/demonKing.png",  "ui/intro/02/emperor.png",      "ui/intro/03/background.jpg",
    "ui/intro/03/NPC_background.png", "ui/intro/03/Demons.png",   "ui/intro/03/statue.png",
    "ui/intro/03/NPC_foreground.png", "ui/intro/03/confettis.png", "ui/intro/03/fogAd.jpg",
    "ui/ending/01/background.jpg", "ui/ending/01/ceres1a.png",    "ui/ending/01/ceres1b.png",
    "ui/ending/02/background.jpg", "ui/ending/02/zido.png",       "ui/ending/02/ceres.png",
    "ui/ending/03/background.jpg", "ui/ending/03/ceres3.png",     "ui/ending/04/background.jpg",
    "ui/ending/04/ceres4.png",    "ui/ending/BGparticle01.jpg",   "ui/ending/BGparticle02.jpg",
    "ui/ending/tearsBig.jpg",     "ui/ending/tearsSmall.jpg"};

class IntroTest : public gametest::GameTest {
protected:
    // The slideshows' pictures (small squares) in a pack mounted over the fixture's.
    void addPictures() {
        hxd::fmt::pak::Writer w;
        auto px = hxd::Pixels::alloc(16, 16, hxd::PixelFormat::RGBA);
        std::fill(px->bytes->data.begin(), px->bytes->data.end(), uint8_t(200));
        std::string png = root + "/pic.png";
        h3d::impl::FrameCapture::writePng(*px, png);
        std::ifstream in(png, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (auto* p : kPictures) w.add(p, bytes);
        std::string pack = root + "/slides.pak";
        w.writeFile(pack);
        auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
        ASSERT_TRUE(fs);
        fs->loadPak(rt::String(pack));
    }
    // Frames until the slideshow is gone or the limit is reached; the number run.
    int runUntilGone(const rt::Ref<ui::Intro>& s, int limit) {
        int n = 0;
        while (!s->disposed && n < limit) {
            frame(1.0);
            n++;
        }
        return n;
    }
};

}  // namespace

// Scale, size in scene units and bars on windows of ratio 1.78, 1.6 and 2.17; the caption goes in
// the top bar only above 1.9 and is scaled by 1.3 from 1.6 on.
TEST(Intro, FittingAndBars) {
    struct Case {
        int winW, winH, w, h, bar, up, downH, downY;
        bool top;
    };
    const Case cases[] = {
        {1920, 1080, 1920, 1080, 108, 108, 108, 973, false},
        {1920, 1200, 1728, 1080, 108, 108, 108, 973, false},
        {2436, 1125, 1920, 887, 41, 66, 26, 862, true},
    };
    for (auto& c : cases) {
        auto f = ui::Intro::fitFor(c.winW, c.winH);
        EXPECT_EQ(f.w, c.w) << c.winW;
        EXPECT_EQ(f.h, c.h) << c.winW;
        EXPECT_EQ(f.barHeight, c.bar) << c.winW;
        EXPECT_EQ(f.upHeight, c.up) << c.winW;
        EXPECT_EQ(f.downHeight, c.downH) << c.winW;
        EXPECT_EQ(f.downY, c.downY) << c.winW;
        EXPECT_EQ(f.captionInTop, c.top) << c.winW;
    }
    EXPECT_EQ(ui::Intro::captionScale(1920.0 / 1080), 1.3);
    EXPECT_EQ(ui::Intro::captionScale(1.6), 1.3);
    EXPECT_EQ(ui::Intro::captionScale(1.5), 1.0);
}

// The ending's texts: both arrays in order, the one-character ellipsis as three full stops, trimmed.
TEST(Intro, EndingTexts) {
    auto a = rt::create<rt::Array>(), b = rt::create<rt::Array>(), args = rt::create<rt::Array>();
    a->push(rt::Value(rt::String("  Wait\xE2\x80\xA6 ")));
    a->push(rt::Value(rt::String("two")));
    b->push(rt::Value(rt::String("three")));
    args->push(rt::Value(a));
    args->push(rt::Value(b));
    auto t = ui::Intro::endTextsOf(rt::Value(args));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].utf8(), "Wait...");
    EXPECT_EQ(t[2].utf8(), "three");
}

// The intro without music: its scene cues count the time since it began (it used to wait for a
// music position forever). Three scenes, six caption lines, then it disposes itself: the
// completion runs once, the pass list is as it was and no callback of it stays on the queue.
TEST_F(IntroTest, IntroRunsItsThreeScenesWithoutMusic) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    addPictures();
    auto lines = rt::create<rt::Array>();
    for (int i = 0; i < 6; i++) lines->push(rt::Value(rt::String("line " + std::to_string(i))));
    auto keptTexts = Texts::DATA;
    Texts::DATA = rt::create<rt::Anon>();
    Texts::DATA->set(rt::String("intro"), rt::Value(lines));
    auto passes = g.view->passes;
    size_t queued = g.event->updateList.size();
    int ended = 0;
    auto s = rt::create<ui::Intro>(rt::Value(), [&] { ended++; });
    EXPECT_EQ(s->step, 1);
    EXPECT_EQ(s->lucioles.size(), 100u);
    EXPECT_EQ(g.view->passes.size(), passes.size());  // the slideshow's scene in place of the world's
    std::vector<int> steps;
    int n = 0;
    while (!s->disposed && n < 8000) {
        frame(1.0);
        n++;
        if (steps.empty() || steps.back() != s->step) steps.push_back(s->step);
        if (s->step == 2 && s->parts.empty()) ADD_FAILURE() << "no dust in scene 2";
    }
    EXPECT_TRUE(s->disposed) << n;
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    // Scene 2 at 29.3 s, scene 3 at 50.5 s, the end 25 s later, each after a 50-step fade.
    EXPECT_NEAR(n, int((50.5 + 25) * 60) + 100, 10);
    // Lines 0 to 5: the last one is shown again without advancing the index.
    EXPECT_EQ(s->introTxtStep, 5);
    EXPECT_EQ(s->fullText.utf8(), "line 5");
    Texts::DATA = keptTexts;
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(g.view->passes.size(), passes.size());
    for (size_t i = 0; i < passes.size(); i++) EXPECT_TRUE(g.view->passes[i] == passes[i]) << i;
    frame(1.0);
    EXPECT_LE(g.event->updateList.size(), queued);
}

// The sample texts' intro: six caption lines in English and eight in German, whose timings show
// two more; each line is shown in its order, the last one without advancing the index.
TEST_F(IntroTest, SampleIntroLinesSixAndEightInGerman) {
    startGame(stateAt("HouseInterior", 0));
    addPictures();
    const char* src = std::getenv("QV_SOURCE");
    ASSERT_TRUE(src);
    auto keptTexts = Texts::DATA;
    rt::Value keptLang = GameProps::Props->get(rt::String("lang"));
    auto keptExists = State::services.resourceExists;
    State::services.resourceExists = [](const rt::String&) { return true; };
    struct Case {
        const char* lang;
        size_t lines;
    };
    for (auto c : {Case{"en", 6}, Case{"de", 8}}) {
        SCOPED_TRACE(c.lang);
        std::ifstream in(std::string(src) + "/samples/res/extra/lang/" + c.lang + ".xml");
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(xml.empty());
        Texts::load(rt::String(xml));
        GameProps::Props->set(rt::String("lang"), rt::Value(rt::String(c.lang)));
        auto group = Texts::DATA->get(rt::String("intro")).as<rt::Array>();
        ASSERT_TRUE(group);
        EXPECT_EQ(group->items.size(), c.lines);
        std::vector<std::string> shown;
        auto s = rt::create<ui::Intro>(rt::Value(), [] {});
        for (int n = 0; !s->disposed && n < 8000; n++) {
            frame(1.0);
            std::string t = s->fullText.isNull() ? std::string() : s->fullText.utf8();
            if (!t.empty() && (shown.empty() || shown.back() != t)) shown.push_back(t);
        }
        EXPECT_TRUE(s->disposed);
        ASSERT_EQ(shown.size(), c.lines);
        for (size_t i = 0; i < c.lines; i++) EXPECT_EQ(shown[i], group->get(int32_t(i)).toString().utf8()) << i;
        EXPECT_EQ(s->introTxtStep, int32_t(c.lines) - 1);
    }
    State::services.resourceExists = keptExists;
    GameProps::Props->set(rt::String("lang"), keptLang);
    Texts::DATA = keptTexts;
}

// The ending: four scenes consuming seven texts, seventeen flashes in the finale, the white-out,
// then the completion; nothing stays on the queue.
TEST_F(IntroTest, EndingRunsFourScenesAndSeventeenFlashes) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    addPictures();
    size_t queued = g.event->updateList.size();
    auto texts = rt::create<rt::Array>(), args = rt::create<rt::Array>();
    for (int i = 0; i < 8; i++) texts->push(rt::Value(rt::String("text " + std::to_string(i))));
    args->push(rt::Value(texts));
    int ended = 0;
    auto s = rt::create<ui::Intro>(rt::Value(args), [&] { ended++; });
    EXPECT_EQ(s->stars.size(), 600u);  // type 0: two stars per emission
    std::vector<int> steps;
    int n = 0;
    while (!s->disposed && n < 9000) {
        frame(1.0);
        n++;
        if (steps.empty() || steps.back() != s->step) {
            steps.push_back(s->step);
            if (s->step == 2) { EXPECT_EQ(s->stars.size(), 300u); }  // type 1 after its warm-up
        }
    }
    EXPECT_TRUE(s->disposed) << n;
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(s->flashes, 17);
    EXPECT_EQ(s->endTexts.size(), 1u);  // seven of eight consumed
    EXPECT_EQ(ended, 1);
    for (int i = 0; i < 3; i++) frame(1.0);
    EXPECT_LE(g.event->updateList.size(), queued);
}

// The sample script plays the intro and then the ending, and goes on after each.
TEST_F(IntroTest, SampleScriptPlaysBothAndGoesOn) {
    startGame(stateAt("HouseInterior", 0));
    addPictures();
    const char* src = std::getenv("QV_SOURCE");
    ASSERT_TRUE(src);
    std::ifstream in(std::string(src) + "/samples/content/scripts/antik/Slideshows.js");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    auto script = rt::create<logic::Script>(rt::String("Slideshows"), rt::String("extra/script/antik/Slideshows.js"));
    script->load(rt::String(text));
    std::vector<std::string> log;
    script->bindSync(rt::String("log"), rt::fn([&](rt::Value v) { log.push_back(v.toString().utf8()); }));
    bool done = false;
    script->call(rt::String("both"), {}, [&] { done = true; });
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    int n = 0;
    for (; log.size() < 2 && n < 20000; n++) frame(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "after the intro"}));
    EXPECT_NEAR(n, 4630, 10);  // the intro's length without music
    for (; !done && n < 20000; n++) frame(1.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "after the intro", "after the ending"}));
    script->dispose();
}

}  // namespace intro_test
