// Play-tests of the final boss's two fights won by the keys a player presses, at normal speed, with
// the hero as the chapter gives it. On foot, in the climbing shaft, the hero goes level with the
// boss (a jump when it stands a little higher, a step off the ledge when it stands lower), keeps a
// few tiles from it, faces it and swings, so that its slashes fly at it; the case records the
// attacks the boss draws from its bag (charges, star bolts, meteors, the scrolling laser) and checks
// that each of them came before the boss fell and that the hero was hurt; the hero dodges as a
// player who looks (final_pilot.h), and a player who presses nothing there loses. In the sky the flying
// hero rises or sinks level with the part of the boss it is after and holds the attack key; the
// case records the armour's waves (robots, missiles, amoebas, laser robots, the chest's beam) and
// the bare boss's attacks (bolt, rear attack, volley); a player who presses nothing there loses.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/State.h"
#include "play/final_pilot.h"
#include "play/fight_watch.h"
#include "play/harness.h"

namespace fights_final_play_test {

using play::Scenario;

namespace {

using fight_watch::firstWith;

// Every move of the cycle came before the boss fell, and the hero lost life meanwhile.
template <class Fight>
void expectWholeCycle(const Fight& b, const std::string& cycle, const std::string& report) {
    ASSERT_GE(b.arrived, 0) << report;
    ASSERT_GT(b.fell, b.arrived) << report;
    std::set<char> seen(b.moves.begin(), b.moves.end()), want(cycle.begin(), cycle.end());
    EXPECT_EQ(std::string(seen.begin(), seen.end()), std::string(want.begin(), want.end())) << b.moves;
    EXPECT_GT(b.hurtDuring, 0);
}

template <class Fight>
void printFight(const char* name, const Fight& b) {
    std::printf("%s: arrived at frame %d, fell at %d (%.1f s), moves %s, the hero lost %d life\n", name, b.arrived, b.fell,
                (b.fell - b.arrived) / 60.0, b.moves.c_str(), b.hurtDuring);
}

// A run of one of the two fights from its chapter's state, on a small screen and by the player's
// keys alone: `steer` (if any) plays each frame, the watch reads the fight, and the run ends
// `margin` frames after `done` first holds.
play::Report playFight(Step step, int frames, std::string (*watch)(), void (*steer)(), bool (*done)(), int margin) {
    Scenario s;
    s.screen(480, 270).atChapter(step).frames(frames).playerKeysOnly().watch("fight", watch);
    final_pilot::resetKeys();
    if (steer)
        for (int f = 5; f < frames; f++) s.call(f, steer);
    fight_watch::endAfter(s, 5, frames, done, margin);
    return play::play(s);
}

}  // namespace

// The ground boss: charges (0), star bolts (1), meteors (2) and the scrolling laser (3), all
// before it falls to the hero's slashes (its transformation and the hand-over to the sky are the
// platform bosses' cases').
TEST(PlayTestFights, GroundFinalBoss) {
    auto r = playFight(Step::PBoss, 9000, final_pilot::groundWatch, final_pilot::steerGround, final_pilot::groundFell, 30);
    auto& w = r.watches["fight"];
    ASSERT_GT(w.size(), 10u) << r.text();
    auto b = final_pilot::groundFightOf(w);
    printFight("ground final boss", b);
    std::printf("ground final boss: wounds after the moves %s\n", b.wounds.c_str());
    expectWholeCycle(b, "0123", w.back());
}

// A player who presses nothing in the shaft: the boss's meteors, laser, charges and bolts take the
// hero's life within 165 s (70 to 135 s by the seeds tried, while the won fight takes 30 to 120 s)
// and the game is over.
TEST(PlayTestFights, GroundFinalBossIdle) {
    const int N = 10000;
    auto r = playFight(Step::PBoss, N, final_pilot::groundWatch, nullptr, final_pilot::gameOverShown, 10);
    auto& w = r.watches["fight"];
    ASSERT_GT(w.size(), 10u) << r.text();
    auto b = final_pilot::groundFightOf(w);
    int dead = firstWith(w, "life 0 "), over = firstWith(w, " over");
    std::printf("idle at the ground final boss: arrived at %d, the hero dead at %d, game over at %d, moves %s, wounds after %s\n",
                b.arrived, dead, over, b.moves.c_str(), b.wounds.c_str());
    ASSERT_GE(b.arrived, 0) << w.back();
    EXPECT_LT(b.fell, 0) << "the boss fell to a player who pressed nothing";
    EXPECT_GT(dead, b.arrived) << w.back();
    EXPECT_GT(over, dead) << w.back();
}

// The flying boss: its head's robots (B) and mouth's missiles (M), the amoebas (A) and laser robots
// (L) of their broken places, the chest's beam (W), then the bare boss's bolt (0), rear attack (1)
// and volley (2), all before it falls to the hero's slashes; its death ends the adventure.
TEST(PlayTestFights, FlyingFinalBoss) {
    auto r = playFight(Step::SBoss, 4500, final_pilot::skyWatch, final_pilot::steerSky, final_pilot::skyFell, 30);
    auto& w = r.watches["fight"];
    ASSERT_GT(w.size(), 10u) << r.text();
    auto b = final_pilot::skyFightOf(w);
    printFight("flying final boss", b);
    expectWholeCycle(b, "012ABLMW", w.back());
    EXPECT_GT(firstWith(w, "left FirstVillage", b.fell), b.fell - 1) << w.back();
}

// A player who presses nothing in the sky: the armour's waves take the hero's life and the game is
// over.
TEST(PlayTestFights, FlyingFinalBossIdle) {
    auto r = playFight(Step::SBoss, 4200, final_pilot::skyWatch, nullptr, final_pilot::gameOverShown, 10);
    auto& w = r.watches["fight"];
    ASSERT_GT(w.size(), 10u) << r.text();
    auto b = final_pilot::skyFightOf(w);
    int dead = firstWith(w, "life 0 "), over = firstWith(w, " over");
    std::printf("idle at the flying final boss: arrived at %d, the hero dead at %d, game over at %d, moves %s\n", b.arrived,
                dead, over, b.moves.c_str());
    ASSERT_GE(b.arrived, 0) << w.back();
    EXPECT_GT(dead, b.arrived) << w.back();
    EXPECT_GT(over, dead) << w.back();
}

}  // namespace fights_final_play_test
