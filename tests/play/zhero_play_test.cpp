// Play-test of the top-down hero in the real program in the sample yard "HeroYard": it walks down
// the path to a purse of gold, takes it with the action button (the gold rises once), and pressing
// again announces that it is empty.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/State.h"
#include "play/harness.h"
#include "ui/Banners.h"
#include "ui/UI.h"

namespace zhero_play_test {

using play::Scenario;

namespace {

// The announcement on screen, or "-".
std::string shown() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return "-";
    for (auto& w : g->ui->windows)
        if (auto* s = dynamic_cast<ui::Announce*>(w.get())) return s->text.utf8();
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
                            .screen(480, 270)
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

// The hero turned to each of its four facings by a tap of the arrows: the frames drawn differ (the
// sample sheets draw an arrow per direction), as the pictures show (QV_PICTURES).
TEST(PlayTestZHero, FourFacings) {
    const char* slot = "cy5:Statey12:currentLevely8:HeroYardy11:currentTimei3y11:startAnchory5:starty9:saveIndexzg";
    auto r = play::play(Scenario()
                            .screen(480, 270)
                            .frames(50)
                            .inSlot(0, slot)
                            .keyDown(10, SDLK_LEFT)
                            .keyUp(11, SDLK_LEFT)
                            .keyDown(20, SDLK_UP)
                            .keyUp(21, SDLK_UP)
                            .keyDown(30, SDLK_RIGHT)
                            .keyUp(31, SDLK_RIGHT)
                            .keyDown(40, SDLK_DOWN)
                            .keyUp(41, SDLK_DOWN)
                            .screenshot(16, "left")
                            .screenshot(26, "up")
                            .screenshot(36, "right")
                            .screenshot(46, "down")
                            .watch("hero", heroFacts));
    auto& hero = r.watches["hero"];
    ASSERT_EQ(hero.size(), 50u) << r.text();
    for (auto [f, d] : {std::pair{16, "dir 4 stand"}, {26, "dir 1 stand"}, {36, "dir 6 stand"}, {46, "dir 9 stand"}})
        EXPECT_NE(hero[size_t(f)].find(d), std::string::npos) << hero[size_t(f)];
    ASSERT_EQ(r.pictures.size(), 4u);
    // The camera stops at the yard's top-left corner: the hero stands at about 43 % across and 28 %
    // down the screen. The block around it differs between facings.
    auto block = [](const play::Report::Picture& p) {
        std::vector<uint32_t> v;
        int cx = p.width * 43 / 100, cy = p.height * 28 / 100, r = p.height / 14;
        for (int y = cy - r; y < cy + r; y++)
            for (int x = cx - r; x < cx + r; x++) v.push_back(p.at(x, y));
        return v;
    };
    for (size_t i = 0; i < 4; i++)
        for (size_t j = i + 1; j < 4; j++)
            EXPECT_NE(block(r.pictures[i]), block(r.pictures[j])) << r.pictures[i].label << " " << r.pictures[j].label;
}

}  // namespace zhero_play_test
