// The 3D model sprite: 100 clones of the sample hero playing "run" (what one frame costs the CPU:
// each sprite asked to play "run" again, as entities do every frame, and its skeleton advanced and
// written), and loadMesh of the hero's model read and built the first time, then cloned from the
// cache. Models from the project's HMD writer, textures as PNG, on the GL driver of a software
// context (nothing is drawn).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "SampleModels.h"
#include "game/Sprite3d.h"
#include "game/frame_sheets.h"
#include "h3d/Engine.h"
#include "h3d/anim/Animation.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/scene/Object.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/fmt/hmd/Data.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/res/Loader.h"
#include "sdl/GL.h"

namespace sprite3d_bench {

namespace {

std::string str(const rt::Ref<rt::Bytes>& b) { return std::string(b->data.begin(), b->data.end()); }

// The hero's folder: its model, its run and the textures its materials name.
struct Content {
    rt::Ref<h3d::Engine> engine;
    rt::Ref<hxd::res::Loader> old, loader;
    Content() {
        sdl::GL::makeOffscreenContext();
        engine = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), 256, 256);
        engine->init();
        auto fs = rt::create<framesheets::SheetFs>();
        const std::string dir = "futur/chars/Hero/";
        fs->files[dir + "Model.FBX"] = str(hmdsample::encode(*hmdsample::figure("figure.png", "[ALPHA]cape.png")));
        fs->files[dir + "Anim_run.FBX"] = str(hmdsample::encode(*hmdsample::figureAnimation("run", 20, hmdsample::FigureMotion::Run, {})));
        framesheets::Sheet tex(16, 16);
        tex.fill(0, 0, 16, 8).fill(0, 8, 16, 8, 0xfff0f0f0);
        for (const char* t : {"figure.png", "[ALPHA]cape.png", "mouth_neutral.jpg", "eyes_neutral.jpg"}) fs->files[dir + t] = tex.png();
        old = hxd::Res::get_loader();
        loader = rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs));
        hxd::Res::set_loader(loader);
    }
    ~Content() {
        Sprite3d::meshCache.clear();
        Sprite3d::animations.clear();
        for (auto& [k, t] : Sprite3d::textures)
            if (t) t->dispose();
        Sprite3d::textures.clear();
        loader->dispose();
        hxd::Res::set_loader(old);
        engine->dispose();
        h3d::Engine::CURRENT = nullptr;
    }
};

void Heroes100Run(benchmark::State& state) {
    Content c;
    std::vector<rt::Ref<Sprite3d>> heroes;
    for (int i = 0; i < 100; i++) {
        auto s = rt::create<Sprite3d>(ent::EntityKind::hero());
        s->set_x(i % 10), s->set_y(i / 10);
        s->play(rt::String("run"));
        heroes.push_back(s);
    }
    if (heroes[0]->get_currentAnim() != rt::String("run")) state.SkipWithError("the hero does not run");
    for (auto _ : state) {
        for (auto& s : heroes) {
            s->play(rt::String("run"));
            auto& o = *s->obj;
            double dt = 1.0 / 60;
            while (dt > 0 && o.currentAnimation && o.currentAnimation->isPlaying()) dt = o.currentAnimation->update(dt);
            if (o.currentAnimation) o.currentAnimation->sync(false);
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(Heroes100Run)->Unit(benchmark::kMicrosecond);

void LoadMeshFirst(benchmark::State& state) {
    Content c;
    rt::String path("futur/chars/Hero/Model.FBX");
    for (auto _ : state) {
        state.PauseTiming();
        Sprite3d::meshCache.clear();
        for (auto& [k, t] : Sprite3d::textures)
            if (t) t->dispose();
        Sprite3d::textures.clear();
        c.loader->dispose();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Sprite3d::loadMesh(path));
    }
}
BENCHMARK(LoadMeshFirst)->Unit(benchmark::kMicrosecond);

void LoadMeshCached(benchmark::State& state) {
    Content c;
    rt::String path("futur/chars/Hero/Model.FBX");
    Sprite3d::loadMesh(path);
    for (auto _ : state) benchmark::DoNotOptimize(Sprite3d::loadMesh(path));
}
BENCHMARK(LoadMeshCached)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace sprite3d_bench
