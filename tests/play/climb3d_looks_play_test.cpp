// Looks play-test of the futur's 3D climb ("WindvalleyClimb", chapter "WClimb"), seen from the
// side: walked into and jumped along by the keys, it shows a backdrop (a sky that is no white void,
// the far range and the valley's cliffs), Vadid called by the keys lands beside the hero rather
// than in him, and every piece of the rock rests on the floor.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ent/Npc.h"
#include "ent/p/Hero.h"
#include "game/Game.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h2d/Scene.h"
#include "h3d/scene/Scene.h"
#include "map/Platform3d.h"
#include "play/harness.h"
#include "ui/UI.h"

namespace climb3d_looks_play_test {

using play::Scenario;

namespace {

// The screen x of a point of the world seen through the 3D camera, in the 2D scene's units.
bool screenX(double x, double y, double z, double& sx) {
    Game* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!scene || !scene->camera || !g->ui || !g->ui->s2d) return false;
    const h3d::Matrix& m = *scene->camera->m;
    double px = x * m._11 + y * m._21 + z * m._31 + m._41, pw = x * m._14 + y * m._24 + z * m._34 + m._44;
    if (pw <= 0) return false;
    sx = (px / pw + 1) * 0.5 * g->ui->s2d->width;
    return true;
}

// "<hero x> <Vadid x> <a tile>" on screen while Vadid is in the level: where each stands and the
// width of one tile (a figure's) at the hero's place; "-" otherwise.
std::string besideWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !dynamic_cast<map::Platform3d*>(g->level.get())) return "-";
    for (auto& e : g->entities) {
        auto* npc = dynamic_cast<ent::Npc*>(e.get());
        if (!npc || npc->isRemoved() || npc->npcKind != rt::String("Vadid")) continue;
        auto& h = *g->hero->sprite;
        auto& v = *npc->sprite;
        double hx, vx, hx1;
        if (!screenX(h.x, h.y, h.get_z(), hx) || !screenX(v.x, v.y, v.get_z(), vx) || !screenX(h.x + 1, h.y, h.get_z(), hx1)) return "-";
        char b[96];
        std::snprintf(b, sizeof b, "%.1f %.1f %.1f", hx, vx, hx1 - hx);
        return b;
    }
    return "-";
}

// The rock's cells that rest on nothing: each cell higher than the air the hero walks in must
// reach the map's bottom row through such cells. "<count> <first x,y>", or "-" outside the climb.
std::string floatingWatch() {
    Game* g = Game::inst.get();
    auto* l = g ? dynamic_cast<map::Platform3d*>(g->level.get()) : nullptr;
    if (!l || !g->hero) return "-";
    int W = l->width, H = l->height;
    int air = l->heightAt(int64_t(g->hero->sprite->x) + int64_t(W) * int64_t(g->hero->sprite->y));
    std::vector<char> rests(size_t(W * H), 0);
    std::vector<int> todo;
    auto solid = [&](int x, int y) { return l->heightAt(int64_t(x) + int64_t(W) * y) > air; };
    for (int x = 0; x < W; x++)
        if (solid(x, H - 1)) rests[size_t(x + W * (H - 1))] = 1, todo.push_back(x + W * (H - 1));
    while (!todo.empty()) {
        int i = todo.back();
        todo.pop_back();
        int x = i % W, y = i / W;
        const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& d : step) {
            int nx = x + d[0], ny = y + d[1];
            if (nx < 0 || ny < 0 || nx >= W || ny >= H || rests[size_t(nx + W * ny)] || !solid(nx, ny)) continue;
            rests[size_t(nx + W * ny)] = 1;
            todo.push_back(nx + W * ny);
        }
    }
    int n = 0;
    std::string first;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (solid(x, y) && !rests[size_t(x + W * y)] && n++ == 0) first = std::to_string(x) + "," + std::to_string(y);
    return std::to_string(n) + " " + first;
}

}  // namespace

TEST(PlayTestClimb3dLooks, TheClimbShowsItsBackdropVadidLandsBesideTheHeroAndNoRockFloats) {
    constexpr int FRAMES = 330, SHOT = 110, FALL = 240;
    Scenario s;
    s.halfScreen().atChapter(Step::WClimb).frames(FRAMES);
    s.watch("vadid", besideWatch).watch("floating", floatingWatch);
    // East with a jump on the way, then a stop: the backdrop's picture.
    s.keyDown(20, SDLK_RIGHT).keyUp(80, SDLK_RIGHT);
    s.keyDown(40, SDLK_g).keyUp(52, SDLK_g);
    s.screenshot(SHOT, "backdrop");
    // Vadid chosen by his number in the team, the attack held past the gauge's first level and
    // let go: he falls from the sky beside the hero.
    s.keyDown(120, SDLK_2).keyUp(122, SDLK_2);
    s.keyDown(130, SDLK_f).keyUp(210, SDLK_f);
    s.screenshot(FALL, "vadid");
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 2u) << r.text();

    // (1) The backdrop: above the floor, left of the hero (who stands near the middle) and below the HUD, the sky is not one
    // flat fill fading to white: the cliffs' and the range's shapes give edges along each row, and
    // hardly any pixel is the white of an empty void.
    const auto& p = r.pictures[0];
    ASSERT_EQ(p.width, 960);
    int edges = 0, samples = 0;
    for (int y = 130; y < 300; y += 2)
        for (int x = 0; x + 4 < 230; x += 2) {
            uint32_t a = p.at(x, y), b = p.at(x + 4, y);
            int d = 0;
            for (int sh = 8; sh < 32; sh += 8) d += std::abs(int((a >> sh) & 255) - int((b >> sh) & 255));
            edges += d > 40;
            samples++;
        }
    double white = p.share(0, 130, 230, 300, [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; });
    double sky = p.share(0, 0, 960, 60, [](int r, int g, int b) { return b > r + 40 && b > g; });
    std::printf("backdrop: %d edges in %d samples, %.3f white, %.3f sky at the top\n", edges, samples, white, sky);
    EXPECT_GT(edges, samples / 100) << "the backdrop shows no shapes";
    EXPECT_LT(white, 0.05) << "a white void behind the rock";
    EXPECT_GT(sky, 0.3) << "no blue sky at the top";

    // (2) Vadid lands beside the hero: once he stands, their places on screen are more than a
    // figure's width (a tile) apart.
    auto& v = r.watches["vadid"];
    ASSERT_EQ(v.size(), size_t(FRAMES)) << r.text();
    double hx, vx, tile;
    ASSERT_EQ(std::sscanf(v[size_t(FALL)].c_str(), "%lf %lf %lf", &hx, &vx, &tile), 3) << "Vadid is not there: " << v[size_t(FALL)];
    EXPECT_GT(tile, 0);
    int first = -1, last = -1;
    for (int f = 0; f < FRAMES; f++)
        if (v[size_t(f)] != "-") last = f, first = first < 0 ? f : first;
    std::printf("hero at %.1f, Vadid at %.1f, a tile %.1f wide; Vadid there from frame %d to %d\n", hx, vx, tile, first, last);
    EXPECT_GT(std::abs(vx - hx), tile) << "Vadid drawn in the hero: " << v[size_t(FALL)];

    // (3) Nothing of the rock hangs in the air.
    EXPECT_EQ(r.watches["floating"][5], "0 ") << "cells that rest on nothing";
}

}  // namespace climb3d_looks_play_test
