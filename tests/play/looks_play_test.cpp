// Play-tests of how the interface reads in a still picture: the speech box holds its typed text
// (no glyph outside the box, the box behind the text) at the screen sizes of the zoom table, with
// and without a portrait; the HUD's numbers stay inside their panels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "game/Game.h"
#include "game/State.h"
#include "h2d/HtmlText.h"
#include "h2d/Scene.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "ui/Bar.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

namespace looks_play_test {

using play::hudPixel;
using play::SamplePng;
using play::Scenario;

namespace {

constexpr uint32_t TEXT = 0x4B3129FF, SHADOW = 0xD4B898FF;  // the HUD text and its drop shadow

ui::Dialog* openBox() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return nullptr;
    for (auto& w : g->ui->windows)
        if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) return d;
    return nullptr;
}

// A frame pixel's HUD position: the pixels of the picture that fall in a HUD pixel.
struct Hud {
    const play::Report::Picture& p;
    int hw;
    double s() const { return double(p.width) / hw; }
    // Counts the frame pixels of colour c inside the HUD rectangle [x0, x1) x [y0, y1).
    int count(double x0, double y0, double x1, double y1, uint32_t c) const {
        int n = 0;
        double k = s();
        for (int y = std::max(0, int(y0 * k)); y < std::min(p.height, int(y1 * k)); y++)
            for (int x = std::max(0, int(x0 * k)); x < std::min(p.width, int(x1 * k)); x++) n += p.at(x, y) == c;
        return n;
    }
};

const char* const LONG_TEXT =
    "The machines of the old workshop hummed all night long, and nobody in the village knows why they woke up.";

}  // namespace

// At each screen size, a speech box with a wrapped page shown whole: every pixel of the text's
// colour or of its shadow lies inside the box's text column (never out of the box, never on the
// portrait), plenty of them show (the box is behind the text), and the box's parchment shows
// around the text. The speaker alternates between one with a portrait (standing on the hero's
// left, so the box is mirrored) and none.
TEST(PlayTestLooks, SpeechBoxHoldsItsTextAtEveryScreenSize) {
    SamplePng speak("ui/speak.png");
    ASSERT_TRUE(speak.px) << "run from the build folder after the content generator";
    const int sizes[][2] = {{1920, 1080}, {1280, 720}, {1024, 768}, {854, 480}};
    for (int i = 0; i < int(std::size(sizes)); i++) {
        bool portrait = i % 2 == 0;
        SCOPED_TRACE(std::to_string(sizes[i][0]) + "x" + std::to_string(sizes[i][1]) + (portrait ? " portrait" : " plain"));
        auto r = play::play(Scenario()
                                .screen(sizes[i][0], sizes[i][1])
                                .frames(16)
                                .call(5,
                                      [portrait] {
                                          rt::Ref<ent::Entity> who;
                                          if (portrait) {
                                              who = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Deza")), 1.0, 1.0);
                                              who->remove();
                                          }
                                          rt::create<ui::Dialog>(rt::String(LONG_TEXT), nullptr, who);
                                      })
                                .keyDown(9, SDLK_RETURN)  // the page whole at once
                                .keyUp(10, SDLK_RETURN)
                                .watch("box",
                                       [] {
                                           ui::Dialog* d = openBox();
                                           auto& hud = *Game::inst->ui;
                                           if (!d) return std::string("-");
                                           char b[160];
                                           std::snprintf(b, sizeof b, "%d %d %d %d %d %d %d %d", hud.width, hud.height,
                                                         int(d->cont->x), int(d->cont->y), d->left ? 1 : 0, int(d->tf->x),
                                                         int(d->lineWidth), d->tf->text.length());
                                           return std::string(b);
                                       })
                                .screenshot(15));
        ASSERT_TRUE(r.errors.empty()) << r.text();
        ASSERT_EQ(r.pictures.size(), 1u) << r.text();
        int hw = 0, hh = 0, bx = 0, by = 0, left = 0, tx = 0, lw = 0, shown = 0;
        ASSERT_EQ(std::sscanf(r.watches["box"][15].c_str(), "%d %d %d %d %d %d %d %d", &hw, &hh, &bx, &by, &left, &tx, &lw, &shown), 8)
            << r.watches["box"][15];
        EXPECT_GE(hw, ui::Dialog::WIDTH);  // the box fits the HUD
        EXPECT_GT(shown, 60);              // a wrapped page, shown whole
        Hud h{r.pictures[0], hw};
        const double W = ui::Dialog::WIDTH, H = ui::Dialog::HEIGHT;
        // The text column inside the box: from the text's x to its line width (the last glyph's
        // shadow may take a pixel more), between the box's rims.
        // The name tag, with the speaker's name in the HUD text, hangs from y 46 over the box's
        // bottom rim: the rows above it are the text's.
        double c0 = bx + tx, c1 = bx + tx + lw + 2, tagY = by + H - 8;
        int inside = 0, total = 0;
        for (uint32_t c : {TEXT, SHADOW}) {
            inside += h.count(c0, by + 3, c1, tagY, c);
            total += h.count(bx, by, bx + W, portrait ? tagY : by + H, c);
        }
        EXPECT_GT(inside, int(200 * h.s() * h.s() / 4)) << "the text shows over the box";
        EXPECT_EQ(total, inside) << "text pixels in the box but outside its text column";
        // Nothing of the text's colour in a band of six pixels above the box and beside it.
        for (uint32_t c : {TEXT, SHADOW}) {
            EXPECT_EQ(h.count(bx, by - 6, bx + W, by, c), 0) << "above the box";
            if (bx > 0) {
                EXPECT_EQ(h.count(bx - 6, by, bx, by + H, c), 0) << "left of the box";
            }
            if (bx + W < hw) {
                EXPECT_EQ(h.count(bx + W, by, bx + W + 6, by + H, c), 0) << "right of the box";
            }
        }
        // The box's parchment around the text: left of the text column, on the box's middle row.
        int px = int(tx) - 6;
        int sx = left ? int(W) - 1 - px : px;  // the picture is drawn mirrored when left
        EXPECT_EQ(hudPixel(r.pictures[0], hw, bx + px, by + 27), speak.at(sx, 27));
    }
}

