// Models into scene objects: the skinned, animated sample model read from its file into a skinned
// mesh with its first animation playing and its buffers uploaded (the GL ES context), a material
// group's vertices renumbered by getBuffers, and 1,000 meshes merged by a big primitive.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "h3d/Engine.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/prim/HMDModel.h"
#include "h3d/scene/Skin.h"
#include "engine/hmd_fixtures.h"
#include "hxd/File.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/res/Model.h"
#include "sdl/GL.h"

namespace hmd_library_bench {

namespace {

struct Gpu {
    rt::Ref<h3d::impl::GlDriver> driver;
    rt::Ref<h3d::Engine> engine;
    Gpu() {
        sdl::GL::makeOffscreenContext();
        driver = rt::create<h3d::impl::GlDriver>();
        engine = rt::create<h3d::Engine>(driver, 64, 64);
        engine->init();
    }
    ~Gpu() { engine->dispose(); }
};

rt::Ref<rt::Bytes> sampleBytes() {
    namespace fs = std::filesystem;
    // The source tree: QV_SOURCE, else where this file was compiled from.
    const char* env = std::getenv("QV_SOURCE");
    fs::path root = env ? fs::path(env) : fs::path(__FILE__).parent_path().parent_path().parent_path();
    rt::String path((root / "samples/models/bend_cylinder.hmd").string());
    return hxd::File::exists(path) ? hxd::File::getBytes(path) : nullptr;
}

}  // namespace

static void BM_LoadSampleModelIntoSceneObjects(benchmark::State& state) {
    auto bytes = sampleBytes();
    if (!bytes) {
        state.SkipWithError("samples/models/bend_cylinder.hmd not found");
        return;
    }
    Gpu gpu;
    for (auto _ : state) {
        auto res = rt::create<hxd::res::Model>(rt::create<hxd::fs::BytesFileEntry>("bend_cylinder.hmd", bytes));
        auto lib = res->toHmd();
        auto obj = lib->makeObject();
        obj->playAnimation(lib->loadAnimation());
        auto* skin = static_cast<h3d::scene::Skin*>(obj.get());
        skin->primitive->alloc(gpu.engine.get());
        lib->loadSkin(lib->header->geometries[0], *skin->skinData);
        benchmark::DoNotOptimize(obj.get());
        obj->dispose();
    }
}
BENCHMARK(BM_LoadSampleModelIntoSceneObjects)->Unit(benchmark::kMicrosecond);

// Group 1 of a geometry of 20,000 vertices whose 60,000 indexes revisit each vertex three times.
static void BM_GetBuffersOfAGroup(benchmark::State& state) {
    using namespace hmdtest;
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    d->geometries.push_back(geometry(data, 20000, {3, 60000}));
    d->data = rt::Bytes::of(data.bytes);
    auto file = writeFile(*d);
    auto lib = rt::create<Library>(entryOf(file), readFile(file));
    const Geometry& g = lib->header->geometries[0];
    for (auto _ : state) {
        auto b = lib->getBuffers(g, {{"position", 3}, {"uv", 2}}, std::nullopt, 1);
        benchmark::DoNotOptimize(b.vertexes.data());
    }
    state.SetItemsProcessed(state.iterations() * 60000);
}
BENCHMARK(BM_GetBuffersOfAGroup)->Unit(benchmark::kMicrosecond);

// 1,000 boxes of 24 vertices (position, normal, uv) merged with offsets and rotations, then
// flushed into GPU buffers.
static void BM_BigPrimitiveMergesMeshes(benchmark::State& state) {
    Gpu gpu;
    std::vector<float> box;
    for (int v = 0; v < 24; v++)
        for (int k = 0; k < 8; k++) box.push_back(float((v * 8 + k) % 7) * 0.25f);
    std::vector<uint16_t> idx;
    for (int t = 0; t < 36; t++) idx.push_back(uint16_t(t % 24));
    for (auto _ : state) {
        auto p = rt::create<h3d::prim::BigPrimitive>(8);
        for (int i = 0; i < 1000; i++) p->add(box, idx, i % 40, i / 40, 0, i * 0.1, 1);
        p->flush();
        benchmark::DoNotOptimize(p->buffers.data());
        p->dispose();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BigPrimitiveMergesMeshes)->Unit(benchmark::kMicrosecond);

}  // namespace hmd_library_bench
