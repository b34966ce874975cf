// Play-tests of today's program: the platform's events on chosen frames, the stepped clock, the
// seeded random source, the report's fields, starting from a slot or a chapter, and failures in
// play and at the start.
#include <SDL.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game/GameFacts.h"
#include "game/State.h"
#include "h3d/Engine.h"
#include "map/fx/Scene.h"
#include "hxd/EngineApi.h"
#include "hxd/Key.h"
#include "hxd/Math.h"
#include "hxd/Pad.h"
#include "hxd/Res.h"
#include "hxd/Save.h"
#include "hxd/System.h"
#include "hxd/Timer.h"
#include "play/harness.h"
#include "rt/Error.h"
#include "rt/MainLoop.h"

namespace program_play_test {

using play::downUp;
using play::Scenario;

namespace {

std::string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

std::string engineFrames() { return std::to_string(hxd::EngineApi::CURRENT ? hxd::EngineApi::CURRENT->getFrameCount() : -1); }

// A slot file as the game writes it, with a few fields (the others read as their defaults).
const char* const kSlotText = "cy5:Statey9:saveIndexi2y12:currentLevely12:MagiMachinesy11:currentTimei3y4:goldi42g";

bool hasEvent(const play::Report& r, const std::string& e) {
    for (auto& x : r.events)
        if (x == e) return true;
    return false;
}

}  // namespace

// A key pushed on frame 5 is down in frame 5, and up from the frame its release is pushed on;
// the stage dispatched both, in those frames.
TEST(PlayTestProgram, KeyPushedOnAFrameIsDownInThatFrame) {
    auto r = play::play(Scenario().screen(480, 270).frames(9).keyDown(5, SDLK_a).keyUp(7, SDLK_a).watch("A", [] {
        return downUp(hxd::Key::isDown('A'));
    }));
    EXPECT_EQ(r.framesRun, 9);
    std::vector<std::string> expected = {"up", "up", "up", "up", "up", "down", "down", "up", "up"};
    EXPECT_EQ(r.watches["A"], expected);
    EXPECT_TRUE(hasEvent(r, "5 EKeyDown key=65")) << r.text();
    EXPECT_TRUE(hasEvent(r, "7 EKeyUp key=65")) << r.text();
}

// Going to the background reaches the stage's listeners and the system's flag; meanwhile the
// application draws nothing (the engine's frame count stands still), until it comes back.
TEST(PlayTestProgram, BackgroundEventsReachTheStage) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(10)
                            .background(3)
                            .foreground(6)
                            .watch("background", [] { return std::string(hxd::System::appInBackground ? "yes" : "no"); })
                            .watch("engine frames", engineFrames));
    std::vector<std::string> bg = {"no", "no", "no", "yes", "yes", "yes", "no", "no", "no", "no"};
    EXPECT_EQ(r.watches["background"], bg);
    auto& f = r.watches["engine frames"];
    ASSERT_EQ(f.size(), 10u);
    EXPECT_NE(f[1], f[2]);
    EXPECT_EQ(f[2], f[3]);  // frames 3 to 5 run in the background
    EXPECT_EQ(f[2], f[5]);
    EXPECT_NE(f[5], f[6]);
    for (const char* e : {"3 EWillEnterBackground", "3 EDidEnterBackground", "6 EWillEnterForeground",
                          "6 EDidEnterForeground"})
        EXPECT_TRUE(hasEvent(r, e)) << e << "\n" << r.text();
}

