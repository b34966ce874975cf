// The creature families and their shots: one frame of 200 monsters of the families (spiders,
// creepers, moles, shells, bears, skeletons, zombies, ectoplasms, ghosts, wind spirits, blue
// flames, eye plants) each through its whole update, together with 300 shots in flight (eye bolts,
// nuts, shurikens, webs, tornadoes, spores), a shot that ends replaced by a new one in the same
// frame, on a 64 × 64 level with scattered walls, the hero walled in a corner out of their reach.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_game.h"
#include "ent/z/Mob.h"
#include "ent/z/Projectile.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "hxd/Math.h"
#include "hxd/Timer.h"
#include "map/CollideKind.h"
#include "map/Level.h"

namespace zcreatures_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No","icon":{"x":0,"y":0}},{"id":"Full","icon":{"x":1,"y":0}}]},
 {"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[{"name":"id","typeStr":"0"},{"name":"image","typeStr":"14"}],"lines":[
  {"id":"ZSpider","name":"Spider","life":4,"attack":2,"defense":0,"flags":0,"xp":3,"image":{"file":"past/monsters/spider.png","size":16,"x":0,"y":0}},
  {"id":"ZCreeper","name":"Creeper","life":4,"attack":0,"defense":0,"flags":0,"xp":4,"image":{"file":"past/monsters/creeper.png","size":16,"x":0,"y":0}},
  {"id":"ZMole","name":"Mole","life":3,"attack":1,"defense":0,"flags":0,"xp":3,"image":{"file":"past/monsters/mole.png","size":16,"x":0,"y":0}},
  {"id":"ZShell","name":"Shell","life":5,"attack":2,"defense":2,"flags":0,"xp":4,"image":{"file":"past/monsters/shell.png","size":16,"x":0,"y":0}},
  {"id":"ZBear","name":"Bear","life":12,"attack":3,"defense":1,"flags":0,"xp":8,"image":{"file":"past/monsters/blackbear.png","size":16,"x":0,"y":0}},
  {"id":"ZSkeleton","name":"Skeleton","life":31,"attack":2,"defense":0,"flags":0,"xp":5,"image":{"file":"past/monsters/skeleton.png","size":16,"x":0,"y":0}},
  {"id":"ZZombie","name":"Zombie","life":3,"attack":2,"defense":0,"flags":0,"xp":3,"image":{"file":"past/monsters/zombie.png","size":16,"x":0,"y":0}},
  {"id":"ZEctoplasm","name":"Ectoplasm","life":3,"attack":1,"defense":0,"flags":0,"xp":2,"image":{"file":"past/monsters/ectoplasm.png","size":16,"x":0,"y":0}},
  {"id":"ZGhost","name":"Ghost","life":3,"attack":2,"defense":0,"flags":0,"xp":10,"image":{"file":"past/monsters/ghost.png","size":16,"x":0,"y":0}},
  {"id":"ZSpirit","name":"Wind spirit","life":4,"attack":2,"defense":0,"flags":0,"xp":5,"image":{"file":"past/monsters/windspirit.png","size":16,"x":0,"y":0}},
  {"id":"ZBlueFlame","name":"Blue flame","life":2,"attack":1,"defense":0,"flags":0,"xp":2,"image":{"file":"past/monsters/ghost fire.png","size":16,"x":0,"y":0}},
  {"id":"ZEyePlant","name":"Eye plant","life":4,"attack":2,"defense":0,"flags":0,"xp":4,"image":{"file":"past/monsters/eyeplant.png","size":16,"x":0,"y":0}}]},
 {"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Field","names":"Field","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Field","time":0,"width":64,"height":64,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";

const char* const KINDS[] = {"ZSpider", "ZCreeper", "ZMole",  "ZShell",   "ZBear",      "ZSkeleton",
                             "ZZombie", "ZEctoplasm", "ZGhost", "ZSpirit", "ZBlueFlame", "ZEyePlant"};

Game& game() { return bench_game::game("zcreatures_bench", kDatabase, "Field", 0); }

struct Pack {
    rt::Ref<map::Level> level;
    std::vector<rt::Ref<ent::z::Mob>> mobs;
    std::vector<rt::Ref<ent::z::Projectile>> shots;
    size_t made = 0;  // shots made so far, the kind and place of the next one
};

bool open(const map::Level& lv, double x, double y) {
    int cx = int(x), cy = int(y);
    return lv.collideTag->cells[size_t(cx + cy * lv.width)] == map::CollideKind::No;
}

// A shot of the next kind in turn, from a monster's place, flying a turn's fraction away.
rt::Ref<ent::z::Projectile> shot(Pack& p) {
    using namespace ent::z::projectiles;
    size_t i = p.made++;
    auto& owner = p.mobs[i % p.mobs.size()];
    double x = owner->sprite->x, y = owner->sprite->y, a = double(i % 16) * M_PI / 8;
    rt::Ref<ent::Entity> o(owner);
    switch (i % 6) {
        case 0: return rt::create<EyeBolt>(o, true, x, y, a);
        case 1: return rt::create<Nut>(o, x, y, a);
        case 2: return rt::create<Shuriken>(o, x, y, a);
        case 3: return rt::create<SpiderWeb>(o, x, y);
        case 4: return rt::create<Tornado>(o, true, x, y);
        default: return rt::create<Spore>(o, std::nullopt, x, y, a);
    }
}

Pack& pack() {
    static Pack* p = nullptr;
    if (p) return *p;
    Game& g = game();
    p = new Pack();
    auto entry = rt::create<rt::Anon>();
    entry->set(rt::String("id"), rt::Value(rt::String("Field")));
    p->level = rt::create<map::Level>(rt::Value(entry), nullptr);
    map::Level& lv = *p->level;
    const int N = 64;
    lv.width = lv.height = N;
    lv.collideTag = rt::create<map::CollideTags>(N * N, map::CollideKind::No);
    lv.extraCollide = rt::create<map::CollideTags>(N * N, map::CollideKind::No);
    hxd::Math::seedRandom(5);
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            bool border = x == 0 || y == 0 || x == N - 1 || y == N - 1;
            bool corner = x <= 4 && y <= 4 && (x == 4 || y == 4);  // the hero's pen
            if (border || corner || (x > 5 && y > 5 && hxd::Math::random() < 0.05))
                lv.collideTag->cells[size_t(x + y * N)] = map::CollideKind::Full;
        }
    // Made in the game's own level, whose scene their sprites need; run in this one.
    g.hero->sprite->set_x(2.5);
    g.hero->sprite->set_y(2.5);
    for (int i = 0; i < 200; i++) {
        double x, y;
        do {
            x = 6.5 + int(hxd::Math::random() * (N - 8)), y = 6.5 + int(hxd::Math::random() * (N - 8));
        } while (!open(lv, x, y));
        p->mobs.push_back(ent::z::Mob::create(rt::String(KINDS[size_t(i) % std::size(KINDS)]), x, y));
    }
    for (int i = 0; i < 300; i++) p->shots.push_back(shot(*p));
    return *p;
}

// One frame: every monster's update, then every shot's, the ended shots replaced.
void BM_CreaturesAndShotsFrame(benchmark::State& st) {
    Game& g = game();
    Pack& p = pack();
    auto saved = g.level;
    g.level = p.level;
    hxd::Timer::deltaT = 1.0 / 60;
    g.dt = 1;
    size_t replaced = 0;
    for (auto _ : st) {
        for (auto& m : p.mobs)
            if (!m->isRemoved()) m->update(1);
        for (auto& s : p.shots) {
            if (!s->isRemoved()) s->update(1);
            if (s->isRemoved()) {
                g.level = saved;
                s = shot(p);
                g.level = p.level;
                replaced++;
            }
        }
        g.hero->life = 1000;
    }
    g.level = saved;
    int alive = 0;
    for (auto& m : p.mobs) alive += !m->isRemoved();
    st.counters["monsters"] = double(alive);
    st.counters["shots"] = double(p.shots.size());
    st.counters["replaced/frame"] = benchmark::Counter(double(replaced) / double(st.iterations()));
}
BENCHMARK(BM_CreaturesAndShotsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zcreatures_bench
