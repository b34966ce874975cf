// Play-test of the top-down hero in the real program in the sample yard "HeroYard": it walks down
// the path to a purse of gold, takes it with the action button (the gold rises once), and pressing
// again announces that it is empty.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/WindowStandIn.h"
#include "play/harness.h"
#include "ui/UI.h"

namespace zhero_play_test {

using play::Scenario;

namespace {

// The announcement on screen, or "-".
std::string shown() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return "-";
    for (auto& w : g->ui->windows)
        if (auto* s = dynamic_cast<logic::WindowStandIn*>(w.get())) return s->text.utf8();
    return "-";
}

std::string heroFacts() {
    Game* g = Game::inst.get();
    auto* h = g ? dynamic_cast<ent::z::Hero*>(g->hero.get()) : nullptr;
    if (!h) return "none";
    char b[96];
    std::snprintf(b, sizeof b, "%.2f,%.2f dir %d %s", h->sprite->x, h->sprite->y, h->sprite->dir,
                  h->sprite->get_currentAnim().utf8().c_str());
    return b;
}

}  // namespace

TEST(PlayTestZHero, WalksToAPurseTakesTheGoldOnceThenFindsItEmpty) {
    auto r = play::play(Scenario()
                            .frames(150)
                            .inSlot(0, "cy5:Statey12:currentLevely8:HeroYardy11:currentTimei3y11:startAnchory5:start"
                                       "y9:saveIndexzg")
                            .call(2,
                                  [] {
                                      // The hero holds a sword and bombs.
                                      State& s = *Game::inst->state;
                                      s.equip = {rt::String("Sword")};
                                      s.inventory.push_back({rt::String("Bombs"), 5});
                                  })
                            .keyDown(20, SDLK_DOWN)
                            .keyUp(58, SDLK_DOWN)
                            .keyDown(60, SDLK_SPACE)
                            .keyUp(62, SDLK_SPACE)
                            .keyDown(85, SDLK_SPACE)
                            .keyUp(87, SDLK_SPACE)
                            .keyDown(110, SDLK_SPACE)
                            .keyUp(112, SDLK_SPACE)
                            .watch("gold", [] { return std::to_string(Game::inst ? Game::inst->gold() : -1); })
                            .watch("shown", shown)
                            .watch("hero", heroFacts));
    auto& gold = r.watches["gold"];
    auto& text = r.watches["shown"];
    auto& hero = r.watches["hero"];
    ASSERT_EQ(gold.size(), 150u) << r.text();
    EXPECT_EQ(hero[19], "6.50,2.90 dir 9 stand") << r.text();
    // Walked down the path about two tiles at the era's 0.052 a frame, facing down.
    EXPECT_EQ(hero[40].substr(10), "dir 9 move");
    EXPECT_EQ(hero[59].substr(0, 9), "6.50,4.88") << hero[59];
    EXPECT_EQ(gold[59], "0");
    EXPECT_EQ(gold[70], "50");
    EXPECT_EQ(text[70], "You found 50 gold!");
    EXPECT_EQ(text[100], "-");  // closed by the second press
    EXPECT_EQ(text[120], "It's empty.");
    EXPECT_EQ(gold[149], "50");
    ASSERT_TRUE(r.facts.gold);
    EXPECT_EQ(*r.facts.gold, 50);
    ASSERT_TRUE(r.facts.life);
    EXPECT_GT(*r.facts.life, 0);
    EXPECT_EQ(r.facts.level.value_or(""), "HeroYard");
}

}  // namespace zhero_play_test