// The report names the level, the period and the hero's facts once their owners tell them: with
// the game's own reader removed, they are absent until another reader is installed.
TEST(PlayTestProgram, ReportNamesTheLevelsOnceTheirOwnerTellsThem) {
    auto none = play::play(Scenario().screen(480, 270).frames(3).call(2, [] { GameFacts::removeReader("game"); }).watch("null", [] {
        rt::Ref<hxd::Pad> nothing;
        return std::to_string(nothing->index);
    }));
    EXPECT_EQ(none.watches["null"].back(), "raised: Null access");  // a watch that raises
    EXPECT_EQ(none.facts, GameFacts());
    std::string text = none.text();
    for (const char* line : {"level: absent\n", "period: absent\n", "hero: absent\n", "life: absent\n",
                             "gold: absent\n", "flags: absent\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    auto told = play::play(Scenario().screen(480, 270).frames(4).call(2, [] {
        GameFacts::addReader("level", [](GameFacts& f) {
            f.level = "MagiMachines";
            f.period = 3;
        });
        GameFacts::addReader("hero", [](GameFacts& f) {
            f.hero = GameFacts::Position{12.5, 4, 0};
            f.life = 7;
            f.gold = 30;
            f.flags = std::map<std::string, std::string>{{"metFairy", "true"}};
        });
    }));
    EXPECT_EQ(told.facts.level, "MagiMachines");
    EXPECT_EQ(told.facts.period, 3);
    EXPECT_EQ(told.facts.hero, (GameFacts::Position{12.5, 4, 0}));
    EXPECT_EQ(told.facts.life, 7);
    EXPECT_EQ(told.facts.gold, 30);
    EXPECT_NE(told.text().find("level: MagiMachines\n"), std::string::npos) << told.text();
}

// Everything a scenario sees repeats exactly: the frame clock steps 1/60 s a frame, delayed calls
// fall due on the same frame, the random source starts from the scenario's seed, and the pictures,
// documents and events are the same.
TEST(PlayTestProgram, AScenarioRepeatsExactly) {
    auto scenario = [](uint64_t seed) {
        auto delayed = std::make_shared<int>(-1);
        return Scenario()
            .screen(480, 270)
            .frames(12)
            .seed(seed)
            .call(1, [delayed] { rt::MainLoop::delay([delayed] { *delayed = hxd::System::framesRun; }, 90); })
            .keyDown(2, SDLK_LEFT)
            .fingerDown(3, 0.25f, 0.5f)
            .fingerUp(4, 0.25f, 0.5f)
            .text(5, "\xc3\xa9")
            .screenshot(6)
            .watch("delayed call ran in frame", [delayed] { return std::to_string(*delayed); })
            .watch("deltaT", [] { return number(hxd::Timer::deltaT); })
            .watch("random", [] { return number(hxd::Math::random()); });
    };
    auto a = play::play(scenario(7));
    auto b = play::play(scenario(7));
    EXPECT_TRUE(a == b) << "first run:\n" << a.text() << "second run:\n" << b.text();
    // A delayed call of 90 ms made in frame 1 (at 2/60 s) falls due in frame 7 (at 8/60 s).
    EXPECT_EQ(a.watches["delayed call ran in frame"].back(), "7");
    // Each frame the clock measures 1/60 s.
    for (size_t i = 1; i < a.watches["deltaT"].size(); i++)
        EXPECT_NEAR(std::stod(a.watches["deltaT"][i]), 1.0 / 60, 1e-9) << "frame " << i;
    // Another seed, other numbers.
    auto c = play::play(scenario(8));
    EXPECT_NE(a.watches["random"], c.watches["random"]);
}

namespace {

// The test failures a run gives, caught to be read.
std::vector<std::string> failuresOf(const Scenario& s, play::Report& r) {
    ::testing::TestPartResultArray caught;
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                            &caught);
        r = play::run(s);
    }
    std::vector<std::string> out;
    // Each as ADD_FAILURE words it, without the "Failed" line it starts with.
    for (int k = 0; k < caught.size(); k++) {
        std::string m = caught.GetTestPartResult(k).message();
        if (m.rfind("Failed\n", 0) == 0) m.erase(0, 7);
        out.push_back(m);
    }
    return out;
}

}  // namespace

