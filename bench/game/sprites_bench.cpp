// One frame of 500 entity sprites in a level's 2D root on the GL driver over a real (software)
// context: each sprite moved (its shadow follows), its animation advanced, the whole root drawn
// with the shadows on their layer. Reports the draw calls per frame.
#include <benchmark/benchmark.h>

#include "game/frame_sheets.h"

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "hxd/Res.h"
#include "logic/DDR.h"
#include "logic/LaboModeIA.h"
#include "logic/Logic.h"
#include "logic/OldGame.h"
#include "logic/Script.h"
#include "logic/TacticsIA.h"
#include "logic/Tween.h"
#include "map/Level.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"
#include "sdl/GL.h"
#include "ui/UI.h"

namespace sprites_bench {

namespace {

// Sets up a small game by hand around an in-memory file system with two generated sheets, then
// times moving and drawing its sprites. Each iteration shifts every sprite by a hundredth of a
// cell and renders the scene through the engine. The level's root hangs under that scene, so one
// render call covers it. Globals (the resource loader, the current game, the sheet caches, the
// current engine) are set before the sprites exist and reset after the loop.
void Sprites500Frame(benchmark::State& state) {
    sdl::GL::makeOffscreenContext();
    auto engine = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), 512, 512);
    engine->init();
    {
        // The inner block ends the references to sprites, scene, game and loader before the engine
        // is disposed of below.
        auto fs = rt::create<framesheets::SheetFs>();
        framesheets::Sheet hero(256, 4096);
        hero.fill(0, 0, 64, 4096);
        fs->files["present/chars/hero.png"] = hero.png();
        framesheets::Sheet shadows(64, 32);
        shadows.fill(0, 0, 64, 32, 0x80000000);
        fs->files["present/fx/shadows.png"] = shadows.png();
        auto oldLoader = hxd::Res::get_loader();
        auto loader = rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs));
        hxd::Res::set_loader(loader);
        auto scene = rt::create<h2d::Scene>();
        auto g = rt::createEmpty<Game>();
        g->state = rt::createEmpty<State>();
        g->state->currentTime = 1;
        g->level = rt::createEmpty<map::Level>();
        g->level->cellSize = 16;
        g->level->root2d = rt::create<h2d::Layers>(rt::Ref<h2d::Sprite>(scene));
        auto entry = rt::create<rt::Anon>();
        entry->set(rt::String("id"), rt::Value(rt::String("Bench")));
        g->level->entry = rt::Value(entry);
        g->event = rt::create<WaitEvent>();
        g->env = rt::create<map::fx::Env>();
        Game::inst = g;
        std::vector<rt::Ref<Sprite>> sprites;
        for (int i = 0; i < 500; i++) {
            auto s = rt::create<Sprite>(ent::EntityKind::hero());
            // A grid of 25 columns and 20 rows: sprite 499 stands at x = 24 * 1.25 = 30 and y = 19
            // * 1.5 + 2 = 30.5.
            s->set_x(i % 25 * 1.25);
            s->set_y(i / 25 * 1.5 + 2);
            s->set_dir(i % 4 == 0 ? 1 : i % 4 == 1 ? 9 : i % 4 == 2 ? 4 : 6);
            s->play(rt::String("move"));
            sprites.push_back(s);
        }
        int calls = 0;
        double t = 0;
        for (auto _ : state) {
            t += 1.0 / 60;
            // Roughly the first 60 frames go right; from then on every frame goes left, for as
            // long as the run lasts.
            for (auto& s : sprites) s->set_x(s->x + (t > 1 ? -0.01 : 0.01));
            engine->render([&](h3d::Engine& e) { scene->render(e); });
            // Overwritten each frame, so the counter shows the last frame's calls, not a sum.
            calls = engine->drawCalls;
        }
        state.counters["drawCallsPerFrame"] = calls;
        state.counters["sprites"] = double(sprites.size());
        for (auto& s : sprites) s->remove();
        sprites.clear();
        Game::inst = nullptr;
        Sprite::SHADOWS.clear();
        FrameCatalogue::clearSheetCache();
        scene->dispose();
        // The former loader goes back in before this one is disposed of, so that hxd::Res does not
        // keep pointing at a disposed loader.
        hxd::Res::set_loader(oldLoader);
        loader->dispose();
    }
    engine->dispose();
    h3d::Engine::CURRENT = nullptr;
}
BENCHMARK(Sprites500Frame)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace sprites_bench
