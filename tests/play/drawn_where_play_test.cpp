// Play-tests of figures drawn where they should not be, each walked to by the keys: the hero
// behind the tree tops of the first village's south woods and against its west edge, the chicken
// of the hero's house herded to its walls, the green-robed musician below the magus's stage, and
// the hero against the west rock of the futur's climb.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/Npc.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h2d/Anim.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/scene/Scene.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "play/walk_arrow.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

namespace drawn_where_play_test {

using play::Scenario;
using Dir = play::HeldKeys::Dir;

namespace {

Game* game() { return Game::inst.get(); }

play::HeldKeys held;

// Holds the arrow towards (x, y) (along y first with `yFirst`); true once there.
bool walkTo(double x, double y, bool yFirst = false) {
    Game* g = game();
    if (!g || !g->hero) return false;
    Dir d = walk_arrow::towards(x - g->hero->sprite->x, y - g->hero->sprite->y, yFirst, 0.15);
    held.holdDir(d);
    return d == Dir::NONE;
}

// The hero's drawn frame on the screen, in device pixels: "x0 y0 x1 y1" ("-" without one).
std::string heroBox() {
    Game* g = game();
    if (!g || !g->hero || !g->hero->sprite->anim || !g->sfx) return "-";
    auto b = g->hero->sprite->anim->getBounds();
    double z = g->sfx->get_zoom();
    char s[96];
    std::snprintf(s, sizeof s, "%.0f %.0f %.0f %.0f", b->xMin * z, b->yMin * z, b->xMax * z, b->yMax * z);
    return s;
}

// The share of the hero's tunic blue in his frame's rectangle of a picture.
double tunicIn(const play::Report::Picture& p, const std::string& box) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(box.c_str(), "%d %d %d %d", &x0, &y0, &x1, &y1) != 4) return -1;
    x0 = std::clamp(x0, 0, p.width), x1 = std::clamp(x1, 0, p.width), y0 = std::clamp(y0, 0, p.height), y1 = std::clamp(y1, 0, p.height);
    return p.share(x0, y0, x1, y1, [](int r, int g, int b) { return b > r + 60 && b > g + 30; });
}

const play::Report::Picture* picture(const play::Report& r, const std::string& label) {
    for (auto& p : r.pictures)
        if (p.label == label) return &p;
    return nullptr;
}

}  // namespace

// The first village, on the player's 1280 x 720: west along the south road as far as he can go,
// then down into the woods south of the square, under a tree top, until its trunk stops him. At
// the west edge his frame stays on the screen; behind the tree top its crown hides him, as much as
// he shows in the open.
TEST(PlayTestDrawnWhere, TheVillagesWestEdgeAndTreeTopsHideNothingAndCutNothing) {
    constexpr int WEST = 200, OPEN = 260, BEHIND = 520, FRAMES = 530;
    Scenario s;
    s.screen(1280, 720).frames(FRAMES).atChapter(Step::Village).watch("box", heroBox);
    s.watch("hero", [] {
        Game* g = game();
        if (!g || !g->hero) return std::string("-");
        char b[48];
        std::snprintf(b, sizeof b, "%.2f %.2f", g->hero->sprite->x, g->hero->sprite->y);
        return std::string(b);
    });
    for (int f = 10; f < FRAMES; f++)
        s.call(f, [f] {
            if (f < WEST) held.holdDir(Dir::LEFT);
            else if (f < OPEN) walkTo(5.0, 10.6, true);
            else held.holdDir(Dir::DOWN);
        });
    // In the open, walking down towards the woods; then behind the tree top.
    s.screenshot(WEST - 1, "west").screenshot(OPEN + 6, "open").screenshot(BEHIND, "behind");
    auto r = play::play(s);
    auto& box = r.watches["box"];
    auto& hero = r.watches["hero"];
    ASSERT_EQ(box.size(), size_t(FRAMES)) << r.text();
    // Against the west edge: stopped, and his frame on the screen.
    int x0 = -1;
    std::sscanf(box[WEST - 1].c_str(), "%d", &x0);
    EXPECT_EQ(hero[WEST - 20], hero[WEST - 1]) << "still walking west";
    EXPECT_GE(x0, 0) << "his frame at the west edge: " << box[WEST - 1] << " at " << hero[WEST - 1];
    // Behind the tree top: stopped by the trunk, and hidden by the crown.
    EXPECT_EQ(hero[BEHIND - 20], hero[BEHIND]) << "still walking into the woods";
    double y = 0;
    std::sscanf(hero[BEHIND].c_str(), "%*f %lf", &y);
    EXPECT_GT(y, 13.5) << "not under the tree top: " << hero[BEHIND];
    auto* open = picture(r, "open");
    auto* behind = picture(r, "behind");
    ASSERT_TRUE(open && behind);
    double seen = tunicIn(*open, box[OPEN + 6]), hidden = tunicIn(*behind, box[BEHIND]);
    std::printf("tunic: %.3f of his frame in the open, %.3f behind the tree top\n", seen, hidden);
    ASSERT_GT(seen, 0.03);
    EXPECT_LT(hidden, seen * 0.2) << "drawn over the tree top";
}