// A resource missing in play is a failure the frame loop reports; the loop goes on with the next
// frame. Unexpected, it fails the scenario.
TEST(PlayTestProgram, AResourceMissingInPlayIsAReportedError) {
    auto missing = Scenario().screen(480, 270).frames(6).call(3, [] { hxd::Res::load(rt::String("sfxBank/missing.wav")); });
    play::Report r;
    auto failed = failuresOf(missing, r);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0], "unexpected error in frame 3: Resource file not found 'sfxBank/missing.wav'");
    EXPECT_EQ(failed[1].rfind("report:\n", 0), 0u) << failed[1];
    ASSERT_EQ(r.errors.size(), 1u) << r.text();
    EXPECT_EQ(r.errors[0].frame, 3);
    EXPECT_EQ(r.errors[0].message, "Resource file not found 'sfxBank/missing.wav'");
    EXPECT_EQ(r.framesRun, 6);
    EXPECT_EQ(r.status, 0);
    auto p = play::problems(missing, r);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], "unexpected error in frame 3: Resource file not found 'sfxBank/missing.wav'");
    EXPECT_TRUE(play::problems(Scenario(missing).expectError("missing.wav"), r).empty());
    EXPECT_EQ(play::problems(Scenario(missing).expectError("missing.png"), r).size(), 2u);
}

// Every run fails its case on a failure or an exit status its scenario did not declare, whether the
// case reads the report's failures and status or not: a call that raises at frame 20, a program
// that ends with status 2. Declared, neither fails it.
TEST(PlayTestProgram, ARunFailsItsCaseOnAnUndeclaredFailureOrStatus) {
    auto raises = Scenario().screen(480, 270).frames(22).call(20, [] { rt::throwError("raised at frame 20"); });
    play::Report r;
    auto failed = failuresOf(raises, r);
    ASSERT_EQ(failed.size(), 2u) << r.text();
    EXPECT_EQ(failed[0], "unexpected error in frame 20: raised at frame 20");
    EXPECT_TRUE(play::problems(Scenario(raises).expectError("raised at frame 20"), r).empty());
    auto ends = Scenario().screen(480, 270).frames(10).option("--level").option("Nowhere");
    failed = failuresOf(ends, r);
    ASSERT_EQ(failed.size(), 2u) << r.text();
    EXPECT_EQ(failed[0], "exit status 2, expected 0");
    EXPECT_TRUE(play::problems(Scenario(ends).expectStatus(2), r).empty()) << r.text();
}

// Pointer input arrives as fingers: a finger is pointer button 0 at its place in the window; the
// pump drops mouse events.
TEST(PlayTestProgram, FingersPointAndTheMouseIsDropped) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(8)
                            .mouseMove(1, 10, 10)
                            .mouseDown(2, 1, 10, 10)
                            .mouseUp(3, 1, 10, 10)
                            .wheel(3, 1)
                            .fingerDown(4, 0.5f, 0.25f, 3)
                            .fingerUp(6, 0.5f, 0.25f, 3)
                            .watch("pointer", [] { return downUp(hxd::Key::isDown(hxd::Key::MOUSE_LEFT)); }));
    std::vector<std::string> expected = {"up", "up", "up", "up", "down", "down", "up", "up"};
    EXPECT_EQ(r.watches["pointer"], expected);
    ASSERT_GE(r.events.size(), 3u) << r.text();
    // Only the wheel, then the finger's push and release (at its place in hundredths of the window).
    EXPECT_EQ(r.events[0], "3 EWheel delta=-1");
    EXPECT_EQ(r.events[1].rfind("4 EPush x=", 0), 0u) << r.events[1];
    EXPECT_NE(r.events[1].find(" finger=3"), std::string::npos) << r.events[1];
    EXPECT_EQ(r.events[2].rfind("6 ERelease", 0), 0u) << r.events[2];
}

