// The 3D level: building a 128 x 128-cell level of the futur period (height tables, blend paint,
// smoothing, slopes, soil quads, water surfaces, collision conversion, chunk finishing, atlas
// upload), one `sync` over 16 chunks (bend, culling on bent boxes, light colours) and the
// renderer's culling of 200 entity models by their bent spheres.
#include <benchmark/benchmark.h>

#include "shared/base64.h"

#include <string>
#include <vector>

#include "bench_game.h"
#include "game/frame_sheets.h"

#include "ent/Asset3D.h"
#include "game/Data.h"
#include "game/Sprite3d.h"
#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "h3d/scene/Scene.h"
#include "hxd/Res.h"
#include "map/Chunk.h"
#include "map/ZLevel3d.h"
#include "map/fx/Composite.h"
#include "map/fx/DeformShader.h"
#include "rt/Trace.h"

namespace level3d_bench {

namespace {

std::string layer(const char* name, const std::vector<int>& values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8));
    return std::string("{\"name\":\"") + name + "\",\"data\":{\"file\":\"bench/tiles.png\",\"size\":16,\"stride\":8,\"data\":\"" +
           hxtest::base64(bytes) + "\"}}";
}

// A level of n x n cells: hills of heights 0 to 4 (with slopes at their corners), four blended
// soils and ponds of water.
struct Fixture {
    framesheets::Fixture f;
    framesheets::DataScope keep{"[]", "[]", "[]"};
    rt::Value entry, variant;
    explicit Fixture(int n) {
        f.add("bench/tiles.png", framesheets::Sheet(128, 128).fill(0, 0, 128, 128));
        for (const char* soil : {"grass", "sand", "rock", "moss", "underwater01"})
            f.add(std::string("futur/maps/tiles/") + soil + ".jpg", framesheets::Sheet(64, 64).fill(0, 0, 64, 64));
        hxd::Res::set_loader(f.ctx.loader);
        rt::setTraceHandler([](const rt::String&, const rt::TracePos&) {});
        std::vector<int> height(size_t(n * n)), ground(size_t(n * n));
        std::vector<uint8_t> collide(size_t(n * n), 0);
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                size_t k = size_t(x + y * n);
                height[k] = 1 + ((x / 8 + y / 6) % 3 == 0 ? 1 : 0) + ((x / 16 + y / 12) % 4 == 0 ? 1 : 0);
                ground[k] = 1 + (x / 5 + y / 7) % 4;
                if ((x / 9 + y / 9) % 7 == 3 && height[k] == 1) ground[k] = 5;
                if (x == 0 || y == 0 || x == n - 1 || y == n - 1) collide[k] = 1;
            }
        std::string props = "[{\"soilRepeat\":1},{\"soilRepeat\":2},{\"soilRepeat\":3},{\"soilRepeat\":4},{\"soilRepeat\":5}]";
        std::string sets;
        const char* names[5] = {"grass", "sand", "rock", "moss", "water"};
        for (int i = 0; i < 5; i++)
            sets += std::string(i ? "," : "") + "{\"t\":\"ground\",\"x\":" + std::to_string(i) + ",\"y\":0,\"w\":1,\"h\":1,\"opts\":{\"name\":\"" +
                    names[i] + "\",\"priority\":" + std::to_string(i + 1) + "}}";
        std::string row = "{\"level\":\"Bench\",\"time\":2,\"width\":" + std::to_string(n) + ",\"height\":" + std::to_string(n) +
                          ",\"group\":0,\"flags\":0,\"backgroundColor\":0,\"layers\":[" + layer("height", height) + "," +
                          layer("ground", ground) + "],\"backgrounds\":[],\"collide\":\"" + hxtest::base64(collide) +
                          "\",\"tileProps\":[],\"triggers\":[],\"actives\":[],\"npcs\":[],\"monsters\":[],"
                          "\"props\":{\"layers\":[{\"l\":\"ground\",\"p\":{\"mode\":\"ground\",\"alpha\":1}}],\"tileSize\":16}}";
        Data::loadUtf8(bench_game::levelDocument(row, "{\"stride\":8,\"sets\":[" + sets + "],\"props\":" + props + "}"));
        entry = Data::levelEntry->resolve(rt::Value(rt::String("Bench")));
        variant = Data::levelData->all->get(0);
    }
    ~Fixture() {
        rt::setTraceHandler(nullptr);
        hxd::Res::set_loader(nullptr);
    }
};

}  // namespace

static void Level3dBuild128(benchmark::State& st) {
    Fixture fx(128);
    size_t chunks = 0, tris = 0;
    for (auto _ : st) {
        auto l = rt::create<map::ZLevel3d>(fx.entry, fx.variant);
        l->init();
        chunks = l->chunks.size();
        l->dispose();
    }
    (void)tris;
    st.counters["chunks"] = double(chunks);
}
BENCHMARK(Level3dBuild128)->Unit(benchmark::kMillisecond);

static void Level3dSync16Chunks(benchmark::State& st) {
    Fixture fx(256);
    auto l = rt::create<map::ZLevel3d>(fx.entry, fx.variant);
    l->init();
    // sync reads the game's scene; without a game it culls nothing, so the bench times the
    // bend and culling itself over the level's chunks with a camera of its own.
    auto cam = rt::create<h3d::Camera>();
    cam->pos->set(128, 160, 30);
    cam->target->set(128, 128, 0);
    for (auto _ : st) {
        l->deform->update(*cam);
        l->cullChunks(*cam);
        benchmark::DoNotOptimize(l->shownChunks);
    }
    st.counters["chunks"] = double(l->chunks.size());
    st.counters["shown"] = double(l->shownChunks);
    l->dispose();
}
BENCHMARK(Level3dSync16Chunks)->Unit(benchmark::kMicrosecond);

static void Level3dCullSprites200(benchmark::State& st) {
    Fixture fx(64);
    auto l = rt::create<map::ZLevel3d>(fx.entry, fx.variant);
    l->init();
    auto cam = rt::create<h3d::Camera>();
    cam->pos->set(32, 44, 14);
    cam->target->set(32, 32, 0);
    l->deform->update(*cam);
    // 200 models (placeholder boxes) over the level, in view and out of it.
    std::vector<rt::Ref<ent::Entity>> es;
    for (int i = 0; i < 200; i++) {
        auto e = rt::create<ent::Asset3D>(nullptr, i % 20 * 3.2, i / 20 * 6.4, 0.0, 1.0);
        static_cast<Sprite3d&>(*e->sprite).ray = 3;
        e->sprite->set_z(0);
        es.push_back(e);
    }
    int culled = 0;
    for (auto _ : st) benchmark::DoNotOptimize(culled = map::fx::Composite::cullSprites(*l, es, *cam));
    st.counters["culled"] = double(culled);
    for (auto& e : es) e->remove();
    l->dispose();
}
BENCHMARK(Level3dCullSprites200)->Unit(benchmark::kMicrosecond);

}  // namespace level3d_bench
