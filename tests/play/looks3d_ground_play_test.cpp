// Play-tests of how the 3D levels' ground and walls read in a still picture, in one run that
// visits the Foreland, the lake arena, the Glitch, the light works, the catacombs, the fish pond
// and the futur forest: the light works' pod and portal wear pictures of their own, not a white
// top; the cliff pieces read their
// picture only inside the window the level's shifted reads leave in their atlas element (past it
// they showed the atlas's neighbours, seams along the blend map's edges across the walls); the
// lake arena's island is sand inside a grass rim, not a zig-zag of grass and sand; the Glitch's
// breakers, the piston, the light plates and the pedestals wear pictures of their own, not bands;
// the catacombs' walls show no gaps (the same cliff pieces' reads past their window); the futur
// forest's moss reads as a lighter green, not as shadows with nothing casting them; the fish
// pond's shore is wet mud, not the bank's earth showing below the water like its basin; the
// forest's moss and the pond's mud lie in soft, ragged patches, not in squares of their cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/active/Active.h"
#include "game/BigTexture.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/scene/Scene.h"
#include "logic/Logic.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "play/foreland_slot.h"
#include "play/harness.h"
#include "play/sample_picture.h"

namespace looks3d_ground_play_test {

using play::SamplePng;
using play::Scenario;

namespace {

// The Foreland's cliff pieces' vertexes, as the level flattens them into its atlas, whose texture
// coordinates shifted by the cliff shader's windows (half the element's width, a quarter of its
// height) leave their atlas element: "<bad> of <all>"; "-" outside a 3D level.
std::string cliffWindows() {
    auto* l = Game::inst ? dynamic_cast<map::ZLevel3d*>(Game::inst->level.get()) : nullptr;
    if (!l) return "-";
    rt::String was = l->tilePath;
    l->tilePath = rt::String("futur/maps/foreland/");
    int bad = 0, all = 0;
    for (const char* shape : {"cliff", "cliffcorner", "cliffcurve", "cliffdiagonal"})
        for (auto& a : l->loadAssets(rt::String(shape))) {
            if (!a || !a->buf || a->textures.empty() || !a->textures[0]) continue;
            const BigTextureElement& e = *a->textures[0];
            const double eps = 1e-4;
            for (size_t v = 0; v + map::ZLevel3d::ASTRIDE <= a->buf->size(); v += map::ZLevel3d::ASTRIDE) {
                double u = (*a->buf)[v + 6] - e.du, w = (*a->buf)[v + 7] - e.dv;
                all++;
                bad += u < -eps || w < -eps || u + e.su * 0.5 > e.su + eps || w + e.sv * 0.25 > e.sv + eps;
            }
        }
    l->tilePath = was;
    return std::to_string(bad) + " of " + std::to_string(all);
}

// What `cliffWindows` found in the Foreland.
std::string cliffs;

// The level's blend map as its soils read it, its first channel (the grass over the other soils),
// within 10 cells across and 8 down of the hero (what the camera shows, whatever the map's size):
// "<pixels between none and full> of <all>"; "-" outside a 3D level. Painted in whole cells only,
// every pixel is none or full, and the moss and the mud show as squares of their cells.
std::string blendEdges() {
    auto* l = Game::inst ? dynamic_cast<map::ZLevel3d*>(Game::inst->level.get()) : nullptr;
    if (!l || !l->blendData) return "-";
    auto* hero = Game::inst->hero ? Game::inst->hero->sprite.get() : nullptr;
    if (!hero) return "-";
    int partial = 0, all = 0;
    const double cw = double(l->width) / l->blendData->width, ch = double(l->height) / l->blendData->height;
    for (int y = 0; y < l->blendData->height; y++)
        for (int x = 0; x < l->blendData->width; x++) {
            if (std::abs((x + 0.5) * cw - hero->x) > 10 || std::abs((y + 0.5) * ch - hero->y) > 8) continue;
            int red = int(uint32_t(l->blendData->getPixel(x, y)) >> 16 & 255);
            partial += red > 24 && red < 232;
            all++;
        }
    return std::to_string(partial) + " of " + std::to_string(all);
}

bool grass(int r, int g, int b) { return g > r + 25 && g > b + 25; }

// Where the middle of the top of the object of that id shows in a 960 x 540 picture, "x y", bent
// down with its distance from the camera as the level draws it; "-" without it or a 3D camera.
std::string topOnScreen(const char* id) {
    auto* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!scene || !scene->camera || !scene->camera->m) return "-";
    ent::active::Active* a = nullptr;
    for (auto& e : g->entities)
        if (auto* x = dynamic_cast<ent::active::Active*>(e.get()); x && x->id == rt::String(id)) a = x;
    if (!a || !a->sprite) return "-";
    double x = a->sprite->x, y = a->sprite->y, z = a->sprite->get_z() + 0.4;  // the pedestal's top
    const h3d::Matrix& m = *scene->camera->m;
    const h3d::Vector& cp = *scene->camera->pos;
    if (auto* level = dynamic_cast<map::ZLevel3d*>(g->level.get()); level && level->deform)
        z += level->deform->bendAt((x - cp.x) * (x - cp.x) + (y - cp.y) * (y - cp.y) + (z - cp.z) * (z - cp.z));
    double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
    if (cw <= 0) return "-";
    double sx = (x * m._11 + y * m._21 + z * m._31 + m._41) / cw, sy = (x * m._12 + y * m._22 + z * m._32 + m._42) / cw;
    return std::to_string(int((sx + 1) / 2 * 960)) + " " + std::to_string(int((1 - sy) / 2 * 540));
}

}  // namespace

