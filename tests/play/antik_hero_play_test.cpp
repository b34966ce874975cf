// Play-test of how tall the antik period's hero stands on screen (in its yard, "HeroYard") beside
// the first village's: each walks a few steps down by the arrow key and stands, on half the
// desktop's size; the opaque rows
// of his standing frame in his sheet, times his drawing scale and the world's zoom, are his drawn
// height in screen pixels. The antik sheet's cells are one tile high where the village's are two:
// drawn unscaled he stood at two thirds of the village hero's height, a child beside him.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h2d/Anim.h"
#include "h2d/Tile.h"
#include "map/fx/Scene.h"
#include "play/harness.h"
#include "play/sample_picture.h"

namespace antik_hero_play_test {

using play::Scenario;

namespace {

// The hero's frame in his sheet, his drawing scale and the world's zoom: "x y w h scale zoom".
std::string heroFrame() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->hero->sprite || !g->hero->sprite->anim || !g->sfx) return "-";
    h2d::Tile* t = g->hero->sprite->anim->getFrame();
    if (!t) return "-";
    char b[96];
    std::snprintf(b, sizeof b, "%d %d %d %d %.3f %d %s", t->x, t->y, t->width, t->height, g->hero->sprite->get_scaleY(),
                  int(g->sfx->get_zoom()), g->hero->sprite->get_currentAnim().utf8().c_str());
    return b;
}

// His drawn height in screen pixels: the opaque rows of the frame, scaled and zoomed.
double drawnHeight(const std::string& sheet, const std::string& frame) {
    int x = 0, y = 0, w = 0, h = 0, zoom = 0;
    double scale = 0;
    if (std::sscanf(frame.c_str(), "%d %d %d %d %lf %d", &x, &y, &w, &h, &scale, &zoom) != 6) return -1;
    play::SamplePng png(sheet);
    if (!png.px) return -2;
    int top = -1, bottom = -1;
    for (int r = y; r < y + h && r < png.h; r++)
        for (int c = x; c < x + w && c < png.w; c++)
            if ((png.at(c, r) & 0xFF) > 0x40) {
                if (top < 0) top = r;
                bottom = r;
            }
    return top < 0 ? 0 : (bottom - top + 1) * scale * zoom;
}

}  // namespace

TEST(PlayTestAntikHero, HeStandsAsTallOnScreenAsTheVillagesHero) {
    struct Case {
        const char* sheet;
        const char* label;
    };
    const Case cases[] = {{"present/chars/hero.png", "village"}, {"past/chars/hero antiquite.png", "antik"}};
    double heights[2] = {};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(cases[i].label);
        const int frames = 70;
        Scenario s;
        // The first village's chapter; the antik period's yard.
        if (i == 0) s.atChapter(Step::Village);
        else s.inSlot(0, "cy5:Statey12:currentLevely8:HeroYardy11:currentTimei3y11:startAnchory5:starty9:saveIndexzg");
        auto r = play::play(s.halfScreen()
                                .frames(frames)
                                .keyDown(30, SDLK_DOWN)
                                .keyUp(42, SDLK_DOWN)
                                .watch("frame", heroFrame)
                                .screenshot(frames - 1, cases[i].label));
        auto& w = r.watches["frame"];
        ASSERT_EQ(int(w.size()), frames) << r.text();
        EXPECT_NE(w[36].find("move"), std::string::npos) << "walking: " << w[36];
        EXPECT_NE(w.back().find("stand"), std::string::npos) << "standing: " << w.back();
        heights[i] = drawnHeight(cases[i].sheet, w.back());
        ASSERT_GT(heights[i], 0) << w.back();
    }
    std::printf("drawn heights: village %.0f, antik %.0f screen pixels\n", heights[0], heights[1]);
    EXPECT_NEAR(heights[1] / heights[0], 1.0, 0.15) << "the antik hero's height on screen against the village hero's";
}

}  // namespace antik_hero_play_test
