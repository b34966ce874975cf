// Play-test of the way the story leads to the retro minigames: from the antik world map of the
// chapter "Antik", the hero walks by held arrow keys round the glitch to the workshop's gate and
// enters it by the action key, walks up the yard's road to the workshop's door, and inside to the
// console robot, whose first offer he takes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/OldGame.h"
#include "map/Level.h"
#include "play/harness.h"
#include "play/walk_arrow.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace workshop_road_play_test {

using play::Scenario;

namespace {

Game* game() { return Game::inst.get(); }

bool inLevel(const char* id) {
    Game* g = game();
    return g && g->level && g->hero && g->level->id() == rt::String(id);
}

std::string where() {
    Game* g = game();
    if (!g || !g->level || !g->hero || !g->state) return "-";
    char b[96];
    std::snprintf(b, sizeof b, " %d %.2f %.2f", g->state->currentTime.value_or(-1), g->hero->sprite->x, g->hero->sprite->y);
    return g->level->id().utf8() + b + (g->oldGame ? " oldgame" : "");
}

// The player: walks the legs in turn with held arrows, reads every line that holds the hero, and
// takes the first offer of a list (yes).
struct Walker {
    using Dir = play::HeldKeys::Dir;
    // A leg: the level it is walked in, where to, and whether y goes first; a leg without a place
    // walks `dir` until the level changes, or (`act`) faces `dir` and presses the action key until
    // it does, as a place on the world map is entered or a character is talked to.
    struct Leg {
        const char* level;
        double x, y;
        bool yFirst = false;
        Dir dir = Dir::NONE;
        bool act = false;
    };
    std::vector<Leg> legs;
    size_t at = 0;
    int t = 0, listFor = 0;
    play::HeldKeys keys;

    void operator()() {
        t++;
        Game* g = game();
        if (!g || !g->hero || !g->level || !g->ui) return keys.holdDir(Dir::NONE);
        bool list = false;
        for (auto& w : g->ui->windows) list = list || dynamic_cast<ui::SelectMenu*>(w.get());
        if (list || (g->heroApi && g->heroApi->isLocked()) || g->oldGame) {
            keys.holdDir(Dir::NONE);
            // A list's keys count after its cool-down: the first line (yes) is taken then.
            listFor = list ? listFor + 1 : 0;
            if (!g->oldGame && (!list || listFor > 20)) play::holdKey(keys.act, t % 8 < 3, SDLK_g);
            return;
        }
        play::holdKey(keys.act, false, SDLK_g);
        if (at >= legs.size()) return keys.holdDir(Dir::NONE);
        const Leg& l = legs[at];
        if (!inLevel(l.level)) {
            // The leg's level is behind: the door was taken.
            if (l.dir != Dir::NONE || l.act) at++;
            return keys.holdDir(Dir::NONE);
        }
        if (l.act) {
            // A short step towards `dir` (facing it), then the action key.
            keys.holdDir(t % 16 < 3 ? l.dir : Dir::NONE);
            return play::holdKey(keys.act, t % 16 >= 6 && t % 16 < 9, SDLK_g);
        }
        if (l.dir != Dir::NONE) return keys.holdDir(l.dir);
        Dir d = walk_arrow::towards(l.x - g->hero->sprite->x, l.y - g->hero->sprite->y, l.yFirst, 0.25);
        if (d == Dir::NONE) at++;
        keys.holdDir(d);
    }
};

}  // namespace

TEST(PlayTestWorkshopRoad, FromTheAntikMapTheKeysReachTheConsolesGames) {
    using Dir = play::HeldKeys::Dir;
    const int frames = 1500;
    auto walker = std::make_shared<Walker>();
    walker->legs = {
        // The antik map: east along the road short of the glitch, down between it and the trees,
        // east below it, then up to the workshop's gate.
        {"WorldMap", 6.2, 8.9}, {"WorldMap", 6.2, 10.7, true}, {"WorldMap", 13.5, 10.7},
        {"WorldMap", 13.5, 9.6, true}, {"WorldMap", 15.5, 9.6}, {"WorldMap", 15.5, 8.6, true},
        {"WorldMap", 0, 0, false, Dir::NONE, true},
        // The yard: up the road, west to the workshop's door.
        {"MagiMachines", 8.5, 2.6, true}, {"MagiMachines", 6.5, 2.6}, {"MagiMachines", 0, 0, false, Dir::UP},
        // Inside: up past the greeting, east below the console, a step against it and the talk.
        {"MagiMachinesInterior", 5.5, 5.6, true}, {"MagiMachinesInterior", 10.5, 5.6},
        {"MagiMachinesInterior", 0, 0, false, Dir::UP, true},
    };
    Scenario s;
    s.frames(frames).screen(480, 270).atChapter(Step::Antik).watch("where", where);
    for (int f = 5; f < frames; f++)
        s.call(f, [walker] {
            (*walker)();
            // Once the console's game runs, the player quits.
            static int playing = 0;
            playing = game() && game()->oldGame ? playing + 1 : 0;
            if (playing == 10) {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
        });
    auto r = play::run(s);
    auto& w = r.watches["where"];
    ASSERT_FALSE(w.empty()) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    EXPECT_NE(r.status, -1) << r.crash;
    auto first = [&w](const std::string& what) {
        for (size_t f = 0; f < w.size(); f++)
            if (w[f].rfind(what, 0) == 0 || (what == "oldgame" && w[f].find(what) != std::string::npos)) return int(f);
        return -1;
    };
    int map = first("WorldMap 3"), yard = first("MagiMachines 3"), inside = first("MagiMachinesInterior 3"), games = first("oldgame");
    std::string trace;
    for (size_t f = 0; f < w.size(); f += 50) trace += std::to_string(f) + ": " + w[f] + "\n";
    EXPECT_GE(map, 0) << trace;
    EXPECT_GT(yard, map) << trace;
    EXPECT_GT(inside, yard) << trace;
    EXPECT_GT(games, inside) << trace;
    std::printf("map at frame %d, yard %d, inside %d, the console's game %d\n", map, yard, inside, games);
}

}  // namespace workshop_road_play_test
