// The 2D tile level on a 128 x 128-cell level: building it (decoding, tile layers with ground
// auto-tiling and hide-the-hero bands, collision tags) and one frame of `recal` for 200 moving
// entities.
#include <benchmark/benchmark.h>

#include "shared/base64.h"

#include <string>
#include <vector>

#include "bench_game.h"
#include "game/frame_sheets.h"

#include "ent/Entity.h"
#include "game/Data.h"
#include "game/Sprite.h"
#include "h2d/col/Bounds.h"
#include "h3d/scene/Object.h"
#include "hxd/Res.h"
#include "map/ZLevel2d.h"

namespace tile_level_bench {

namespace {

// Writes a whole level as JSON text, with its tile data in base64, loads it as game data and times
// the level class on it. The fixture does this once per benchmark function, outside the timed
// loop. One benchmark then creates, initialises and disposes of the level in each iteration; the
// other keeps a single level and moves entities through it. The side length here sizes the arrays,
// the JSON and the entities' start cells alike.
constexpr int N = 128;


// Packs each value as two bytes, low byte first, so 258 becomes 2, 1; bits above the sixteenth are
// dropped. The name goes into the JSON unescaped, so it must hold no quotes or backslashes.
std::string layer(const char* name, const char* mode, const std::vector<int>& values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8));
    return std::string("{\"name\":\"") + name + "\",\"data\":{\"file\":\"bench/tiles.png\",\"size\":16,\"stride\":8,\"data\":\"" +
           hxtest::base64(bytes) + "\"}}";
}

// A tile set of 8 x 8 tiles: grounds grass (0) and sand (1), a 3 x 3 border set at row 1, a tree
// tile hiding the hero (2) and a wall (3); the level: sand blobs in grass, trees and walls on a
// second layer, walls all round in the collision layer.
struct Fixture {
    framesheets::Fixture f;
    framesheets::DataScope keep{"[]", "[]", "[]"};
    rt::Value entry, variant;
    Fixture() {
        framesheets::Sheet s(128, 128);
        s.fill(0, 0, 128, 128);
        f.add("bench/tiles.png", s);
        f.add("extra/none.png", framesheets::Sheet(16, 16));  // the plain entities' sheet
        hxd::Res::set_loader(f.ctx.loader);
        std::vector<int> ground(N * N), things(N * N, 0);
        std::vector<uint8_t> collide(N * N, 0);
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++) {
                int k = x + y * N;
                // Layer values are the tile's index plus one: 2 is sand (tile 1), 1 is grass (tile
                // 0). Blobs are blocks of 6 x 5 cells: at x = 13, y = 5 the sum 2 + 1 divides by
                // 3, giving sand.
                ground[size_t(k)] = ((x / 6 + y / 5) % 3 == 0) ? 2 : 1;
                if ((x * 7 + y * 3) % 11 == 0) things[size_t(k)] = 3;
                // Written after the tree, so a cell that meets both conditions, such as 0, 0,
                // becomes a wall. Cells that meet neither keep 0, no tile.
                if ((x * 5 + y * 13) % 17 == 0) things[size_t(k)] = 4;
                if (x == 0 || y == 0 || x == N - 1 || y == N - 1) collide[size_t(k)] = 1;
            }
        // One entry per tile index: nothing for the two grounds, then the tree, then the wall.
        std::string props = "[{},{},{\"hideHero\":1,\"cover\":true},{\"collide\":\"Full\"}]";
        std::string sets = "[{\"t\":\"ground\",\"x\":0,\"y\":0,\"w\":1,\"h\":1,\"opts\":{\"name\":\"grass\",\"priority\":1}},"
                           "{\"t\":\"ground\",\"x\":1,\"y\":0,\"w\":1,\"h\":1,\"opts\":{\"name\":\"sand\",\"priority\":2}},"
                           "{\"t\":\"border\",\"x\":0,\"y\":1,\"w\":3,\"h\":3,\"opts\":{\"borderIn\":\"sand\",\"borderOut\":\"grass\"}}]";
        // The collision layer is encoded with one byte per cell, 16384 in all, while each tile
        // layer takes two.
        std::string row = "{\"level\":\"Bench\",\"time\":0,\"width\":" + std::to_string(N) + ",\"height\":" + std::to_string(N) +
                          ",\"group\":0,\"flags\":0,\"backgroundColor\":0,\"layers\":[" + layer("ground", "ground", ground) + "," +
                          layer("things", "", things) + "],\"backgrounds\":[],\"collide\":\"" + hxtest::base64(collide) +
                          "\",\"tileProps\":[],\"triggers\":[],\"actives\":[],\"npcs\":[],\"monsters\":[],"
                          "\"props\":{\"layers\":[{\"l\":\"ground\",\"p\":{\"mode\":\"ground\",\"alpha\":1}}],\"tileSize\":16}}";
        Data::loadUtf8(bench_game::levelDocument(row, "{\"stride\":8,\"sets\":" + sets + ",\"props\":" + props + "}"));
        // The lookup needs the document loaded just above, and its id must match the "level" name
        // in the row.
        entry = Data::levelEntry->resolve(rt::Value(rt::String("Bench")));
        variant = Data::levelData->all->get(0);
    }
    // Runs before the members are destroyed, so the global loader is cleared while the fixture
    // that owns its context still exists.
    ~Fixture() { hxd::Res::set_loader(nullptr); }
};

}  // namespace