// The virtual pad reaches the game's pads once the game waits for one, as the game object will.
TEST(PlayTestProgram, AVirtualPadReachesThePads) {
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(8)
            .call(1, [] { hxd::Pad::wait([](rt::Ref<hxd::Pad>) {}); })
            .padAttach(2)
            .padButton(4, SDL_CONTROLLER_BUTTON_A, true)
            .padAxis(5, SDL_CONTROLLER_AXIS_LEFTX, 32767)
            .padButton(6, SDL_CONTROLLER_BUTTON_A, false)
            .watch("pads", [] { return std::to_string(hxd::Pad::controllerCount()); })
            .watch("A", [] {
                return hxd::Pad::pads.empty() ? std::string("none")
                                              : downUp(hxd::Pad::pads.begin()->second->isDown(hxd::Pad::CONFIG_SDL.A));
            })
            .watch("x", [] { return hxd::Pad::pads.empty() ? std::string("none") : number(hxd::Pad::pads.begin()->second->xAxis); }));
    std::vector<std::string> pads = {"0", "0", "1", "1", "1", "1", "1", "1"};
    EXPECT_EQ(r.watches["pads"], pads) << r.text();
    std::vector<std::string> a = {"none", "none", "up", "up", "down", "down", "up", "up"};
    EXPECT_EQ(r.watches["A"], a) << r.text();
    EXPECT_EQ(r.watches["x"].back(), "1") << r.text();
}

// A start straight in the game: the slot's file is in the documents folder before the game
// starts; the settings the program stores are there too, and a quit ends the run early.
TEST(PlayTestProgram, StartsFromASlotFile) {
    std::string text = kSlotText;
    auto r = play::play(Scenario().screen(480, 270).frames(10).inSlot(2, text).quit(4).watch("slot gold", [] {
        auto read = State::read(State::SAVE_NAME + rt::String("2"));
        auto s = read.value.as<State>();
        return s ? std::to_string(s->gold) : std::string("none");
    }));
    EXPECT_EQ(r.framesRun, 4);
    EXPECT_EQ(r.documents["Qornval22.sav"], text);
    EXPECT_EQ(r.watches["slot gold"].front(), "42");
    EXPECT_EQ(r.documents.count("props.sav"), 1u) << r.text();
}

// A picture of a frame as presented: the window's size, cleared with the engine's colour of that
// frame (before the change, the first level's colour); the world scene, which draws the level
// over it, is hidden.
TEST(PlayTestProgram, TakesAPictureOfAFrame) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(4)
                            .call(1, [] { Game::inst->sfx->set_visible(false); })
                            .call(2, [] { h3d::Engine::CURRENT->backgroundColor = int(0xFF3366AAu); })
                            .screenshot(1, "before")
                            .screenshot(2));
    ASSERT_EQ(r.pictures.size(), 2u);
    auto& before = r.pictures[0];
    auto& p = r.pictures[1];
    EXPECT_EQ(before.label, "before");
    EXPECT_EQ(before.at(0, 0), 0x203040FFu);
    EXPECT_EQ(p.frame, 2);
    EXPECT_EQ(p.label, "");
    EXPECT_GT(p.width, 0);
    EXPECT_GT(p.height, 0);
    for (auto [x, y] : {std::pair{0, 0}, {p.width - 1, p.height - 1}, {p.width / 2, 0}})
        EXPECT_EQ(p.at(x, y), 0x3366AAFFu) << x << ", " << y;
}

// A start straight in a chapter: its ready-made state is in the slot before the game starts.
TEST(PlayTestProgram, StartsFromAChapter) {
    auto r = play::play(Scenario().screen(480, 270).frames(2).atChapter(Step::Pre, 1).watch("slot", [] {
        auto s = State::read(State::SAVE_NAME + rt::String("1")).value.as<State>();
        return s ? s->currentLevel.utf8() + " " + std::to_string(s->currentTime.value_or(-1)) + " " +
                       s->startAnchor.utf8() + " slot " + std::to_string(s->saveIndex.value_or(-1))
                 : std::string("none");
    }));
    EXPECT_EQ(r.watches["slot"].front(), "MagiMachines 3 pre slot 1") << r.text();
    EXPECT_EQ(r.documents.count("Qornval21.sav"), 1u);
}

