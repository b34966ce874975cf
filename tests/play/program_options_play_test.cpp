// Play-tests of the program's own options, through the real program on the harness's stepped
// clock: --screenshot writes the last frame only; --chapter starts a chapter's state as the
// debug menu plays it and --level a new game in a level, both in the debug slot; --dev opens the
// title's debug menu; the window is full screen at the display's size unless --window asks for a
// normal one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>

#include "game/Game.h"
#include "game/Program.h"
#include "h2d/HtmlText.h"
#include "hxd/Pixels.h"
#include "hxd/res/Image.h"
#include "map/Level.h"
#include "play/harness.h"
#include "sdl/Window.h"
#include "rt/Bytes.h"
#include "ui/Title.h"

namespace program_options_play_test {

using play::Scenario;

namespace {

// The logos, the game logo and the flash are over by then.
constexpr int MENU = 660;

std::string firstEntry() {
    ui::Title* t = ui::Title::current;
    if (!t) return "none";
    if (t->texts.empty() || !t->texts[0].t) return "step " + std::to_string(t->step);
    return "step " + std::to_string(t->step) + " " + t->texts[0].t->text.utf8();
}

std::string slotWatch() {
    if (!Game::inst || !Game::inst->state) return "none";
    auto& s = *Game::inst->state;
    return "slot " + (s.saveIndex ? std::to_string(*s.saveIndex) : std::string("-"));
}

// The window's mode as the platform layer set it (a headless driver keeps no full-screen flag of
// its own), whether the library made it borderless, and its size.
std::string windowWatch() {
    if (sdl::Window::windows.empty() || !sdl::Window::windows[0]->win) return "none";
    sdl::Window& win = *sdl::Window::windows[0];
    int ww = 0, wh = 0;
    SDL_GetWindowSize(win.win, &ww, &wh);
    Uint32 f = SDL_GetWindowFlags(win.win);
    SDL_DisplayMode d{};
    SDL_GetDesktopDisplayMode(0, &d);
    std::string mode = win.displayMode == 1 ? "full screen" : (f & SDL_WINDOW_BORDERLESS) ? "borderless" : "window";
    bool display = ww == d.w && wh == d.h;
    return mode + " " + std::to_string(ww) + "x" + std::to_string(wh) + (display ? " (the display's)" : "");
}

}  // namespace

// The title's first frames are its white flash: on the stepped clock the last frame of a short run
// is white, and the PNG --screenshot writes says so.
TEST(PlayTestProgramOptions, ScreenshotWritesTheLastFrame) {
    auto r = play::play(Scenario().throughTitle().screen(480, 270).frames(3).option("--screenshot").option("{documents}/shot.png"));
    auto it = r.documents.find("shot.png");
    ASSERT_NE(it, r.documents.end()) << r.text();
    const std::string& bytes = it->second;
    ASSERT_GT(bytes.size(), 24u);
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 | uint32_t(uint8_t(bytes[at + 2])) << 8 |
               uint8_t(bytes[at + 3]);
    };
    uint32_t w = be32(16), h = be32(20);
    EXPECT_EQ(w, 480u);
    EXPECT_EQ(h, 270u);
    auto b = rt::create<rt::Bytes>();
    b->data.assign(bytes.begin(), bytes.end());
    auto px = hxd::res::image::decodePNG(*b, int(w), int(h), hxd::PixelFormat::RGBA, false);
    for (auto [x, y] : {std::pair{0u, 0u}, {w - 1, 0u}, {0u, h - 1}, {w - 1, h - 1}})
        EXPECT_EQ(uint32_t(px->getPixel(int(x), int(y))), 0xFFFFFFFFu) << x << "," << y;
    // Over the artwork the flash has begun to fade: near white.
    uint32_t mid = uint32_t(px->getPixel(int(w / 2), int(h / 2)));
    for (int shift : {0, 8, 16}) EXPECT_GE((mid >> shift) & 0xFF, 0xE0u) << std::hex << mid;
}

// --chapter Village plays the chapter's ready-made state in the debug slot, as the debug menu's
// "Load state" and "Play choosen state" do; --level starts a new game in a level and period.
TEST(PlayTestProgramOptions, ChapterAndLevelStartInTheDebugSlot) {
    auto chapter = play::play(Scenario().screen(480, 270).frames(60).option("--chapter").option("Village").watch("slot", slotWatch));
    EXPECT_EQ(chapter.facts.level, "FirstVillage");  // the Village chapter's place, in the present
    EXPECT_EQ(chapter.facts.period, 1);
    EXPECT_EQ(chapter.watches["slot"].back(), "slot 3");

    auto level = play::play(Scenario().screen(480, 270).frames(60).option("--level").option("Forest:past").watch("slot", slotWatch));
    EXPECT_EQ(level.facts.level, "Forest");
    EXPECT_EQ(level.facts.period, 0);
    EXPECT_EQ(level.watches["slot"].back(), "slot 3");
}

