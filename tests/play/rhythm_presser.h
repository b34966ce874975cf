// The rhythm duel's player at the keyboard and the way to the duel, shared by its play-tests.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Sprite.h"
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

constexpr int HALL = 40;   // the frame the hero walks into the music hall's door
constexpr int TALK = 300;  // the frame he speaks to the magus

// The hero placed at (x, y) facing `dir`: the capital's walks taken at once.
inline void placeHero(double x, double y, int dir) {
    Game& g = *Game::inst;
    g.hero->sprite->set_x(x);
    g.hero->sprite->set_y(y);
    if (auto* h = dynamic_cast<ent::z::Hero*>(g.hero.get())) h->setDir(dir);
}

// The way to the duel from the past capital's state (`Step::Capital`): the song follows the sound
// system's clock; the hero goes through the door north-west of the square, then stands before the
// magus, talks, reads the question typed out whole and the answers shown, and says yes; `p` plays
// every frame from then on.
inline void toTheDuel(play::Scenario& s, const std::shared_ptr<NotePresser>& p, int frames) {
    s.atChapter(Step::Capital);
    s.call(1, [] { logic::DDR::followSoundClock(); });
    s.call(HALL, [] { placeHero(4.5, 4.6, 1); });
    s.keyDown(HALL + 2, SDLK_UP).keyUp(HALL + 30, SDLK_UP);
    s.call(TALK, [] { placeHero(8.5, 4.3, 1); });
    for (int i = 0; i < 4; i++) s.keyDown(TALK + 50 * i + 4, SDLK_g).keyUp(TALK + 50 * i + 6, SDLK_g);
    for (int f = TALK + 160; f < frames; f++) s.call(f, [p] { (*p)(); });
}

}  // namespace rhythm_presser
