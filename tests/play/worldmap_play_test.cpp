// Play-test of the sample world map in the real program: from the jetty the hero with the boat
// sails onto the lake and lands again, and the village's two-way gate offers the travel and sends
// the hero to the anchor of the half he stands in.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/State.h"
#include "map/Level.h"
#include "play/harness.h"

namespace worldmap_play_test {

using play::Scenario;

namespace {

// A slot on the world map of the present, at its start anchor.
const char* const WORLD = "cy5:Statey12:currentLevely8:WorldMapy11:currentTimei1y11:startAnchory5:starty9:saveIndexzg";

std::string heroWatch() {
    Game* g = Game::inst.get();
    auto* h = g ? dynamic_cast<ent::z::Hero*>(g->hero.get()) : nullptr;
    if (!h || !g->level) return "-";
    char b[160];
    auto a = h->getAction();
    std::snprintf(b, sizeof b, "%s %.1f %.1f %s %s", g->level->id().utf8().c_str(), h->sprite->x, h->sprite->y,
                  h->onBoat ? "boat" : "foot", a ? a->text.utf8().c_str() : "-");
    return b;
}

}  // namespace

TEST(PlayTestWorldMap, TheHeroSailsFromTheJettyAndTakesTheGateByItsHalf) {
    Scenario s;
    s.frames(170)
        .inSlot(0, WORLD)
        .watch("hero", heroWatch)
        .call(3,
              [] {
                  Game& g = *Game::inst;
                  g.state->inventory.push_back(InventoryEntry{rt::String("Boat"), 1});
                  g.hero->sprite->set_x(9.5);
                  g.hero->sprite->set_y(4.8);
              })
        .keyDown(5, SDLK_RIGHT)
        .keyUp(50, SDLK_RIGHT)
        .keyDown(52, SDLK_LEFT)
        .keyUp(100, SDLK_LEFT)
        .call(110,
              [] {
                  // In the northern half of the gate (8, 7, 1 x 2).
                  Game::inst->hero->sprite->set_x(8.5);
                  Game::inst->hero->sprite->set_y(7.6);
              })
        .keyDown(114, SDLK_SPACE)
        .keyUp(118, SDLK_SPACE);
    auto r = play::play(s);
    auto& w = r.watches["hero"];
    ASSERT_EQ(w.size(), 170u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    auto on = [&](int from, int to, const char* what) {
        for (int f = from; f < to; f++)
            if (w[size_t(f)].find(what) != std::string::npos) return f;
        return -1;
    };
    EXPECT_NE(w[4].find("WorldMap 9.5"), std::string::npos) << w[4];
    EXPECT_NE(w[4].find("foot"), std::string::npos) << w[4];
    int boarded = on(5, 50, " boat ");
    EXPECT_GT(boarded, 5) << r.text();  // onto the water east of the jetty
    int landed = on(52, 110, " foot ");
    EXPECT_GT(landed, 52) << r.text();  // back on the jetty
    EXPECT_NE(w[112].find("First village"), std::string::npos) << w[112];
    // The travel ends in the village at its "start" anchor (9, 10), not at "ending" (10, 6).
    EXPECT_NE(w[169].find("FirstVillage 9.5"), std::string::npos) << w[169];
}

}  // namespace worldmap_play_test