TEST(PlayTestLooks3dGround, GroundAndWallsReadAsDrawn) {
    struct Place {
        const char* level;
        const char* anchor;
        double x = -1, y = -1;  // where the hero is put, facing up, if anywhere
        int wait = 10;          // frames in the place (the camera eases to a hero put far away)
    };
    // (the fish pond's hero on the meadow south of the water; the light works' second hero south of
    // the pod, the lit pillar behind him)
    const Place places[] = {{"Foreland", "hilltop"},     {"JabbaLake", "start"},        {"Glitch", "start"},
                            {"Lightworks", "start"},     {"Catacombs", "start"},        {"FishPond", "west", 20, 19},
                            {"SylvesForest", "start"},   {"Lightworks", "start", 21, 6, 60}};
    Scenario s;
    int frame = 4;
    std::vector<int> shots;
    s.call(4, [] { cliffs = cliffWindows(); });
    s.watch("cliffs", [] { return cliffs; });
    s.watch("blend", blendEdges);
    for (int i = 0; i < int(std::size(places)); i++) {
        std::string id = places[i].level, anchor = places[i].anchor;
        // The futur forest without shadows, whose dark green would read as the faulty moss's.
        if (id == "SylvesForest")
            s.call(frame, [] { Game::Props->get(rt::String("gfx")).as<rt::Anon>()->set(rt::String("shadowsQuality"), rt::Value(0)); });
        if (i > 0) s.call(frame, [=] { Game::inst->logic->setLevel(rt::String(id.c_str()), rt::String(anchor.c_str())); });
        if (places[i].x >= 0) s.call(frame + 4, [p = places[i]] { play::placeHero(p.x, p.y, 8); });
        frame += places[i].wait;
        s.screenshot(frame - 1, id + std::to_string(i));
        shots.push_back(frame - 1);
    }
    // Where the pod's and the portal's tops show.
    s.watch("pod", [] { return topOnScreen("pod"); }).watch("portal", [] { return topOnScreen("portal"); });
    s.halfScreen().frames(frame + 2).inSlot(0, play::forelandSlot());
    auto r = play::play(s);
    ASSERT_EQ(r.pictures.size(), std::size(places)) << r.text();
    // The Foreland's cliffs (the Glitch's deep ones are the same tile set's).
    int bad = -1, all = 0;
    ASSERT_EQ(std::sscanf(r.watches["cliffs"].back().c_str(), "%d of %d", &bad, &all), 2) << r.watches["cliffs"].back();
    EXPECT_GT(all, 0);
    EXPECT_EQ(bad, 0) << "cliff vertexes reading past their window";
    // The arena's island round the hero: sand, the grass only at its rim (the zig-zag was a third
    // green).
    const auto& lake = r.pictures[1];
    EXPECT_LT(lake.share(lake.width / 4, lake.height / 4, lake.width * 3 / 4, lake.height * 3 / 4, grass), 0.05) << "the island's ground";
    // The vault's back wall, above the floor and right of the HUD: rock all along, no gap of the
    // dark clear colour between its pieces.
    const auto& vault = r.pictures[4];
    EXPECT_LT(vault.share(vault.width / 4, 0, vault.width, vault.height / 5, [](int red, int green, int blue) { return std::max({red, green, blue}) < 40; }),
              0.01)
        << "gaps in the catacombs' wall";
    // The futur forest's open ground before the hero (drawn without shadows): grass and moss, no
    // patch of a shadow's dark green (the moss was drawn so, in squares of its cells).
    const auto& forest = r.pictures[6];
    EXPECT_LT(forest.share(forest.width * 2 / 10, forest.height / 15, forest.width * 7 / 10, forest.height * 37 / 100,
                           [](int red, int green, int blue) { return green > red + 15 && green > blue + 15 && green < 95; }),
              0.01)
        << "dark patches on the forest's ground";
    // The fish pond's south shore, below the water and either side of the hero: wet mud, none of
    // the bank's dark earth (in which the shore was drawn, as if the pond's basin showed below the
    // water).
    const auto& pond = r.pictures[5];
    auto earth = [](int red, int green, int blue) { return red > green + 20 && green > blue + 12 && red < 150; };
    for (auto [x0, x1] : {std::pair{pond.width * 29 / 100, pond.width * 47 / 100}, std::pair{pond.width * 56 / 100, pond.width * 79 / 100}})
        EXPECT_LT(pond.share(x0, pond.height * 47 / 100, x1, pond.height * 61 / 100, earth), 0.01) << "the pond's shore from x " << x0;
    // The light works' pod and portal, round the middles of their tops: no white (both stood on a
    // blank white top, the portal's added to the ground), and each its own colours: the pod's ring
    // of cyan lights on steel, the portal's blue swirl over the grass. The start shows the portal, the
    // second hero the pod.
    auto white = [](int red, int green, int blue) { return red > 235 && green > 235 && blue > 235; };
    struct Look {
        const char* id;
        size_t shot;
        bool (*own)(int, int, int);
    };
    const Look looks[] = {{"pod", 7, [](int red, int green, int blue) { return blue > red + 60 && green > red + 40; }},
                          {"portal", 3, [](int red, int green, int blue) { return blue > red + 80 && blue > 150; }}};
    for (const Look& l : looks) {
        const auto& pic = r.pictures[l.shot];
        int x = -1, y = -1;
        ASSERT_EQ(std::sscanf(r.watches[l.id][size_t(shots[l.shot])].c_str(), "%d %d", &x, &y), 2) << l.id;
        ASSERT_TRUE(x >= 30 && y >= 20 && x < pic.width - 30 && y < pic.height - 20) << l.id << " at " << x << ", " << y;
        EXPECT_LT(pic.share(x - 30, y - 20, x + 30, y + 20, white), 0.03) << l.id << " drawn white";
        EXPECT_GT(pic.share(x - 30, y - 20, x + 30, y + 20, l.own), 0.08) << l.id << " without its colours";
        std::set<uint32_t> colours;
        for (int j = y - 20; j < y + 20; j++)
            for (int i = x - 30; i < x + 30; i++) colours.insert(pic.at(i, j) >> 12);  // shades apart, not noise
        EXPECT_GT(colours.size(), 30u) << l.id << ": a flat shape";
    }
    // The forest's moss and the pond's mud: patches whose edges the grass frays and fades into,
    // not squares of their cells (the blend map held only none and full).
    for (int i : {5, 6}) {
        int partial = -1, all = 0;
        const std::string& b = r.watches["blend"][size_t(shots[size_t(i)])];
        ASSERT_EQ(std::sscanf(b.c_str(), "%d of %d", &partial, &all), 2) << places[i].level << ": " << b;
        EXPECT_GT(partial * 100, all) << places[i].level << ": the moss and the mud in squares of their cells";
    }
    // Every row of a block's, the piston's or a plate's picture is one colour in a banded picture.
    for (const char* path : {"futur/monsters/Breaker/block.png", "futur/objects/piston/piston.png", "futur/objects/magiDalle/plate.png",
                             "futur/objects/multiPod/sides.png"}) {
        SamplePng png(path);
        ASSERT_TRUE(png.px) << path;
        int mixed = 0;
        for (int y = 0; y < png.h; y++) {
            std::set<uint32_t> row;
            for (int x = 0; x < png.w; x++) row.insert(png.at(x, y));
            mixed += row.size() > 1;
        }
        EXPECT_GT(mixed * 2, png.h) << path << ": a banded picture";
    }
}

}  // namespace looks3d_ground_play_test
