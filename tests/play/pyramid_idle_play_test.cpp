// Play-test of the pyramid's hall left to itself in the real program, from chapter SF: the hero
// stands, and every two seconds the player opens the pause menu, turns its pages and moves its
// cursor (each a sound) and closes it again. Once warmed up, every cycle ends with the same live
// objects and entities and only the music's sound channel: nothing the hall or the menu makes
// piles up.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ent/Entity.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/snd/Channel.h"
#include "hxd/snd/Manager.h"
#include "play/harness.h"
#include "rt/Object.h"
#include "ui/UI.h"

namespace pyramid_idle_play_test {

using play::Scenario;

namespace {

size_t soundChannels() {
    auto* m = hxd::snd::Manager::instance.get();
    size_t n = 0;
    for (auto* c = m ? m->channels.get() : nullptr; c; c = c->next.get()) n++;
    return n;
}

}  // namespace

TEST(PlayTestPyramid, IdleHallAndItsPauseMenuKeepLiveObjectsFlat) {
    constexpr int kCycle = 120, kFirst = 60, kCycles = 7;
    Scenario s;
    s.screen(320, 180).atChapter(Step::SF).seed(5).frames(kFirst + kCycle * kCycles + 1);
    for (int k = 0; k < kCycles; k++) {
        int f = kFirst + k * kCycle;
        s.keyDown(f, SDLK_p).keyUp(f + 2, SDLK_p);
        int i = 0;
        for (int32_t sym : {SDLK_RIGHT, SDLK_DOWN, SDLK_LEFT, SDLK_DOWN})
            s.keyDown(f + 20 + 8 * i, sym).keyUp(f + 22 + 8 * i, sym), i++;
        s.keyDown(f + 60, SDLK_p).keyUp(f + 62, SDLK_p);
    }
    s.watch("objects", [] { return std::to_string(play::liveObjects()); });
    s.watch("entities", [] { return std::to_string(ent::Entity::liveCount()); });
    s.watch("channels", [] { return std::to_string(soundChannels()); });
    s.watch("paused", [] { return std::string(Game::inst && Game::inst->ui && Game::inst->ui->isPaused() ? "1" : "0"); });
    auto r = play::play(s);
    auto at = [&](const char* what, int f) { return std::stol(r.watches[what].at(size_t(f))); };
    // Each cycle's last frame, from the third on (the first ones load the menu's pictures). The
    // count swings by a few objects with the hall's animations; what piled up before grew by
    // about 15 a cycle.
    int settled = kFirst + 3 * kCycle - 1;
    EXPECT_EQ(at("paused", kFirst + 10), 1) << r.text();
    EXPECT_EQ(at("paused", settled), 0);
    // The menu's sounds did play, each beside the level's music, and ended.
    long most = 0;
    for (int f = kFirst + 20; f < kFirst + 50; f++) most = std::max(most, at("channels", f));
    EXPECT_GT(most, at("channels", settled));
    for (int k = 3; k < kCycles; k++) {
        int f = kFirst + (k + 1) * kCycle - 1;
        SCOPED_TRACE("cycle " + std::to_string(k));
        EXPECT_NEAR(at("objects", f), at("objects", settled), 4);
        EXPECT_EQ(at("entities", f), at("entities", settled));
        EXPECT_EQ(at("channels", f), at("channels", settled));
        EXPECT_EQ(at("paused", f), 0);
    }
}

}  // namespace pyramid_idle_play_test
