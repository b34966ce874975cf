// Play-test of holding the sword in the 2D villages: the held sword charges the current ally's
// power, so before any ally has joined (the first village) nothing charges and the gauge stays
// hidden; once Deza has joined (the forest) the gauge shows under the status panel, a second and a
// half of holding reaches the first level, and the release calls her power and cools the gauge.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/Game.h"
#include "game/State.h"
#include "play/harness.h"
#include "h2d/Sprite.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace sword_charge_play_test {

using play::Scenario;

namespace {

// "<gauge shown 1/0> <charge in frames> <level shown, or -> <cool-down in seconds>", or "-"
// without the HUD's gauge.
std::string gaugeWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->ui || !g->ui->energyBar) return "-";
    auto& ui = *g->ui;
    auto& e = *ui.energyBar;
    char b[80];
    std::snprintf(b, sizeof b, "%d %.0f %s %.1f", e.root && e.root->visible ? 1 : 0, e.charge,
                  e.num && e.num->visible ? "lv" : "-", ui.coolDown);
    return b;
}

struct Case {
    Step chapter;
    const char* label;
    bool ally;  // an ally has joined by then
};

}  // namespace

TEST(PlayTestSwordCharge, HoldingTheSwordChargesTheAllysPowerOnceAnAllyHasJoined) {
    constexpr int DOWN = 30, UP = DOWN + 90, FRAMES = UP + 10;
    for (const Case& c : {Case{Step::Village, "village", false}, Case{Step::Forest2, "forest", true}}) {
        Scenario s;
        s.screen(480, 270).atChapter(c.chapter).frames(FRAMES).watch("gauge", gaugeWatch);
        s.keyDown(DOWN, SDLK_f).keyUp(UP, SDLK_f).screenshot(UP - 1, std::string(c.label) + "_held");
        auto r = play::play(s);
        ASSERT_TRUE(r.errors.empty()) << c.label << ": " << r.text();
        auto& w = r.watches["gauge"];
        ASSERT_EQ(w.size(), size_t(FRAMES)) << c.label << ": " << r.text();
        int shown = 0, level = 0;
        double charge = 0, cool = 0;
        char lv[8] = {};
        ASSERT_EQ(std::sscanf(w[UP - 1].c_str(), "%d %lf %7s %lf", &shown, &charge, lv, &cool), 4) << c.label << ": " << w[UP - 1];
        level = std::string(lv) == "lv";
        if (!c.ally) {
            // No ally to call: no gauge, and the held sword charges nothing.
            EXPECT_EQ(shown, 0) << c.label << ": " << w[UP - 1];
            EXPECT_EQ(charge, 0) << c.label << ": " << w[UP - 1];
            EXPECT_EQ(w[FRAMES - 1].substr(0, 3), "0 0") << c.label << ": " << w[FRAMES - 1];
            continue;
        }
        // The gauge shows, full to its first level (the number 1 beside it) after 1.5 s held ...
        EXPECT_EQ(shown, 1) << c.label << ": " << w[UP - 1];
        EXPECT_GE(charge, 60) << c.label << ": " << w[UP - 1];
        EXPECT_EQ(level, 1) << c.label << ": " << w[UP - 1];
        // ... and the release spends it: the charge empties and the power cools down.
        ASSERT_EQ(std::sscanf(w[FRAMES - 1].c_str(), "%d %lf %7s %lf", &shown, &charge, lv, &cool), 4) << w[FRAMES - 1];
        EXPECT_EQ(charge, 0) << c.label << ": " << w[FRAMES - 1];
        EXPECT_GT(cool, 7) << c.label << ": " << w[FRAMES - 1];
    }
}

}  // namespace sword_charge_play_test
