// Guards: one frame of 30 patrollers watching the hero on a 64 × 64 level with scattered walls, each
// turned towards him so that every test runs to its end: the touch test, the cone and the line of
// sight at the alarm's 3 tiles and at the check's 8 tiles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_game.h"
#include "ent/z/monsters/Guard.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "map/CollideKind.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Enum.h"

namespace zguard_bench {
namespace {

// Times the sight and touch tests of a ring of guards around a standing hero. The first call for
// the guards scatters walls over the game's own level, places the hero and builds the ring; later
// calls return the same list. The timed loop then only queries the guards and never updates them,
// so positions and facings stay as the setup left them.
const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No","icon":{"x":0,"y":0}},{"id":"Full","icon":{"x":1,"y":0}},{"id":"Shade","icon":{"x":2,"y":0}}]},
 {"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"ZGuard","name":"Guard","life":12,"attack":3,"defense":2,"flags":0,"xp":1}]},
 {"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Ward","names":"Ward","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Ward","time":0,"width":64,"height":64,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";

Game& game() { return bench_game::game("zguard_bench", kDatabase, "Ward", 0); }

// Builds the list on the first call and keeps it for the life of the process. It rewrites the
// collision of `g.level` in place and moves the hero, so it must run before timing starts.
std::vector<rt::Ref<ent::z::monsters::Guard>>& guards() {
    static std::vector<rt::Ref<ent::z::monsters::Guard>>* list = nullptr;
    if (list) return *list;
    list = new std::vector<rt::Ref<ent::z::monsters::Guard>>();
    Game& g = game();
    map::Level& lv = *g.level;
    const int N = 64;
    // The arrays take the level's own size while the loops below run to N, so the 64 × 64 in the
    // database row and N must change together.
    lv.collideTag = rt::create<map::CollideTags>(size_t(lv.width * lv.height), map::CollideKind::No);
    lv.extraCollide = rt::create<map::CollideTags>(size_t(lv.width * lv.height), map::CollideKind::No);
    // A fixed seed gives the same walls on every run, which keeps timings comparable.
    hxd::Math::seedRandom(5);
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++)
            if (hxd::Math::random() < 0.03 && x % 4 != 1) lv.setCollide(x, y, rt::String("Full"));
    g.hero->sprite->set_x(32.5);
    g.hero->sprite->set_y(32.9);
    // 30 sentries around the hero, 2 to 7 tiles away, each on a one-cell corridor of its own.
    for (int i = 0; i < 30; i++) {
        // Steps of 12 degrees, with the distance cycling from 2 to 7. For i = 7 the angle is 84
        // degrees and d = 3, which lands in cell (32, 35).
        double a = i * 2 * M_PI / 30, d = 2 + (i % 6);
        int cx = int(32.5 + d * std::cos(a)), cy = int(32.9 + d * std::sin(a));
        // The scatter may have put a wall in this cell.
        lv.setCollide(cx, cy, rt::String("No"));
        std::vector<rt::Value> args = {rt::toValue(Direction::Right), rt::Value(), rt::Value()};
        lv.triggers.push_back(rt::create<map::Trigger>(cx, cy, 1, 1, Action::info().createIndex(Action::Patrol, args)));
        // The same offsets within the cell as the hero's, so guard and hero lie whole tiles apart
        // on both axes.
        auto m = ent::z::Mob::create(rt::String("ZGuard"), cx + 0.5, cy + 0.9);
        auto gd = rt::Ref<ent::z::monsters::Guard>(dynamic_cast<ent::z::monsters::Guard*>(m.get()));
        m->remove();  // only this benchmark runs them
        gd->orientTo(g.hero.get());
        // Takes the final angle at once, since no update follows that could turn the guard
        // gradually.
        gd->set_rotation(gd->targetRotation);
        list->push_back(gd);
    }
    return *list;
}

void BM_GuardsWatch30(benchmark::State& st) {
    Game& g = game();
    auto& gs = guards();
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    int seen = 0;
    for (auto _ : st) {
        // Reset on each pass, so the counter reports one pass, at most 30, and not a running sum.
        seen = 0;
        for (auto& gd : gs) {
            // Each result gets its own variable so that `||` cannot skip the later tests.
            bool touch = gd->collide(g.hero.get());
            bool near = gd->canSeeHero(3);
            bool far = gd->canSeeHero(8);
            seen += touch || near || far;
        }
        benchmark::DoNotOptimize(seen);
    }
    st.counters["guards"] = double(gs.size());
    st.counters["seeing"] = double(seen);
}
BENCHMARK(BM_GuardsWatch30);

}  // namespace
}  // namespace zguard_bench
