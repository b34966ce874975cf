// The laboratory's victory tally in the game fixture: input counts only at rest, a touch held from
// the slide-in counts once, two acknowledgements finish it, and it slides out when told.
#include <gtest/gtest.h>

#include "game_fixture.h"

#include "game/Game.h"
#include "game/Keys.h"
#include "ui/LaboVictory.h"

namespace labo_victory_test {

using gametest::GameTest;

TEST_F(GameTest, LaboVictoryTakesTwoAcknowledgementsAtRest) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    auto v = rt::create<ui::LaboVictory>(41, 6);
    EXPECT_EQ(v->get_y(), -25);
    EXPECT_EQ(v->phase, 1);
    EXPECT_EQ(v->nbXp, 41);
    EXPECT_EQ(v->nbGold, 6);
    // A confirm while it slides in is ignored; a touch made meanwhile and still held counts at rest.
    frame();
    g.keys->pressed.confirm = true;
    v->update(1);
    g.keys->pressed.confirm = false;
    EXPECT_EQ(v->phase, 1);
    v->touched = true;
    for (int i = 0; i < 300 && v->get_y() != ui::LaboVictory::REST_Y; i++) frame();
    ASSERT_EQ(v->get_y(), 26);  // clear of the HUD's corners
    frame();
    EXPECT_EQ(v->phase, 2);
    EXPECT_FALSE(v->touched);
    // The held finger counts once.
    for (int i = 0; i < 5; i++) frame();
    EXPECT_FALSE(v->finish);
    // The second acknowledgement finishes it; later ones change nothing.
    v->touched = true;
    frame();
    EXPECT_TRUE(v->finish);
    v->touched = true;
    frame();
    EXPECT_EQ(v->phase, 2);
    EXPECT_TRUE(v->finish);
    // It leaves only when told.
    EXPECT_FALSE(v->isRemoved());
    v->hide();
    for (int i = 0; i < 300 && !v->isRemoved(); i++) frame();
    EXPECT_TRUE(v->isRemoved());
    EXPECT_FALSE(v->isUp);
}

}  // namespace labo_victory_test