// A chapter whose hero has levelled up is made with the game rules' level-up (the sample's
// growth rows) and starts; its state goes to the slot it names once saved.
TEST(PlayTestProgram, AChapterWithLevelUpsStarts) {
    auto r = play::play(Scenario().screen(480, 270).frames(3).atChapter(Step::End, 1));
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_EQ(r.framesRun, 3);
}

// A process that dies fails its scenario, and says how it ended.
TEST(PlayTestProgram, AProcessThatDiesFailsItsScenario) {
    auto dies = Scenario().screen(480, 270).frames(5).call(2, [] { std::abort(); });
    play::Report r;
    auto failed = failuresOf(dies, r);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0], "the program's process killed by signal " + std::to_string(SIGABRT));
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.crash, "killed by signal " + std::to_string(SIGABRT));
    auto p = play::problems(dies, r);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], "the program's process killed by signal " + std::to_string(SIGABRT));
}

// A scenario that plays by the player's keys refuses the developer's outcome keys in developer
// mode: N pressed fails the test, and so does C; without the developer mode N is only a letter,
// and the speed keys (Shift, T) stay free.
TEST(PlayTestProgram, TheDeveloperKeysThatDecideAnOutcomeAreRefusedWhenAsked) {
    // The developer mode's keys one after another in one run, each pressed at its own frame; the
    // failures the refused ones give are caught to be read.
    struct Press {
        const char* key;
        int32_t sym;
        bool refused;
    };
    const Press presses[] = {{"N", SDLK_n, true}, {"C", SDLK_c, true}, {"Shift", SDLK_LSHIFT, false}, {"T", SDLK_t, false}};
    constexpr int SPAN = 6;
    auto pressing = [](int frames) {
        Scenario s;
        s.screen(480, 270).frames(frames).atChapter(Step::Village).playerKeysOnly();
        return s;
    };
    Scenario dev = pressing(8 + int(std::size(presses)) * SPAN);
    dev.option("--dev");
    for (size_t i = 0; i < std::size(presses); i++) dev.keyDown(8 + int(i) * SPAN, presses[i].sym).keyUp(10 + int(i) * SPAN, presses[i].sym);
    ::testing::TestPartResultArray failures;
    play::Report r;
    {
        ::testing::ScopedFakeTestPartResultReporter catcher(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                            &failures);
        r = play::run(dev);
    }
    int refused = 0;
    for (size_t i = 0; i < std::size(presses); i++) {
        const Press& p = presses[i];
        const int at = 8 + int(i) * SPAN;
        std::string want = std::string("developer key ") + p.key + " pressed";
        int reported = 0;
        for (auto& e : r.errors)
            if (e.frame >= at && e.frame < at + SPAN) {
                reported++;
                EXPECT_EQ(e.message.rfind(want, 0), 0u) << p.key << ": " << e.message;
            }
        EXPECT_EQ(reported, p.refused ? 1 : 0) << p.key << " in developer mode\n" << r.text();
        int failed = 0;
        for (int k = 0; k < failures.size(); k++)
            if (std::string(failures.GetTestPartResult(k).message()).find(want) != std::string::npos) failed++;
        EXPECT_EQ(failed, p.refused ? 1 : 0) << p.key << ": the failures given for it";
        refused += p.refused;
    }
    EXPECT_EQ(int(r.errors.size()), refused) << r.text();
    EXPECT_EQ(failures.size(), refused);
    auto plain = play::run(pressing(12).keyDown(8, SDLK_n).keyUp(10, SDLK_n));
    EXPECT_TRUE(plain.errors.empty()) << "N without the developer mode\n" << plain.text();
}

}  // namespace program_play_test