namespace {

ent::Entity* houseChicken() {
    Game* g = game();
    if (g)
        for (auto& e : g->entities)
            if (auto* m = dynamic_cast<ent::z::Mob*>(e.get()); m && m->kindKey() == rt::String("ZChicken")) return m;
    return nullptr;
}

// The share of the house chicken's drawn pixels (its frame's opaque ones) that lie over the
// level's solid cells; "-" without a chicken.
std::string chickenOverWalls() {
    Game* g = game();
    ent::Entity* c = houseChicken();
    if (!g || !g->level || !c || !c->sprite->anim || !c->sprite->anim->getFrame()) return "-";
    static play::SamplePng sheet("present/monsters/chicken.png");
    if (!sheet.px) return "no sheet";
    h2d::Tile* t = c->sprite->anim->getFrame();
    int on = 0, over = 0;
    for (int j = 0; j < t->height; j++)
        for (int i = 0; i < t->width; i++) {
            if ((sheet.at(t->x + i, t->y + j) & 0xFF) < 0x40) continue;
            double wx = c->sprite->x + (t->dx + i + 0.5) / 16, wy = c->sprite->y + (t->dy + j + 0.5) / 16;
            on++;
            if (g->level->getCollide(int(wx), int(wy)) == rt::String("Full")) over++;
        }
    char b[64];
    std::snprintf(b, sizeof b, "%.2f %.2f %.2f", c->sprite->x, c->sprite->y, on ? double(over) / on : 0.0);
    return b;
}

}  // namespace

// The hero's house, where the chicken pecks: the hero herds it by the arrow keys, coming at it from
// below and from the side, so that it flees up to the north wall and along the walls. A wall shows
// at most the chicken's head in front of it: the chicken stands at its foot, never on its stones.
TEST(PlayTestDrawnWhere, TheHouseChickenStandsAtTheWallsFootAndNeverOnItsStones) {
    constexpr int FRAMES = 700;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Start).watch("chicken", chickenOverWalls);
    static bool beside = false;
    for (int f = 10; f < FRAMES; f++)
        s.call(f, [f] {
            Game* g = game();
            if (!g || !g->hero || !g->heroApi) return;
            // A line that holds him (Deza's call by the door) is read.
            play::holdKey(held.act, g->heroApi->isLocked() && f % 8 < 3, SDLK_g);
            ent::Entity* c = houseChicken();
            if (!c) return;
            // Down and east of it first (by Deza at the table), then under it and up at it.
            if (!beside) beside = walkTo(17.5, 9.4, true);
            else if (walkTo(c->sprite->x, std::min(c->sprite->y + 0.8, 11.4))) held.holdDir(Dir::UP);
        });
    auto r = play::play(s);
    auto& w = r.watches["chicken"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    double most = 0, y = 99;
    for (auto& v : w) {
        double cx = 0, cy = 0, share = 0;
        if (std::sscanf(v.c_str(), "%lf %lf %lf", &cx, &cy, &share) != 3) continue;
        most = std::max(most, share);
        y = std::min(y, cy);
    }
    std::printf("the chicken went up to y %.2f; at most %.0f%% of it over a wall\n", y, most * 100);
    EXPECT_LT(y, 5.6) << "not herded to the north wall";
    EXPECT_LT(most, 0.4);
}

namespace {

// "<level> <x> <y>" of the hero, with the share of his collision box the named character's
// covers, and " line <speaker>" while a line is open.
std::string heroBy(const char* kind) {
    Game* g = game();
    if (!g || !g->hero || !g->level) return "-";
    char b[96];
    std::snprintf(b, sizeof b, "%s %.2f %.2f", g->level->id().utf8().c_str(), g->hero->sprite->x, g->hero->sprite->y);
    std::string out = b;
    for (auto& e : g->entities)
        if (auto* n = dynamic_cast<ent::Npc*>(e.get()); n && n->npcKind == rt::String(kind)) {
            auto &h = *g->hero->collideBounds, &c = *n->collideBounds;
            double hx = g->hero->sprite->x, hy = g->hero->sprite->y, cx = n->sprite->x, cy = n->sprite->y;
            double w = std::min(h.xMax + hx, c.xMax + cx) - std::max(h.xMin + hx, c.xMin + cx);
            double d = std::min(h.yMax + hy, c.yMax + cy) - std::max(h.yMin + hy, c.yMin + cy);
            double share = w > 0 && d > 0 ? w * d / ((h.xMax - h.xMin) * (h.yMax - h.yMin)) : 0;
            std::snprintf(b, sizeof b, " in %.2f", share);
            out += b;
        }
    if (g->ui)
        for (auto& w : g->ui->windows)
            if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) out += " line " + (d->speaker.kind.isNull() ? std::string("?") : d->speaker.kind.utf8());
    return out;
}

}  // namespace

