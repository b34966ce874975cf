// Play-tests of the rules service's windows in the real program: the hero walks onto the yard's
// greeting, the workshop's machinist speaks in the HUD's speech box (read back at the generated
// bubble's colour), the confirm key shows the page whole and then closes it, and the level script
// goes on to the hero's answer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "game/Game.h"
#include "logic/Logic.h"
#include "h2d/HtmlText.h"
#include "h2d/Scene.h"
#include "h2d/Sprite.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

namespace windows_play_test {

using play::Scenario;
using play::SamplePng;
using play::hudPixel;

namespace {

ui::Dialog* openBox() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return nullptr;
    for (auto& w : g->ui->windows)
        if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) return d;
    return nullptr;
}

}  // namespace

TEST(PlayTestWindows, MachinistSpeaksAndTheConfirmKeyClosesTheBox) {
    SamplePng speak("ui/speak.png");
    ASSERT_TRUE(speak.px) << "run from the build folder after the content generator";
    auto sc = Scenario()
                  .frames(260)
                  .halfScreen()
                  .keyDown(10, SDLK_UP)
                  .keyUp(70, SDLK_UP)
                  // The first press shows the page whole, the second closes the box.
                  .keyDown(150, SDLK_RETURN)
                  .keyUp(152, SDLK_RETURN)
                  .keyDown(160, SDLK_RETURN)
                  .keyUp(162, SDLK_RETURN)
                  .watch("box",
                         [] {
                             ui::Dialog* d = openBox();
                             if (!d) return std::string("-");
                             return d->text.utf8() + "|" + d->tf->text.utf8();
                         })
                  .watch("place",
                         [] {
                             ui::Dialog* d = openBox();
                             auto& hud = *Game::inst->ui;
                             char b[96];
                             std::snprintf(b, sizeof b, "%d %d %d %d %d", hud.width, hud.height, d ? int(d->cont->x) : -1,
                                           d ? int(d->cont->y) : -1, d && d->left ? 1 : 0);
                             return std::string(b);
                         })
                  .screenshot(140);
    auto r = play::play(sc);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& box = r.watches["box"];
    ASSERT_EQ(box.size(), 260u) << r.text();
    // Walking up the path reaches the greeting: the machinist's line, typed after his name.
    const std::string line = "Ah, there you are! The machines have been restless all morning.";
    EXPECT_EQ(box[140].substr(0, line.size() + 1), line + "|") << r.text();
    EXPECT_EQ(box[140].substr(line.size() + 1, 11), "Old Ferro: ");
    EXPECT_LT(box[140].size(), 2 * line.size() + 12);  // still typing before the first press
    // The first press: the page whole; the second: the box gone, the script waiting half a second.
    EXPECT_NE(box[155].find("morning."), std::string::npos) << box[155];
    EXPECT_EQ(box[165], "-");
    EXPECT_EQ(box[259].substr(0, 10), "Restless?|");
    // The bubble at the box's corner, read back at its generated colour.
    ASSERT_EQ(r.pictures.size(), 1u);
    int hw = 0, hh = 0, bx = 0, by = 0, left = 0;
    ASSERT_EQ(std::sscanf(r.watches["place"][140].c_str(), "%d %d %d %d %d", &hw, &hh, &bx, &by, &left), 5);
    ASSERT_GE(bx, 0);
    EXPECT_EQ(by, hh - 10 - ui::Dialog::HEIGHT);
    double cx = left ? bx + ui::Dialog::WIDTH - 2 - 1 : bx + 2;  // drawn mirrored when left
    EXPECT_EQ(hudPixel(r.pictures[0], hw, cx, by + 2), speak.at(2, 2));
}

}  // namespace windows_play_test

namespace windows_play_test {

// The lamps puzzle: its text read in a box at the top, the cursor moved down and right to the
// answer, confirmed; the reveal's pictures follow, and the completion hears success.
TEST(PlayTestWindows, LampsPuzzleSolvedThroughItsCursor) {
    SamplePng lamps("extra/enigma/lamps.png");
    ASSERT_TRUE(lamps.px) << "run from the build folder after the content generator";
    auto sc = Scenario().screen(480, 270).frames(420).call(5, [] {
        Game::inst->logic->enigma(nullptr, rt::String("lamps"), [](bool ok) {
            Game::inst->logic->setFlag(rt::String(ok ? "lampsSolved" : "lampsFailed"));
        });
    });
    // Two pages (heading, question): each shown whole, then turned.
    for (int f : {12, 16, 20, 24}) sc.keyDown(f, SDLK_RETURN).keyUp(f + 1, SDLK_RETURN);
    sc.keyDown(32, SDLK_DOWN).keyUp(33, SDLK_DOWN).keyDown(36, SDLK_RIGHT).keyUp(37, SDLK_RIGHT);
    sc.keyDown(40, SDLK_RETURN).keyUp(41, SDLK_RETURN);
    sc.watch("result", [] {
        auto& l = *Game::inst->logic;
        return std::string(l.hasFlag(rt::String("lampsSolved")) ? "solved" : l.hasFlag(rt::String("lampsFailed")) ? "failed" : "-");
    });
    sc.watch("windows", [] { return std::to_string(Game::inst->ui->windows.size()); });
    sc.screenshot(38, "puzzle").screenshot(150, "reveal");
    auto r = play::play(sc);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& result = r.watches["result"];
    ASSERT_EQ(result.size(), 420u) << r.text();
    EXPECT_EQ(r.watches["windows"][30], "1");  // the question stays over the puzzle
    EXPECT_EQ(result[300], "-");                // the reveal still runs
    EXPECT_EQ(result[419], "solved") << r.text();
    EXPECT_EQ(r.watches["windows"][419], "0");
    ASSERT_EQ(r.pictures.size(), 2u);
    // The reveal shows a figure (Zido's bust in its round window), not a flat square: the middle of
    // the screen holds many colours.
    const auto& reveal = r.pictures[1];
    std::set<uint32_t> colours;
    for (int y = reveal.height / 2 - 20; y < reveal.height / 2 + 20; y++)
        for (int x = reveal.width / 2 - 20; x < reveal.width / 2 + 20; x++) colours.insert(reveal.at(x, y));
    EXPECT_GT(colours.size(), 12u) << "the reveal's picture is a flat shape";
}

}  // namespace windows_play_test
