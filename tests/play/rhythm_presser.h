// The rhythm duel's player at the keyboard, shared by its play-tests.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "game/Game.h"
#include "hxd/snd/Clock.h"
#include "logic/DDR.h"
#include "play/harness.h"

namespace rhythm_presser {

// A player at the keyboard who presses each note's lane key as it reaches the line (the pushed
// event is read by the next frame), and lets every `every`-th note go by; `never`: presses nothing.
struct NotePresser {
    std::set<std::pair<double, int>> seen;
    std::vector<int32_t> up;
    int notes = 0, every = 0;
    bool never = false;
    void operator()() {
        for (int32_t k : up) play::pushKey(false, k);
        up.clear();
        Game* g = Game::inst.get();
        if (never || !g || !g->DDR) return;
        static const int32_t lanes[] = {SDLK_LEFT, SDLK_DOWN, SDLK_UP, SDLK_RIGHT};
        logic::DDR& d = *g->DDR;
        double next = hxd::snd::Clock::now() + 1.0 / 60 - d.songStartedAt;
        for (auto& b : d.musicBalls) {
            if (b->isBack || b->col < 0 || b->col > 3) continue;
            auto id = std::make_pair(b->startTime, int(b->col));
            if (seen.count(id) || next < b->startTime + b->approachTime - 0.5 / 60) continue;
            seen.insert(id);
            if (every && ++notes % every == 0) continue;
            play::pushKey(true, lanes[b->col]);
            up.push_back(lanes[b->col]);
        }
    }
};

}  // namespace rhythm_presser
