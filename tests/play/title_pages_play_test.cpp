// Play-tests of the title's pages in the real program: the touch-pad configuration page scrolls
// its masked content with one finger and its D-pad switch flips the setting; and a game left for
// the title and started again leaves the program's objects as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ent/Entity.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Texts.h"
#include "h2d/HtmlText.h"
#include "h2d/Mask.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "play/harness.h"
#include "rt/Array.h"
#include "ui/Title.h"

namespace title_pages_play_test {

using play::Scenario;

namespace {

constexpr int MENU = 660;  // the logos are over by then

// "y LIMIT FRAMEWxFRAMEH MASKWxMASKH" of the configuration page, or "none".
std::string pageWatch() {
    ui::Title* t = ui::Title::current;
    if (!t || !t->currentScaleGrid || !t->configContent) return "none";
    auto* mask = dynamic_cast<h2d::Mask*>(t->configContent->parent);
    if (!mask) return "no mask";
    char b[96];
    std::snprintf(b, sizeof b, "%d %d %dx%d %dx%d", int(std::lround(t->configContent->y)), int(std::lround(t->configScrollLimit)),
                  t->currentScaleGrid->width, t->currentScaleGrid->height, mask->width, mask->height);
    return b;
}

std::string dpadWatch() {
    auto g = GameProps::Props->get(rt::String("gameplayOptions")).as<rt::Anon>();
    return g && g->get(rt::String("ddrDpadOnly")).isTrue() ? "on" : "off";
}

int sceneHeight() {
    ui::Title* t = ui::Title::current;
    auto* scene = t ? dynamic_cast<h2d::Scene*>(t->s2d.get()) : nullptr;
    return scene ? scene->height : 0;
}

}  // namespace

// The adventure page with a description longer than its frame: one finger drags the content up
// (a second finger's moves are ignored), the content stops at the scroll limit going up and at 0
// going down. The rhythm page's D-pad entry flips the setting and the rebuilt page keeps the
// selection.
TEST(PlayTestTitlePages, TouchPadPageScrollsAndFlipsTheDpadSwitch) {
    Scenario s;
    s.throughTitle()
        .frames(MENU + 50)
        .watch("page", pageWatch)
        .watch("dpad", dpadWatch)
        .watch("H", [] { return std::to_string(sceneHeight()); })
        .watch("choice", [] { return ui::Title::current ? std::to_string(ui::Title::current->choice) : "-"; })
        .call(MENU + 2, [] {
            auto lines = rt::create<rt::Array>();
            for (int i = 0; i < 40; i++) lines->push(rt::Value(rt::String("Line " + std::to_string(i))));
            Texts::DATA->set(rt::String("mode_description_exploration"), rt::Value(lines));
            ui::Title::current->initConfigInputOptions();
        })
        .screenshot(MENU + 4, "page");
    // Inside the frame (15 % to 85 % of the height), left of the entries.
    s.fingerDown(MENU + 6, 0.08f, 0.7f, 3).fingerMove(MENU + 8, 0.08f, 0.5f, 3);
    s.fingerMove(MENU + 10, 0.08f, 0.8f, 4);  // not the recorded finger
    s.fingerMove(MENU + 12, 0.08f, 0.16f, 3).fingerUp(MENU + 13, 0.08f, 0.16f, 3);
    for (int k = 0; k < 2; k++)  // up twice more: past the limit
        s.fingerDown(MENU + 14 + 4 * k, 0.08f, 0.84f, 3)
            .fingerMove(MENU + 16 + 4 * k, 0.08f, 0.16f, 3)
            .fingerUp(MENU + 17 + 4 * k, 0.08f, 0.16f, 3);
    for (int k = 0; k < 4; k++)  // and down four times: past the top
        s.fingerDown(MENU + 23 + 4 * k, 0.08f, 0.16f, 3)
            .fingerMove(MENU + 25 + 4 * k, 0.08f, 0.84f, 3)
            .fingerUp(MENU + 26 + 4 * k, 0.08f, 0.84f, 3);
    s.call(MENU + 40, [] {
        auto* t = ui::Title::current;
        t->currentModifiedState = InputState::GUITARHERO;
        t->initConfigInputOptions();
        for (size_t i = 0; i < t->texts.size(); i++)
            if (t->texts[i].callb && t->texts[i].t->text.utf8().rfind("Cross only", 0) == 0) {
                t->choice = int32_t(i);
                t->texts[i].callb();
                break;
            }
    });
    auto r = play::play(s);
    auto& page = r.watches["page"];
    ASSERT_EQ(page.size(), size_t(MENU + 50)) << r.text();
    int y = 1, limit = 0, fw = 0, fh = 0, mw = 0, mh = 0;
    ASSERT_EQ(std::sscanf(page[MENU + 4].c_str(), "%d %d %dx%d %dx%d", &y, &limit, &fw, &fh, &mw, &mh), 6) << page[MENU + 4];
    int H = std::stoi(r.watches["H"][MENU + 4]);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(fh, int(std::floor(H * 0.7 + 0.5)));
    EXPECT_EQ(mw, fw - 4);
    EXPECT_EQ(mh, fh - 8);
    EXPECT_GT(limit, H);  // forty lines overflow the mask
    auto yAt = [&](int f) { return page[f].substr(0, page[f].find(' ')); };
    // A fifth of the window's height up, in scene units (whole window pixels: a unit of slack).
    EXPECT_NEAR(std::stoi(yAt(MENU + 9)), -H / 5, 1);
    EXPECT_EQ(yAt(MENU + 11), yAt(MENU + 9));
    EXPECT_EQ(yAt(MENU + 22), std::to_string(-limit));
    EXPECT_EQ(yAt(MENU + 38), "0");
    // The switch flips the setting in memory; the rebuilt page keeps the selection.
    EXPECT_NE(r.watches["dpad"][MENU + 41], r.watches["dpad"][MENU + 39]);
    EXPECT_NE(r.watches["choice"][MENU + 41], "0");
    ASSERT_EQ(r.pictures.size(), 1u);
}

// Game, title, game, title, game: the second and the third game, at the same step after their
// start, hold the same numbers of objects and entities (the games left behind are freed).
TEST(PlayTestTitlePages, GameTitleGameLeavesTheObjectsAsBefore) {
    constexpr int CYCLE = 150;
    Scenario s;
    s.halfScreen()
        .frames(60 + 3 * CYCLE)
        .watch("objects", [] {
            return std::to_string(rt::Object::liveObjects()) + " " + std::to_string(ent::Entity::liveCount()) + " " +
                   (Game::inst ? "game" : "title");
        });
    for (int k = 0; k < 3; k++) s.call(60 + k * CYCLE, [] { Game::gotoTitle(true); });
    auto r = play::play(s);
    auto& w = r.watches["objects"];
    ASSERT_EQ(w.size(), size_t(60 + 3 * CYCLE)) << r.text();
    // The least counts over the last 30 frames of a cycle (effects come and go meanwhile).
    auto settled = [&](int end) {
        long objects = -1, entities = -1;
        for (int f = end - 30; f < end; f++) {
            long o = 0, e = 0;
            char kind[16] = {};
            if (std::sscanf(w[size_t(f)].c_str(), "%ld %ld %15s", &o, &e, kind) != 3 || std::string(kind) != "game") return std::string("not in a game at ") + std::to_string(f);
            if (objects < 0 || o < objects) objects = o;
            if (entities < 0 || e < entities) entities = e;
        }
        return std::to_string(objects) + " objects, " + std::to_string(entities) + " entities";
    };
    std::string first = settled(60 + CYCLE), second = settled(60 + 2 * CYCLE), third = settled(60 + 3 * CYCLE);
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, first);
}

}  // namespace title_pages_play_test