// --level enters each platform and shoot-em-up level of the sample (the level's first period, or
// the one named) and stays there: the level's own class from the first frame that shows a level to
// the last. The flight "BigThing" is not taken for a stuck save and sent to the world map. The
// levels follow one another in one run: the first from the program's --level, each next one from
// the state --level would start, handed to the title again as the game is left for it.
TEST(PlayTestProgramOptions, LevelEntersEachPlatformAndShooterLevel) {
    constexpr int SPAN = 12;
    const std::pair<const char*, const char*> cases[] = {
        {"AlliesRidge", "AlliesRidge map.PlatformLevel"},
        {"BigThing", "BigThing map.PlatformLevel"},
        {"CapitalRunner", "CapitalRunner map.PlatformLevel"},
        {"GhostForestCave", "GhostForestCave map.PlatformLevel"},
        {"PFinalBoss", "PFinalBoss map.PlatformLevel"},
        {"SFinalBoss", "SFinalBoss map.PlatformLevel"},
        {"Sewers", "Sewers map.PlatformLevel"},
        {"TrollHall", "TrollHall map.PlatformLevel"},
        {"WindvalleyClimb", "WindvalleyClimb map.PlatformLevel"},
        {"WindvalleyClimb:futur", "WindvalleyClimb map.Platform3d"},
        {"Shooter", "Shooter map.ShootLevel3d"},
    };
    const int frames = int(std::size(cases)) * SPAN;
    Scenario s;
    s.screen(480, 270).frames(frames).option("--level").option(cases[0].first).watch("level", [] {
        Game* g = Game::inst.get();
        if (!g || !g->level) return std::string("-");
        return g->level->id().utf8() + " " + g->level->getClass()->name().utf8();
    });
    for (size_t i = 1; i < std::size(cases); i++) {
        std::string arg = cases[i].first;
        s.call(int(i) * SPAN, [arg] {
            ui::Title::quickState = Program::levelStart(arg);
            Game::gotoTitle(true);
        });
    }
    auto r = play::play(s);
    auto& level = r.watches["level"];
    ASSERT_EQ(level.size(), size_t(frames)) << r.text();
    for (size_t i = 0; i < std::size(cases); i++) {
        auto [arg, want] = cases[i];
        const size_t end = (i + 1) * SPAN;
        // Past the level before, then the frames of the game left for this one.
        size_t first = i * SPAN;
        if (i > 0) {
            while (first < end && level[first] != "-") first++;
            ASSERT_LT(first, end) << arg << ": the level before was never left";
        }
        while (first < end && level[first] == "-") first++;
        ASSERT_LT(first, end) << arg << ": no level entered";
        size_t stayed = first;
        while (stayed < end && level[stayed] == want) stayed++;
        EXPECT_EQ(stayed, end) << arg << ": from frame " << first << " " << level[first] << ", at frame " << stayed << " "
                               << (stayed < end ? level[stayed] : "");
    }
}

// A chapter or level that does not exist ends the program with status 2 and a line naming it.
TEST(PlayTestProgramOptions, UnknownChapterOrLevelEndsTheRun) {
    for (const char* opt : {"--chapter", "--level"}) {
        auto r = play::run(Scenario().screen(480, 270).frames(10).option(opt).option("Nowhere").expectStatus(2));
        EXPECT_EQ(r.status, 2) << opt << "\n" << r.text();
        EXPECT_EQ(r.facts.level, std::nullopt) << opt;
    }
    auto r = play::run(Scenario().screen(480, 270).frames(10).option("--level").option("Forest:futur").expectStatus(2));
    EXPECT_EQ(r.status, 2) << r.text();
}

// The debug menu opens from the title's menu with the menu key in developer mode only.
TEST(PlayTestProgramOptions, DevOpensTheDebugMenu) {
    auto s = [](bool dev) {
        Scenario s;
        s.throughTitle().screen(480, 270).frames(MENU + 20).keyDown(MENU + 5, SDLK_p).keyUp(MENU + 7, SDLK_p).watch("title", firstEntry);
        if (dev) s.option("--dev");
        return s;
    };
    auto dev = play::play(s(true));
    EXPECT_EQ(dev.watches["title"].back(), "step 2 Social Menu");
    auto plain = play::play(s(false));
    EXPECT_NE(plain.watches["title"].back(), "step 2 Social Menu");
    EXPECT_EQ(plain.watches["title"].back().substr(0, 6), "step 2");
}

// A desktop's window: full screen at the display's size by default, a normal window with --window.
TEST(PlayTestProgramOptions, FullScreenByDefaultAndANormalWindowOnRequest) {
    auto full = play::play(Scenario().screen(0, 0).frames(5).watch("window", windowWatch));
    EXPECT_EQ(full.watches["window"].back().substr(0, 11), "full screen") << full.watches["window"].back();
    EXPECT_NE(full.watches["window"].back().find("(the display's)"), std::string::npos) << full.watches["window"].back();
    auto window = play::play(Scenario().screen(0, 0).frames(5).option("--window").option("800x600").watch("window", windowWatch));
    EXPECT_EQ(window.watches["window"].back().substr(0, 14), "window 800x600");
}

}  // namespace program_options_play_test