static void TileLevelBuild128(benchmark::State& st) {
    Fixture fx;
    size_t groups = 0;
    for (auto _ : st) {
        auto l = rt::create<map::ZLevel2d>(fx.entry, fx.variant);
        l->init();
        // Read before dispose, while the root is still there. The disposal counts in the measured
        // time too.
        groups = l->root2d->children.size();
        l->dispose();
    }
    st.counters["groups"] = double(groups);
}
BENCHMARK(TileLevelBuild128)->Unit(benchmark::kMillisecond);

static void TileLevelRecal200(benchmark::State& st) {
    Fixture fx;
    auto l = rt::create<map::ZLevel2d>(fx.entry, fx.variant);
    l->init();
    std::vector<rt::Ref<ent::Entity>> es;
    for (int i = 0; i < 200; i++) {
        // Starts lie between 2 and 125 on both axes, clear of the border walls: entity 10 gets x =
        // 2 + 370 % 124 = 124 and y = 2 + 530 % 124 = 36. The pattern repeats after 124, so entity
        // 124 starts where entity 0 does.
        auto e = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), 2 + (i * 37) % (N - 4), 2 + (i * 53) % (N - 4));
        e->collideBounds = rt::create<h2d::col::Bounds>();
        e->collideBounds->xMin = -0.3, e->collideBounds->xMax = 0.3;
        e->collideBounds->yMin = -0.3, e->collideBounds->yMax = 0.1;
        es.push_back(e);
    }
    int frame = 0;
    for (auto _ : st) {
        frame++;
        for (size_t i = 0; i < es.size(); i++) {
            // The index shifts the phase, so entities turn at different frames: in frame 1, entity
            // 0 steps right and entity 19 left. Horizontally they turn every 20 frames, vertically
            // every 45, which keeps the swing to about 1 and 1.8 cells before any correction.
            double dx = ((frame + int(i)) % 40 < 20 ? 0.05 : -0.05), dy = ((frame / 3 + int(i)) % 30 < 15 ? 0.04 : -0.04);
            es[i]->sprite->x += dx;
            es[i]->sprite->y += dy;
            // recal gets the entity already moved, along with the step that took it there. One
            // iteration makes 200 such calls, so the reported time is for all of them.
            benchmark::DoNotOptimize(l->recal(*es[i], dx, dy));
        }
    }
    l->dispose();
}
BENCHMARK(TileLevelRecal200);

}  // namespace tile_level_bench
