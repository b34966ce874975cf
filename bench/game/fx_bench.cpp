// The one-shot effects in a frame: 20 explosions of 308 pieces each moving on the game's queue,
// and a boss warp swirling the 1,536 pixels of four 16 × 24 characters (target: under 1 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/fx/Explode.h"
#include "ent/fx/WarpBoss.h"
#include "game/Data.h"
#include "bench_game.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "h3d/impl/MemoryManager.h"
#include "hxd/Res.h"
#include "hxd/System.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/MainLoop.h"
#include "sdl/Sdl.h"

namespace fx_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No"},{"id":"Full"}]},{"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[],"lines":[]},{"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Field","names":"Field","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Field","time":0,"width":64,"height":64,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";

// The game in the level "Field", made once.
Game& game() { return bench_game::game("fx_bench", kDatabase, "Field", 0); }

rt::Ref<ent::Entity> shown(double x, double y, int w, int h) {
    auto frame = h2d::Tile::fromColor(0x20C040, w, h)->sub(0, 0, w, h, -w / 2, -h);
    auto kind = ent::EntityKind::withObject(ent::EntityKind::ESprite, rt::Array::of({rt::Value(frame)}));
    return rt::create<ent::Entity>(kind, x, y);
}

void BM_Explosions20x308(benchmark::State& st) {
    Game& g = game();
    g.mode = Game::TopDown;
    auto fill = [] {
        std::vector<rt::Ref<ent::fx::Explode>> out;
        for (int i = 0; i < 20; i++) {
            auto e = shown(4 + i % 10 * 4, 10 + i / 10 * 6, 32, 32);
            out.push_back(rt::create<ent::fx::Explode>(e.get(), std::nullopt, std::nullopt, nullptr, 0.3));
            e->remove();
        }
        return out;
    };
    auto bursts = fill();
    int steps = 0;
    for (auto _ : st) {
        bench_game::setClock();
        g.event->update(1);
        // The pieces live about 20 steps: a fresh set after 10, outside the timing.
        if (++steps == 10) {
            st.PauseTiming();
            // Until the bursts have ended (the game's queue has callbacks of its own that never do).
            auto live = [&] {
                for (auto& b : bursts)
                    if (b->burst && !b->burst->parts.empty()) return true;
                return false;
            };
            for (int i = 0; i < 2000 && live(); i++) g.event->update(1);
            g.event->update(1);  // the ended bursts let go of their batches
            bursts = fill();
            steps = 0;
            st.ResumeTiming();
        }
    }
    st.counters["pieces"] = 20 * 308;
}
BENCHMARK(BM_Explosions20x308);

void BM_PortalSwirl4(benchmark::State& st) {
    Game& g = game();
    auto fill = [] {
        std::vector<rt::Ref<ent::Entity>> chars;
        for (int i = 0; i < 4; i++) chars.push_back(shown(20 + i, 20, 16, 24));
        return rt::create<ent::fx::WarpBoss>(21.0, 22.0, chars);
    };
    auto portal = fill();
    int steps = 0;
    for (auto _ : st) {
        bench_game::setClock();
        portal->update(1);
        g.event->update(1);
        // A fresh capture every 60 steps, while most pixels still swirl.
        if (++steps == 60) {
            st.PauseTiming();
            for (int i = 0; i < 2000 && g.event->hasEvents(); i++) {
                portal->update(1);
                g.event->update(1);
            }
            portal->remove();
            ent::Entity::releaseRemoved();
            portal = fill();
            steps = 0;
            st.ResumeTiming();
        }
    }
    st.counters["pixels"] = 4 * 16 * 24;
}
BENCHMARK(BM_PortalSwirl4);

}  // namespace
}  // namespace fx_bench
