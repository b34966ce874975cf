// Play-test of the HUD's panels and the hero in the first village, from chapter Village at the
// player's 1280 x 720: the view stops at the level's edges, so the panels in the screen's top left
// corner lie over the level's top left corner. Held up and left from the south road, the hero
// walks as far into that corner as he can, and his figure on the screen stays clear of every
// panel; then he walks to his house's door, which is clear of them too.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h2d/Scene.h"
#include "h2d/col/Bounds.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "play/harness.h"
#include "play/hud_panels.h"
#include "ui/UI.h"

namespace hud_clear_play_test {

using play::Scenario;

namespace {

// "<level> <x> <y> | <the panels the hero's figure meets>": empty after the bar when none.
std::string overlap() {
    Game* g = Game::inst.get();
    std::string met = hud_panels::heroMeets();
    if (met == "-" || !g->level) return "-";
    char b[96];
    std::snprintf(b, sizeof b, "%s %.2f %.2f |", g->level->id().utf8().c_str(), g->hero->sprite->x, g->hero->sprite->y);
    return b + met;
}

}  // namespace

TEST(PlayTestHudClear, TheHeroInTheFirstVillagesTopLeftCornerStaysClearOfThePanels) {
    const int corner = 330, frames = 600;
    Scenario s;
    s.frames(frames).screen(1280, 720).atChapter(Step::Village).watch("hud", overlap);
    s.keyDown(10, SDLK_UP).keyDown(10, SDLK_LEFT).screenshot(corner - 2, "corner").keyUp(corner, SDLK_UP).keyUp(corner, SDLK_LEFT);
    // East along the garden wall to the house's door (6, 1), and up to it.
    s.keyDown(corner + 5, SDLK_RIGHT);
    auto held = std::make_shared<bool>(true);
    for (int f = corner + 6; f < frames - 60; f++)
        s.call(f, [held] {
            Game* g = Game::inst.get();
            bool east = g && g->hero && g->hero->sprite->x < 6.5;
            if (*held && !east) play::pushKey(false, SDLK_RIGHT), play::pushKey(true, SDLK_UP), *held = false;
        });
    s.screenshot(frames - 62, "door");
    auto r = play::play(s);
    auto& w = r.watches["hud"];
    ASSERT_EQ(w.size(), size_t(frames)) << r.text();
    // He went into the corner as far as the walls let him: he stopped moving there.
    EXPECT_EQ(w[size_t(corner - 40)], w[size_t(corner - 1)]) << "still walking into the corner";
    EXPECT_EQ(w[size_t(corner - 1)].rfind("FirstVillage ", 0), 0u) << w[size_t(corner - 1)];
    for (int f = 10; f < frames; f++) {
        const std::string& x = w[size_t(f)];
        if (x.rfind("FirstVillage ", 0) != 0) continue;
        ASSERT_EQ(x.back(), '|') << "frame " << f << ": the hero's figure lies under a panel: " << x;
    }
    // And the door took him home.
    EXPECT_EQ(w.back().rfind("FirstVillageInterior ", 0), 0u) << w.back();
}

}  // namespace hud_clear_play_test