// The HUD with the gold panel shown, on a 16:9 and a 4:3 screen: the life number draws inside
// the tab that rises from the status panel's top edge, above the life gauge, and its plate crosses
// no border (the tab's outline and the panel's top border read as the sheet draws them); the gold
// count draws inside its panel.
TEST(PlayTestLooks, HudNumbersSitInsideTheirPanels) {
    SamplePng sheet("ui/HUDsheet.png");
    ASSERT_TRUE(sheet.px) << "run from the build folder after the content generator";
    for (auto [w, h] : {std::pair{480, 270}, std::pair{640, 480}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto r = play::play(Scenario()
                                .screen(w, h)
                                .frames(40)
                                .call(5,
                                      [] {
                                          auto& hud = *Game::inst->ui;
                                          Game::inst->state->gold = 1234;
                                          hud.showGold = true;
                                      })
                                .watch("hud",
                                       [] {
                                           auto& hud = *Game::inst->ui;
                                           return std::to_string(hud.width) + " " + std::to_string(hud.height);
                                       })
                                .screenshot(39));
        ASSERT_TRUE(r.errors.empty()) << r.text();
        ASSERT_EQ(r.pictures.size(), 1u) << r.text();
        int hw = 0, hh = 0;
        ASSERT_EQ(std::sscanf(r.watches["hud"].back().c_str(), "%d %d", &hw, &hh), 2);
        const auto& p = r.pictures[0];
        Hud hud{p, hw};
        // The digits are white, or the full life's green.
        auto digits = [&](double x0, double y0, double x1, double y1) {
            return hud.count(x0, y0, x1, y1, 0xFFFFFFFF) + hud.count(x0, y0, x1, y1, 0x83CE33FF);
        };
        // The status panel starts at y 5, its tab (sheet 0 20 17 7) at (32, 0); the tab's inside
        // runs from x 33 to 47, from y 1 down into the panel, above the life gauge (from y 9).
        EXPECT_GT(digits(33, 1, 48, 9), 0) << "the life number";
        EXPECT_EQ(digits(0, 0, 80, 30), digits(33, 1, 48, 9)) << "life digits outside the tab";
        for (int x = 2; x <= 14; x++) EXPECT_EQ(hudPixel(p, hw, 32 + x, 0), sheet.at(x, 20)) << "the tab's top at " << x;
        for (int y = 2; y <= 5; y++) {
            EXPECT_EQ(hudPixel(p, hw, 32, y), sheet.at(0, 20 + y)) << "the tab's left side at " << y;
            EXPECT_EQ(hudPixel(p, hw, 48, y), sheet.at(16, 20 + y)) << "the tab's right side at " << y;
        }
        for (int x : {4, 20, 31, 49, 52}) EXPECT_EQ(hudPixel(p, hw, x, 5), sheet.at(x, 35)) << "the panel's top border at " << x;
        // The gold panel at y 4, 32 pixels from the right edge.
        EXPECT_GT(digits(hw - 32, 4, hw, 19), 0) << "the gold count";
        EXPECT_EQ(digits(hw - 32, 0, hw, 4), 0) << "digits above the gold panel";
    }
}

}  // namespace looks_play_test
