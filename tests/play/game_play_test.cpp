// Play-tests of the game object in the real program over the sample adventure: a new game enters
// its first level, a slot naming a missing level is reported and the title follows,
// going to the background pauses once, and P pauses and unpauses.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "game/Game.h"
#include "play/harness.h"
#include "ui/Title.h"
#include "ui/UI.h"

namespace game_play_test {

using play::Scenario;

namespace {

std::string yesNo(bool b) { return b ? "yes" : "no"; }

}  // namespace

// A new game starts in "MagiMachines" at time 3, the hero at anchor "pre" (cell 8, 9) plus
// (0.5, 0.9), with the full life of a new state; the level is drawn over the level's colour (the
// hero stands on the sand road).
TEST(PlayTestGame, NewGameEntersTheFirstLevel) {
    // 640 x 360 draws the same part of the level as the default size (480 x 270 shows it whole,
    // unzoomed, off the middle of the screen).
    auto r = play::play(Scenario().screen(640, 360).frames(8).screenshot(7).watch("matrix", play::colorMatrixWatch));
    ASSERT_TRUE(r.facts.level) << r.text();
    EXPECT_EQ(*r.facts.level, "MagiMachines");
    EXPECT_EQ(r.facts.period, 3);
    ASSERT_TRUE(r.facts.hero) << r.text();
    EXPECT_DOUBLE_EQ(r.facts.hero->x, 8.5);
    EXPECT_DOUBLE_EQ(r.facts.hero->y, 9.9);
    EXPECT_EQ(r.facts.life, 30);
    ASSERT_EQ(r.pictures.size(), 1u);
    auto& p = r.pictures[0];
    EXPECT_NE(p.at(p.width / 2, p.height / 2), 0x203040FFu);
    EXPECT_TRUE(play::near(p.at(p.width / 2 + 1, p.height / 2 + p.height / 5), play::graded(0xD8C078, r.watches["matrix"][7])));
}

// A slot whose level is not in the database: the level change reports it once and the title
// takes over (no longer the slot's quick start: the player's own title), and the program still
// ends normally.
TEST(PlayTestGame, MissingLevelIsReportedAndTheTitleFollows) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(90)
                            .inSlot(0, "cy5:Statey12:currentLevely7:Nowherey11:currentTimei3y9:saveIndexzg")
                            .expectError("Missing level Nowhere")
                            .watch("title", [] { return yesNo(!Game::inst && ui::Title::current); }));
    auto& w = r.watches["title"];
    ASSERT_EQ(w.size(), 90u);
    EXPECT_EQ(w[30], "yes");
    EXPECT_EQ(w[89], "yes");
    EXPECT_EQ(r.errors.size(), 1u) << r.text();
    EXPECT_FALSE(r.facts.level);
}

// Going to the background opens the pause once; coming back does not toggle it again.
TEST(PlayTestGame, BackgroundThenForegroundPausesOnce) {
    auto r = play::play(Scenario().screen(480, 270).frames(12).background(5).foreground(8).watch("pauses", [] {
        return std::to_string(Game::inst && Game::inst->ui ? Game::inst->ui->pauseToggles : -1);
    }));
    auto& w = r.watches["pauses"];
    ASSERT_EQ(w.size(), 12u);
    EXPECT_EQ(w[4], "0");
    EXPECT_EQ(w[11], "1");
}

// P opens the pause in the frame it goes down, holding it does nothing more, and the next press
// closes it.
TEST(PlayTestGame, PPausesAndUnpauses) {
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(16)
                            .keyDown(5, SDLK_p)
                            .keyUp(8, SDLK_p)
                            .keyDown(11, SDLK_p)
                            .keyUp(12, SDLK_p)
                            .watch("paused", [] {
                                return yesNo(Game::inst && Game::inst->ui && Game::inst->ui->isPaused());
                            }));
    auto& w = r.watches["paused"];
    ASSERT_EQ(w.size(), 16u) << r.text();
    EXPECT_EQ(w[4], "no");
    EXPECT_EQ(w[5], "yes");
    EXPECT_EQ(w[10], "yes");
    EXPECT_EQ(w[11], "no");
    EXPECT_EQ(w[15], "no");
}

}  // namespace game_play_test
