// Play-tests of the rules service's windows in the real program: the hero walks onto the yard's
// greeting, the workshop's machinist speaks in the HUD's speech box (read back at the generated
// bubble's colour), the confirm key shows the page whole and then closes it, and the level script
// goes on to the hero's answer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "game/Game.h"
#include "logic/Logic.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Scene.h"
#include "h2d/Sprite.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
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
                  .watch("speaker",
                         [] {
                             ui::Dialog* d = openBox();
                             if (!d) return std::string("-");
                             return d->speaker.name.utf8() + (d->speaker.portrait ? " with portrait" : "");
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
    // Walking up the path reaches the greeting: the machinist's line, typed beside his portrait
    // over his name's plate.
    const std::string line = "Ah, there you are! The machines have been restless all morning.";
    EXPECT_EQ(box[140].substr(0, line.size() + 1), line + "|") << r.text();
    std::string typed = box[140].substr(line.size() + 1);
    for (size_t b; (b = typed.find("<br/>")) != std::string::npos;) typed.erase(b, 5);  // the box's line breaks
    EXPECT_FALSE(typed.empty());
    EXPECT_EQ(line.substr(0, typed.size()), typed);
    EXPECT_LT(typed.size(), line.size());  // still typing before the first press
    EXPECT_EQ(r.watches["speaker"][140], "Old Ferro with portrait");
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

namespace windows_play_test {

namespace {

// The lamps puzzle's picture in the HUD: "x y width height hudWidth", "-" before it shows.
std::string lampsBoard() {
    auto* ui = Game::inst && Game::inst->ui ? Game::inst->ui.get() : nullptr;
    if (!ui || !ui->s2d) return "-";
    std::function<h2d::Bitmap*(h2d::Sprite&)> find = [&](h2d::Sprite& s) -> h2d::Bitmap* {
        if (auto* b = dynamic_cast<h2d::Bitmap*>(&s); b && b->tile && b->tile->width == 168 && b->tile->height == 100) return b;
        for (int i = 0; i < s.numChildren(); i++)
            if (auto* b = find(*s.getChildAt(i))) return b;
        return nullptr;
    };
    h2d::Bitmap* b = find(*ui->s2d);
    if (!b) return "-";
    auto r = b->getBounds(ui->s2d.get());
    char t[96];
    std::snprintf(t, sizeof t, "%d %d %d %d %d", int(r->xMin), int(r->yMin), int(r->xMax - r->xMin), int(r->yMax - r->yMin), ui->width);
    return t;
}

int distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {24, 16, 8}) d += std::abs(int((a >> shift) & 255) - int((b >> shift) & 255));
    return d;
}

}  // namespace

// The lamps puzzle on the 960 x 540 screen: its board covers a good part of the screen (it was a
// 64 x 40 strip), and each of its six lamps is a round bulb: the glass either side of its middle one
// colour, the corners of the square round it another (six flat squares had their corners the
// glass's colour), and the board's own dark between neighbouring bulbs.
TEST(PlayTestWindows, TheLampsPuzzleShowsSixRoundBulbsOnABoardOfASize) {
    auto sc = Scenario().halfScreen().frames(60).call(5, [] { Game::inst->logic->enigma(nullptr, rt::String("lamps"), [](bool) {}); });
    for (int f : {12, 16, 20, 24}) sc.keyDown(f, SDLK_RETURN).keyUp(f + 1, SDLK_RETURN);
    sc.watch("board", lampsBoard).screenshot(50, "lamps");
    auto r = play::play(sc);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 1u);
    const auto& p = r.pictures[0];
    int bx = 0, by = 0, bw = 0, bh = 0, hudW = 0;
    ASSERT_EQ(std::sscanf(r.watches["board"][50].c_str(), "%d %d %d %d %d", &bx, &by, &bw, &bh, &hudW), 5) << r.watches["board"][50];
    double zoom = double(p.width) / hudW;
    EXPECT_GT(bw * bh * zoom * zoom, 0.2 * p.width * p.height) << "the board is " << bw << " x " << bh << " on a HUD " << hudW << " wide";
    // The bulbs' middles in the picture, and their radius (10).
    auto px = [&](double x, double y) { return play::hudPixel(p, hudW, bx + x, by + y); };
    int k = 0;
    for (double cy : {25.0, 77.0})
        for (double cx : {52.0, 96.0, 140.0}) {
            k++;
            uint32_t glass = px(cx + 6, cy);
            EXPECT_LT(distance(glass, px(cx - 6, cy)), 40) << "lamp " << k << ": its glass";
            for (double dx : {-9.0, 9.0})
                for (double dy : {-9.0, 9.0}) {
                    EXPECT_GT(distance(glass, px(cx + dx, cy + dy)), 60) << "lamp " << k << ": a square's corner";
                }
            if (cx < 140) {
                EXPECT_GT(distance(glass, px(cx + 22, cy)), 60) << "lamp " << k << ": joined to its neighbour";
            }
        }
}

}  // namespace windows_play_test
