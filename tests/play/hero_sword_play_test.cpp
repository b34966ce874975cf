// Play-test of the sword in the hero's hand in the present, from chapter Start (the hero awake in
// his house, before Deza hands him grandfather's sword): by the keys, the sword key strikes
// nothing and no sword shows on him; spoken to, Deza gives it, and the sword key then strikes
// with it in his hand.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "play/harness.h"

namespace hero_sword_play_test {

using play::Scenario;

namespace {

// "<animation> <holds the sword> <locked>", "-" without a hero.
std::string heroWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->heroApi || !g->logic) return "-";
    return g->hero->sprite->get_currentAnim().utf8() + " " + (g->logic->hasItem(rt::String("Sword")) ? "sword" : "none") +
           (g->heroApi->isLocked() ? " locked" : " free");
}

// The pixels of the blade (steel grey, however the room's light tints it) within 24 pixels of the hero's blue tunic, found in the
// picture; -1 when the tunic is not in it.
int bladeNearHero(const play::Report::Picture& p) {
    int x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            uint32_t c = p.at(x, y);
            int r = c >> 24, g = (c >> 16) & 255, b = (c >> 8) & 255;
            if (r < 90 && g > 70 && g < 130 && b > 160) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return -1;
    int n = 0;
    for (int y = std::max(0, y0 - 24); y < std::min(p.height, y1 + 24); y++)
        for (int x = std::max(0, x0 - 24); x < std::min(p.width, x1 + 24); x++) {
            uint32_t c = p.at(x, y);
            int r = c >> 24, g = (c >> 16) & 255, b = (c >> 8) & 255;
            if (r > 75 && b >= r && b >= g - 8 && b - r < 30 && r + g + b > 240) n++;
        }
    return n;
}

}  // namespace

TEST(PlayTestHeroSword, NoSwordInHandBeforeDezaHandsItOverThenHeStrikesWithIt) {
    const int frames = 800, strike = 780;
    Scenario s;
    s.frames(frames).screen(480, 270).atChapter(Step::Start).watch("hero", heroWatch);
    // East to Deza (17, 7), beside the bed.
    auto held = std::make_shared<bool>(false);
    for (int f = 10; f < 80; f++)
        s.call(f, [held] {
            Game* g = Game::inst.get();
            play::holdKey(*held, g && g->hero && g->hero->sprite->x < 16.6, SDLK_RIGHT);
        });
    s.screenshot(90, "before");
    // The sword key before the gift.
    s.keyDown(100, SDLK_f).keyUp(101, SDLK_f);
    // Facing her, confirm; then confirm through her lines and the gifts, while they hold him.
    s.keyDown(120, SDLK_g).keyUp(122, SDLK_g);
    auto reading = std::make_shared<bool>(false);
    for (int f = 130; f < strike - 20; f++)
        s.call(f, [reading, f] {
            Game* g = Game::inst.get();
            play::holdKey(*reading, g && g->heroApi && g->heroApi->isLocked() && f % 12 < 2, SDLK_g);
        });
    s.keyDown(strike, SDLK_f).keyUp(strike + 1, SDLK_f).screenshot(strike + 1, "strike");
    auto r = play::play(s);
    auto& h = r.watches["hero"];
    ASSERT_EQ(int(h.size()), frames);
    EXPECT_EQ(h[99].substr(h[99].find(' ')), " none free") << h[99];
    for (int f = 100; f < 110; f++) EXPECT_EQ(h[f].find("attack"), std::string::npos) << "frame " << f << ": " << h[f];
    EXPECT_EQ(h[strike - 1], "stand sword free");
    EXPECT_EQ(h[strike + 1].substr(0, 6), "attack") << h[strike + 1];
    ASSERT_EQ(r.pictures.size(), 2u);
    EXPECT_EQ(bladeNearHero(r.pictures[0]), 0) << "a sword shows on the hero before he has one";
    EXPECT_GT(bladeNearHero(r.pictures[1]), 3) << "no sword shows as he strikes";
}

}  // namespace hero_sword_play_test