// Below the magus's stage in the capital's music hall, the green-robed musician keeps her lane:
// walked into from the west, from the east and from below by the arrow keys, she stops the hero
// (his box never enters hers); faced from below, the action key opens her line.
TEST(PlayTestDrawnWhere, TheMusicianBelowTheStageStopsTheHeroAndSpeaks) {
    constexpr int FRAMES = 760, TALK = 690;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Capital).watch("hero", [] { return heroBy("Rariza"); });
    // Into the hall by its door in the square.
    s.call(10, [] { Game::inst->logic->setLevel(rt::String("MagusHall"), rt::String("door")); });
    for (int f = 150; f < TALK; f++)
        s.call(f, [f] {
            // From the west along her row, from the east, then from below (at her side: he slides
            // past her, as round any corner); then before her, facing her.
            if (f < 300) walkTo(f < 200 ? 7.0 : 11.0, 9.9, true);
            else if (f < 450) walkTo(f < 350 ? 12.0 : 8.0, 9.9);
            else if (f < 520) walkTo(9.3, 11.5);
            else if (f < 600) held.holdDir(Dir::UP);
            else if (f < TALK - 4) walkTo(9.5, 10.65, true);
            else held.holdDir(Dir::UP);
        });
    s.call(TALK, [] { held.holdDir(Dir::NONE); });
    s.keyDown(TALK + 4, SDLK_g).keyUp(TALK + 7, SDLK_g).screenshot(FRAMES - 1, "line");
    auto r = play::play(s);
    auto& w = r.watches["hero"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    double most = 0;
    for (size_t f = 150; f < size_t(TALK); f++) {
        double share = 0;
        if (auto p = w[f].find(" in "); p != std::string::npos) share = std::stod(w[f].substr(p + 4));
        most = std::max(most, share);
    }
    EXPECT_EQ(most, 0) << "the hero walked into her";
    EXPECT_NE(w.back().find("line Rariza"), std::string::npos) << w.back();
}

namespace {

// Where the climb's hero stands on the screen: "<x in tiles> <screen x of his position> <screen x
// one tile east of it>", in the HUD's pixels, and the HUD's width.
std::string climbHero() {
    Game* g = game();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!scene || !scene->camera || !g->hero || !g->level || !g->ui || !g->ui->s2d) return "-";
    const h3d::Matrix& m = *scene->camera->m;
    double w = g->ui->s2d->width;
    auto screenX = [&](double x, double y, double z) {
        double px = x * m._11 + y * m._21 + z * m._31 + m._41, pw = x * m._14 + y * m._24 + z * m._34 + m._44;
        return (px / pw + 1) * 0.5 * w;
    };
    Sprite& h = *g->hero->sprite;
    char b[96];
    std::snprintf(b, sizeof b, "%.2f %.1f %.1f %.0f", h.x, screenX(h.x, h.y, h.get_z()), screenX(h.x + 1, h.y, h.get_z()), w);
    return b;
}

}  // namespace

// The futur's climb, seen from the side: held left from the start, the hero walks to the rock at
// the level's west end, where the view stops; he stands wholly in view, his body half a tile and
// more clear of the screen's left edge.
TEST(PlayTestDrawnWhere, TheClimbsWestRockKeepsTheHeroWhollyInView) {
    constexpr int FRAMES = 300;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::WClimb).watch("hero", climbHero);
    s.keyDown(10, SDLK_LEFT).screenshot(FRAMES - 1, "west");
    auto r = play::play(s);
    auto& w = r.watches["hero"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    double x = 0, at = 0, east = 0, width = 0;
    ASSERT_EQ(std::sscanf(w.back().c_str(), "%lf %lf %lf %lf", &x, &at, &east, &width), 4) << w.back();
    EXPECT_EQ(w[FRAMES - 30], w.back()) << "still walking west";
    double tile = east - at;
    std::printf("against the west rock at x %.2f: %.1f tiles from the screen's left edge\n", x, at / tile);
    ASSERT_GT(tile, 0);
    EXPECT_GT(at / tile, 0.9) << "his body cut by the screen's edge";
}

}  // namespace drawn_where_play_test
