// Play-tests of the interactive objects in the real program on the sample yard ClockTower (past
// and present): the hero pulls the lever (the level script's action runs), opens the two chests
// (the item and the card reach the progress record), walks into the checkpoint (the slot is
// written with the checkpoint's spot) and steps onto the time switch (the period changes and the
// hero keeps its spot).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ent/FighterBase.h"
#include "ent/active/Active.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "play/actives_play.h"
#include "play/harness.h"
#include "rt/Error.h"

namespace actives_play_test {

using play::Scenario;

namespace {

using playactives::find;
using playactives::put;

// The hero's action button at an object: the hero stands in front of it and acts.
void actAt(const char* id) {
    Game& g = *Game::inst;
    auto* a = find(id);
    if (!a) rt::throwError(rt::Value(rt::String("no object ") + rt::String(id)));
    g.hero->sprite->set_x(a->sprite->x);
    g.hero->sprite->set_y(a->sprite->y + 1);
    a->heroAction(nullptr, nullptr);
}

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

const char* kSlot = "cy5:Statey12:currentLevely10:ClockTowery11:currentTimezy9:saveIndexzy5:heroXd3.5y5:heroYd6.5g";

}  // namespace

TEST(PlayTestActives, LeverChestsCheckpointAndTimeSwitch) {
    auto r = play::play(
        Scenario()
            .screen(480, 270)
            .frames(700)
            .inSlot(0, kSlot)
            .call(5, [] { actAt("lever"); })
            .call(10, [] { actAt("chest1"); })
            // Each item reception holds the hero about three seconds; its pop-up waits for a confirm.
            .keyDown(200, SDLK_RETURN)
            .keyUp(202, SDLK_RETURN)
            .call(220, [] { actAt("chest2"); })
            .keyDown(410, SDLK_RETURN)
            .keyUp(412, SDLK_RETURN)
            .call(430, [] { put(5.5, 7.95); })
            .call(440, [] { put(3.5, 5.5); })
            .keyDown(480, SDLK_RETURN)  // the save tip
            .keyUp(482, SDLK_RETURN)
            .call(500, [] { put(9.5, 5.95); })
            .call(505, [] { put(11.5, 5.85); })  // fully on the switch
            .watch("lever", [] {
                auto* a = find("lever");
                return a ? std::string(a->isActive() ? "on" : "off") : std::string("-");
            })
            .watch("potion", [] { return Game::inst->logic->hasItem(rt::String("GreenPotion")) ? "yes" : "no"; })
            .watch("card", [] { return Game::inst->logic->hasCard(rt::String("bear")) ? "yes" : "no"; })
            .watch("check", [] {
                auto* a = find("check1");
                return a ? std::string(a->isActive() ? "on" : "off") : std::string("-");
            })
            .watch("saved", [] {
                auto read = State::read(State::SAVE_NAME + rt::String("0"));
                auto s = read.value.as<State>();
                return s ? fmt(s->heroX) + "," + fmt(s->heroY) + "@" + std::to_string(s->currentTime.value_or(-1))
                         : std::string("none");
            })
            .watch("period", [] { return std::to_string(Game::inst->period()); })
            .watch("hero", [] { return fmt(Game::inst->heroX()) + "," + fmt(Game::inst->heroY()); }));
    ASSERT_EQ(r.watches["lever"].size(), 700u) << r.text();
    EXPECT_EQ(r.watches["lever"][4], "off");
    EXPECT_EQ(r.watches["lever"][6], "on") << r.text();
    EXPECT_EQ(r.watches["potion"][9], "no");
    EXPECT_EQ(r.watches["potion"][130], "yes") << r.text();
    EXPECT_EQ(r.watches["card"][300], "yes") << r.text();
    EXPECT_EQ(r.watches["check"][429], "off");
    EXPECT_EQ(r.watches["check"][431], "on") << r.text();
    // Saved on the checkpoint's spot, in the past.
    EXPECT_EQ(r.watches["saved"][435], "5.50,7.75@0") << r.text();
    // The change: the period is the present at the peak, and the hero keeps its spot.
    EXPECT_EQ(r.watches["period"][506], "0");
    EXPECT_EQ(r.watches["period"].back(), "1") << r.text();
    EXPECT_EQ(r.watches["hero"].back(), "11.50,5.85") << r.text();
    // The quiet save at the peak wrote the new period.
    EXPECT_EQ(r.watches["saved"].back().substr(r.watches["saved"].back().size() - 2), "@1") << r.text();
}

}  // namespace actives_play_test
