// One frame of the game's 3D renderer at 1280 x 720 with high-quality water and the best depth of
// field (a lit box standing in a water plane, under the sky): on Mesa's software renderer, and
// with the draws and clears going to a table that does nothing, so that the second figure is the
// renderer's and the driver's own CPU time. Both count the GL calls of a frame.
#include <benchmark/benchmark.h>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/WaitEvent.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/Cube.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "logic/DDR.h"
#include "logic/LaboModeIA.h"
#include "logic/Logic.h"
#include "logic/OldGame.h"
#include "logic/Script.h"
#include "logic/TacticsIA.h"
#include "logic/Tween.h"
#include "map/Level.h"
#include "map/fx/Composite.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"
#include "sdl/GL.h"
#include "ui/UI.h"

namespace composite_bench {
namespace {

// Both benchmarks draw the same Frame, built at first use and kept for the whole run. Its
// constructor makes the GL context, engine, scene and offscreen target; its render call puts its
// own game and settings in place of the shared ones, draws, and puts the earlier ones back. The
// first benchmark times that call as it stands, while the second renders once normally and then
// swaps the draw, clear and finish entries of the GL table for empty functions.
constexpr int W = 1280, H = 720;

struct Frame {
    rt::Ref<h3d::Engine> engine;
    rt::Ref<h3d::scene::Scene> s3d;
    rt::Ref<h3d::mat::Texture> out;
    rt::Ref<Game> game;

    Frame() {
        // The context comes first because the driver and the engine's initialisation need a
        // current one.
        sdl::GL::makeOffscreenContext();
        engine = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), W, H);
        engine->init();
        engine->backgroundColor = std::nullopt;
        // The renderer reads the game's environment, level and settings: a bare game object in a
        // level, forced to 3D.
        game = rt::createEmpty<Game>();
        game->env = rt::create<map::fx::Env>();
        auto entry = rt::create<rt::Anon>();
        entry->set(rt::String("id"), rt::Value(rt::String("Bench")));
        // The level's record holds just an id and its array is empty, so the size is set by hand
        // below, to 8 like the sides of the water slab.
        game->level = rt::create<map::Level>(rt::Value(entry), rt::create<rt::Array>());
        game->level->width = game->level->height = 8;
        game->force3D = true;
        s3d = rt::create<h3d::scene::Scene>();
        auto renderer = rt::create<map::fx::Composite>();
        s3d->set_renderer(renderer);
        s3d->camera->pos->set(0, -10, 6);
        s3d->camera->target->set(0, 0, 0);
        auto c = rt::create<h3d::prim::Cube>(2.0, 2.0, 2.0, true);
        // Unshared vertices let each triangle keep its own normal, so the box's faces are lit flat
        // instead of being smoothed across its edges.
        c->unindex();
        c->addNormals();
        c->addUniformUVs(1);
        auto box = rt::create<h3d::scene::Mesh>(c, rt::create<h3d::mat::Material>(h3d::mat::Texture::fromColor(0xE02020)), s3d);
        // The centred cube is 2 high, so raising it by 1 puts its base at z = 0, inside the slab,
        // which spans -0.05 to 0.05.
        box->set_z(1);
        box->material->mainPass()->enableLights = true;
        box->material->set_castShadows(true);
        auto p = rt::create<h3d::prim::Cube>(8.0, 8.0, 0.1, true);
        p->unindex();
        p->addNormals();
        p->addUniformUVs(1);
        auto water = rt::create<h3d::scene::Mesh>(p, rt::create<h3d::mat::Material>(h3d::mat::Texture::fromColor(0x2040C0)), s3d);
        map::fx::Composite::setupWater(water->material);
        renderer->light = rt::create<h3d::scene::DirLight>(rt::create<h3d::Vector>(1, 0.5, -1), s3d);
        out = rt::create<h3d::mat::Texture>(W, H, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        // The depth buffer has to match the target's size to be attached with it.
        out->depthBuffer = rt::create<h3d::mat::DepthBuffer>(W, H);
    }
    void render() {
        // This reference keeps the earlier game alive while the bench's own takes its place.
        rt::Ref<Game> previous = Game::inst;
        Game::inst = game;
        if (!Game::Props) Game::resetProps();
        auto gfx = Game::Props->get(rt::String("gfx")).as<rt::Anon>();
        // The settings are shared by every game in the process, so the old values are kept for
        // restoring after the draw.
        rt::Value waterHD = gfx->get(rt::String("waterHD")), dof = gfx->get(rt::String("dofQuality")),
                  lowRes = gfx->get(rt::String("lowRes"));
        gfx->set(rt::String("waterHD"), rt::Value(true));
        gfx->set(rt::String("dofQuality"), rt::Value(3));
        gfx->set(rt::String("lowRes"), rt::Value(false));
        engine->begin();
        engine->pushTarget(out);
        // Cleared after the push, so that the target is what gets wiped, with depth at the far
        // value 1.0.
        engine->clear(0, 1.0);
        s3d->render(*engine);
        engine->popTarget();
        // Waiting for GL here keeps the rasterizing inside the timed call instead of letting it
        // spill into a later one.
        sdl::GL::finish();
        engine->end();
        gfx->set(rt::String("waterHD"), waterHD);
        gfx->set(rt::String("dofQuality"), dof);
        gfx->set(rt::String("lowRes"), lowRes);
        Game::inst = previous;
    }
};

Frame& frame() {
    static Frame f;
    return f;
}

void BM_CompositeFrame1280x720(benchmark::State& state) {
    Frame& f = frame();
    long calls;
    {
        // The trace lives in its own block, so it is gone before the timed loop starts.
        sdl::GLTrace trace;
        trace.setLogging(false);
        f.render();
        calls = trace.calls();
    }
    for (auto _ : state) f.render();
    state.counters["gl_calls_per_frame"] = double(calls);
}
BENCHMARK(BM_CompositeFrame1280x720)->Unit(benchmark::kMillisecond);

void BM_CompositeFrame1280x720DriverOnly(benchmark::State& state) {
    Frame& f = frame();
    f.render();  // programs compiled, targets made
    sdl::GLTrace trace;
    trace.setLogging(false);
    sdl::GLTable& t = trace.inner();
    t.DrawElements = [](GLenum, GLsizei, GLenum, const void*) {};
    t.Clear = [](GLbitfield) {};
    t.Finish = [] {};
    for (auto _ : state) f.render();
    // The trace spans the whole loop, so its total is divided: 3000 calls over 10 iterations would
    // give 300.
    state.counters["gl_calls_per_frame"] = double(trace.calls()) / double(state.iterations());
}
BENCHMARK(BM_CompositeFrame1280x720DriverOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace composite_bench
