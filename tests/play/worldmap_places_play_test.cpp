// Play-test of a place entered from the present's world map, from chapter Keys (the hero on the
// map, on the capital's road): walked by the keys along the roads to the first village's gate (a
// door on the map), the action label at the bottom of the screen names the place while the hero
// stands on the door, and one confirm enters it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h2d/HtmlText.h"
#include "map/Level.h"
#include "play/harness.h"
#include "play/walk_arrow.h"
#include "ui/UI.h"

namespace worldmap_places_play_test {

using play::Scenario;
using Dir = play::HeldKeys::Dir;

namespace {

// "<level> <x> <y> | <action label>", "-" without a level.
std::string placeWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->hero || !g->ui) return "-";
    char b[64];
    std::snprintf(b, sizeof b, " %.1f %.1f | ", g->hero->sprite->x, g->hero->sprite->y);
    auto& t = g->ui->actionTip;
    return g->level->id().utf8() + b + (t && t->parent && t->visible ? t->text.utf8() : std::string());
}

// West along the capital's road, north up the long road, east onto the village's gate; there, one
// confirm.
struct Walker {
    play::HeldKeys keys;
    size_t at = 0;
    int onDoor = 0;
    bool confirmed = false;
    void operator()() {
        static const double places[][2] = {{5.5, 40.7}, {5.5, 8.0}, {8.5, 8.0}};
        Game* g = Game::inst.get();
        if (!g || !g->hero || !g->heroApi || !g->level || g->level->id() != rt::String("WorldMap")) return keys.holdDir(Dir::NONE);
        if (g->heroApi->isLocked()) {
            keys.holdDir(Dir::NONE);
            return play::holdKey(keys.act, !confirmed && onDoor % 10 < 2 && onDoor++ >= 0, SDLK_g);
        }
        if (at < std::size(places)) {
            Dir d = walk_arrow::towards(places[at][0] - g->hero->sprite->x, places[at][1] - g->hero->sprite->y, false, 0.15);
            if (d == Dir::NONE) at++;
            return keys.holdDir(d);
        }
        keys.holdDir(Dir::NONE);
        // On the door a moment, then a single confirm.
        if (++onDoor == 20) play::pushKey(true, SDLK_g);
        if (onDoor == 22) play::pushKey(false, SDLK_g), confirmed = true;
    }
};

}  // namespace

TEST(PlayTestWorldMapPlaces, TheVillagesGateNamesItsPlaceAndOneConfirmEntersIt) {
    // The walk takes about 1,400 frames (the map's hero walks slowly); the run ends a few frames
    // after the village shows.
    const int frames = 1800;
    auto walker = std::make_shared<Walker>();
    Scenario s;
    s.frames(frames).screen(480, 270).atChapter(Step::Keys).watch("place", placeWatch);
    auto quit = std::make_shared<int>(0);
    auto sent = std::make_shared<bool>(false);
    for (int f = 5; f < frames; f++)
        s.call(f, [walker, quit, sent] {
            Game* g = Game::inst.get();
            if (g && g->level && g->level->id() == rt::String("FirstVillage") && ++*quit > 5) return play::pushQuitOnce(*sent);
            (*walker)();
        });
    s.watch("walk", [walker] { return std::to_string(walker->at) + " " + std::to_string(walker->onDoor); });
    auto r = play::play(s);
    auto& w = r.watches["place"];
    auto& k = r.watches["walk"];
    int onDoor = -1, entered = -1;
    for (size_t f = 0; f < w.size(); f++) {
        if (onDoor < 0 && k[f].rfind("3 ", 0) == 0 && w[f].find("| First village") != std::string::npos) onDoor = int(f);
        if (entered < 0 && w[f].rfind("FirstVillage ", 0) == 0) entered = int(f);
    }
    std::string trace;
    for (size_t f = 0; f < w.size(); f += 60) trace += std::to_string(f) + ": " + w[f] + " [" + k[f] + "]\n";
    EXPECT_GE(onDoor, 0) << "no label named the village on its gate:\n" << trace;
    EXPECT_GT(entered, onDoor) << "one confirm on the gate did not enter the village:\n" << trace;
}

}  // namespace worldmap_places_play_test
