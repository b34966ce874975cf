// Play-tests of blows beside a door out of the level made by the level's script: an Event trigger
// whose handler changes the level (the north cavern's passage, open once its golem has fallen).
// A creature's bite knocks the idle hero towards it, and no knock-back carries him through.
#include <gtest/gtest.h>

#include <string>

#include "ent/HeroApi.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"

namespace knock_back_play_test {

using play::Scenario;

namespace {

// The cavern, its golem fallen: the passage north ("exit", the row y = 1 from x = 9 to 10) leads
// to the vikings' village.
const char* const kSlot =
    "cy5:Statey12:currentLevely11:NorthCaverny11:currentTimezy9:saveIndexzy5:heroXd10y5:heroYd2.3"
    "y9:levelDataby11:NorthCavernoy5:flagsby8:bossDonethghg";

std::string where() {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->hero) return "-";
    return g->level->id().utf8() + " " + std::to_string(g->heroApi ? g->heroApi->get_life() : -1) + " " +
           std::to_string(g->hero->sprite->y);
}

}  // namespace

// The hero stands idle just south of the cavern's open passage, a rat against him on his south
// side: its bite knocks him north, towards the passage, and stops short of it. He is hurt and,
// 5 s on, is still in the cavern.
TEST(PlayTestKnockBack, NoBlowCarriesTheHeroThroughAScriptedExit) {
    constexpr int FRAMES = 300;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).inSlot(0, kSlot).watch("where", where);
    s.call(5, [] {
        play::placeHero(10, 2.3, 9);
        auto rat = ent::z::Mob::create(rt::String("ZRat"), 10, 2.7);
        if (!rat) rt::throwError("no rat");
    });
    auto r = play::play(s);
    auto& w = r.watches["where"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    EXPECT_EQ(w[4].substr(0, 12), "NorthCavern ") << r.text();
    int hurts = 0;
    for (size_t f = 5; f < w.size(); f++) {
        ASSERT_EQ(w[f].substr(0, 12), "NorthCavern ") << "carried out at frame " << f << "\n" << r.text();
        int before = std::stoi(w[f - 1].substr(12)), now = std::stoi(w[f].substr(12));
        if (now < before) hurts++;
    }
    EXPECT_GE(hurts, 1) << "never bitten: nothing was knocked back\n" << r.text();
}

}  // namespace knock_back_play_test
