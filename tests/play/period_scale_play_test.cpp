// Play-test of the figures' sizes in the past and the antik period, whose sheets stand every
// figure in cells of one tile: in the past forest (Deza by the road, a rat in the grass) and the
// antik workshop's yard (the apprentice, a rat), the hero walks a few steps by the arrow key and
// stands; each figure's drawn height on screen is the opaque rows of its frame in its sheet, times
// its drawing scale and the world's zoom. The hero stands as tall as the people of his period, and
// a rat reaches a little over half his height, as the present's reaches beside its hero.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "ent/FighterBase.h"
#include "ent/Npc.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h2d/Anim.h"
#include "h2d/Tile.h"
#include "map/fx/Scene.h"
#include "play/harness.h"
#include "play/sample_picture.h"

namespace period_scale_play_test {

using play::Scenario;

namespace {

// A figure's frame in its sheet, its drawing scale and the world's zoom: "x y w h scale zoom".
std::string frameOf(ent::Entity* e) {
    Game* g = Game::inst.get();
    if (!e || !e->sprite || !e->sprite->anim || !g->sfx) return "-";
    h2d::Tile* t = e->sprite->anim->getFrame();
    if (!t) return "-";
    char b[96];
    std::snprintf(b, sizeof b, "%d %d %d %d %.3f %d", t->x, t->y, t->width, t->height, e->sprite->get_scaleY(), int(g->sfx->get_zoom()));
    return b;
}

// The hero's, the named character's and the first rat's frames, "|"-separated.
std::string frames(const char* person) {
    Game* g = Game::inst.get();
    if (!g || !g->hero) return "-";
    ent::Entity *npc = nullptr, *rat = nullptr;
    for (auto& e : g->entities) {
        if (auto* n = dynamic_cast<ent::Npc*>(e.get()); n && !npc && n->npcKind == rt::String(person)) npc = n;
        if (auto* m = dynamic_cast<ent::z::Mob*>(e.get()); m && !rat && m->kindKey() == rt::String("ZRat")) rat = m;
    }
    return frameOf(g->hero.get()) + "|" + frameOf(npc) + "|" + frameOf(rat);
}

// A figure's drawn height in screen pixels: the opaque rows of the frame, scaled and zoomed.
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

TEST(PlayTestPeriodScale, TheHeroStandsAsTallAsHisPeriodsPeopleAndARatHalfHisHeight) {
    struct Case {
        const char* level;
        const char* hero;
        const char* person;
        const char* personSheet;
    };
    const Case cases[] = {{"Forest:0", "past/chars/hero.png", "Deza", "past/chars/deza.png"},
                          {"MagiMachines:3", "past/chars/hero antiquite.png", "Apprentice", "past/chars/apprentice.png"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.level);
        const int frames = 70;
        Scenario s;
        const char* person = c.person;
        auto r = play::play(s.halfScreen()
                                .frames(frames)
                                .option("--level")
                                .option(c.level)
                                .keyDown(30, SDLK_RIGHT)
                                .keyUp(42, SDLK_RIGHT)
                                .watch("frames", [person] { return period_scale_play_test::frames(person); })
                                .screenshot(frames - 1, c.level));
        auto& w = r.watches["frames"];
        ASSERT_EQ(int(w.size()), frames) << r.text();
        std::stringstream in(w.back());
        std::string hero, npc, rat;
        std::getline(in, hero, '|');
        std::getline(in, npc, '|');
        std::getline(in, rat, '|');
        double h = drawnHeight(c.hero, hero), p = drawnHeight(c.personSheet, npc), m = drawnHeight("past/monsters/rat.png", rat);
        std::printf("%s: drawn heights: hero %.0f, %s %.0f, rat %.0f screen pixels\n", c.level, h, c.person, p, m);
        ASSERT_GT(h, 0) << w.back();
        ASSERT_GT(p, 0) << w.back();
        ASSERT_GT(m, 0) << w.back();
        EXPECT_NEAR(h / p, 1.0, 0.15) << "the hero's height on screen against " << c.person << "'s";
        EXPECT_GT(m / h, 0.4) << "the rat against the hero";
        EXPECT_LT(m / h, 0.7) << "the rat against the hero";
    }
}

}  // namespace period_scale_play_test
