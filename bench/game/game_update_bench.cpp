// One frame of the game object with 1,000 entities: the whole update, and the entity pass alone with
// the allocations it makes counted (none expected); the level's collision per frame: 200 monsters
// walking on a 128 × 128 level, each step resolved by `recal`; 300 fighters moving through the
// level's push-out among each other and testing hits. The HUD's update with every gauge shown and
// five windows open, and the speech box laying out 2,000 characters.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <cmath>
#include <vector>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "h2d/col/Bounds.h"
#include "ent/EntityKind.h"
#include "game/Data.h"
#include "bench_game.h"
#include "game/Game.h"
#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "h3d/impl/MemoryManager.h"
#include "hxd/Res.h"
#include "h2d/HtmlText.h"
#include "h2d/Scene.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "ui/Banners.h"
#include "ui/Bar.h"
#include "ui/Dialog.h"
#include "ui/UI.h"
#include "rt/MainLoop.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_BENCH_NO_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_BENCH_NO_COUNT 1
#endif

namespace game_update_bench {
namespace {
long allocations = 0;
}  // namespace
}  // namespace game_update_bench

namespace bench_game {
bool traceBigAllocations = false;
int traceFrame = 0;
}  // namespace bench_game

#ifndef QV_BENCH_NO_COUNT
extern "C" void* __libc_malloc(std::size_t n);
extern "C" void __libc_free(void* p);

namespace game_update_bench {
namespace {
// An allocator for the live blocks' tables that takes from the C library directly: the tables'
// own memory is neither counted nor recorded.
template <class T>
struct LibcAllocator {
    using value_type = T;
    LibcAllocator() = default;
    template <class U>
    LibcAllocator(const LibcAllocator<U>&) {}
    T* allocate(std::size_t n) {
        void* p = __libc_malloc(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { __libc_free(p); }
    template <class U>
    bool operator==(const LibcAllocator<U>&) const { return true; }
};

// The blocks allocated while the live trace records (QV_BENCH_LIVE), with their call stacks.
namespace live {
constexpr int kDepth = 32, kSkipped = 2;  // the recording and malloc themselves
struct Stack {
    void* frames[kDepth];
    int depth = 0;
};
struct Block {
    std::size_t size;
    uint64_t stack;
};
template <class K, class V>
using Table = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, LibcAllocator<std::pair<const K, V>>>;
std::atomic<bool> on{false};
std::mutex lock;
Table<void*, Block>* blocks = nullptr;
Table<uint64_t, Stack>* stacks = nullptr;
thread_local bool recording = false;

void record(void* p, std::size_t n) {
    if (!p || !on.load(std::memory_order_relaxed) || recording) return;
    recording = true;
    Stack st;
    st.depth = backtrace(st.frames, kDepth);
    uint64_t h = 1469598103934665603ull;
    for (int i = kSkipped; i < st.depth; i++) h = (h ^ uint64_t(reinterpret_cast<uintptr_t>(st.frames[i]))) * 1099511628211ull;
    {
        std::lock_guard<std::mutex> g(lock);
        if (blocks) {
            stacks->try_emplace(h, st);
            (*blocks)[p] = Block{n, h};
        }
    }
    recording = false;
}

void forget(void* p) {
    if (!p || !on.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> g(lock);
    if (blocks) blocks->erase(p);
}
}  // namespace live

// The call stack of a big allocation (see bench_game::traceBigAllocations). Printing it may
// allocate (the unwinder's first load): those allocations are not traced again.
thread_local bool tracing = false;
void traceBig(const char* how, std::size_t n) {
    // QV_BENCH_BIG=1 traces from 1 MiB; a larger number is the threshold in KiB.
    static const std::size_t big = [] {
        const char* v = std::getenv("QV_BENCH_BIG");
        if (!v) return std::size_t(0);
        long kib = std::atol(v);
        return std::size_t(kib > 1 ? kib : 1024) * 1024;
    }();
    if (!big || n < big || !bench_game::traceBigAllocations || tracing) return;
    tracing = true;
    char line[128];
    int len = std::snprintf(line, sizeof line, "big allocation at frame %d: %s of %zu KiB\n", bench_game::traceFrame,
                            how, n / 1024);
    if (len > 0) (void)!write(2, line, size_t(len));
    void* frames[48];
    int depth = backtrace(frames, 48);
    backtrace_symbols_fd(frames, depth, 2);
    tracing = false;
}
}  // namespace
}  // namespace game_update_bench

// Every allocation of the program goes through malloc (operator new and the strings' buffers
// alike); the benchmarks read the count around what they measure. calloc and realloc are not
// counted: they are here for the trace of big allocations alone.
extern "C" void* __libc_malloc(std::size_t n);
extern "C" void* __libc_calloc(std::size_t n, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t n);
extern "C" void __libc_free(void* p);
extern "C" void* malloc(std::size_t n) {
    game_update_bench::allocations++;
    game_update_bench::traceBig("malloc", n);
    void* p = __libc_malloc(n);
    game_update_bench::live::record(p, n);
    return p;
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
    game_update_bench::traceBig("calloc", n * size);
    void* p = __libc_calloc(n, size);
    game_update_bench::live::record(p, n * size);
    return p;
}
extern "C" void* realloc(void* p, std::size_t n) {
    game_update_bench::traceBig("realloc", n);
    game_update_bench::live::forget(p);
    void* q = __libc_realloc(p, n);
    game_update_bench::live::record(q, n);
    return q;
}
extern "C" void free(void* p) {
    game_update_bench::live::forget(p);
    __libc_free(p);
}

void bench_game::traceLiveBlocks(int frame) {
    namespace live = game_update_bench::live;
    static const std::pair<int, int> window = [] {
        const char* v = std::getenv("QV_BENCH_LIVE");
        int from = 0, to = 0;
        if (!v || std::sscanf(v, "%d:%d", &from, &to) != 2 || to <= from) return std::make_pair(0, 0);
        return std::make_pair(from, to);
    }();
    if (window.second == 0) return;
    if (frame == window.first && !live::blocks) {
        void* warm[2];
        backtrace(warm, 2);  // the unwinder's first load allocates: before the recording starts
        std::lock_guard<std::mutex> g(live::lock);
        live::blocks = new (__libc_malloc(sizeof(live::Table<void*, live::Block>))) live::Table<void*, live::Block>();
        live::stacks = new (__libc_malloc(sizeof(live::Table<uint64_t, live::Stack>))) live::Table<uint64_t, live::Stack>();
        live::on = true;
        return;
    }
    if (frame != window.second || !live::blocks) return;
    live::on = false;
    std::lock_guard<std::mutex> g(live::lock);
    // The blocks still alive, summed by call stack, largest first.
    live::Table<uint64_t, std::pair<std::size_t, long>> byStack;
    std::size_t total = 0;
    for (auto& [p, b] : *live::blocks) {
        auto& e = byStack[b.stack];
        e.first += b.size;
        e.second++;
        total += b.size;
    }
    // And summed by the module that asked: the innermost frame outside the C and C++ libraries (the
    // game's program or the GL driver).
    live::Table<std::string_view, std::size_t> byModule;
    for (auto& [h, e] : byStack) {
        auto& st = (*live::stacks)[h];
        std::string_view module = "?";
        for (int i = live::kSkipped; i < st.depth; i++) {
            Dl_info info{};
            if (!dladdr(st.frames[i], &info) || !info.dli_fname) continue;
            std::string_view name = info.dli_fname;
            name = name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
            module = name;
            if (name.find("libstdc++") == std::string_view::npos && name.find("libc.so") == std::string_view::npos) break;
        }
        byModule[module] += e.first;
    }
    std::vector<std::pair<std::size_t, uint64_t>, game_update_bench::LibcAllocator<std::pair<std::size_t, uint64_t>>> order;
    for (auto& [h, e] : byStack) order.emplace_back(e.first, h);
    std::sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
    char line[160];
    int len = std::snprintf(line, sizeof line, "live blocks allocated from frame %d, alive at frame %d: %zu KiB in %zu blocks, %zu call stacks\n",
                            window.first, window.second, total / 1024, live::blocks->size(), order.size());
    if (len > 0) (void)!write(2, line, size_t(len));
    for (auto& [module, bytes] : byModule) {
        len = std::snprintf(line, sizeof line, "live: %zu KiB asked by %.*s\n", bytes / 1024, int(module.size()), module.data());
        if (len > 0) (void)!write(2, line, size_t(len));
    }
    for (size_t i = 0; i < order.size() && i < 25; i++) {
        auto& st = (*live::stacks)[order[i].second];
        len = std::snprintf(line, sizeof line, "live: %zu KiB in %ld blocks from\n", order[i].first / 1024, byStack[order[i].second].second);
        if (len > 0) (void)!write(2, line, size_t(len));
        backtrace_symbols_fd(st.frames + live::kSkipped, st.depth - live::kSkipped, 2);
    }
}
#else
void bench_game::traceLiveBlocks(int) {}
#endif
#undef QV_BENCH_NO_COUNT

namespace game_update_bench {
namespace {

const char* kDatabase = R"({"sheets":[
 {"name":"collide","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"No","icon":{"x":0,"y":0}}]},{"name":"stats","columns":[],"lines":[]},
 {"name":"monster","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Bat","image":{"file":"extra/none.png","size":16,"x":0,"y":0}}]},{"name":"npc","columns":[],"lines":[]},
 {"name":"active","columns":[],"lines":[]},{"name":"item","columns":[],"lines":[]},
 {"name":"enigma","columns":[],"lines":[]},{"name":"card","columns":[],"lines":[]},
 {"name":"deck","columns":[],"lines":[]},
 {"name":"levelEntry","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"Field","names":"Field","kind":0,"music":null,"groupWith":null}]},
 {"name":"levelData","columns":[],"lines":[{"layers":[],"level":"Field","time":0,"width":64,"height":64,"flags":0,
   "backgroundColor":0,"collide":"","triggers":[]}]}],"customTypes":[]})";

// A game in the level "Field" with 1,000 entities besides the hero; made once.
Game& game() {
    return bench_game::game("game_bench", kDatabase, "Field", 0, -1, -1, [](Game&) {
        for (int i = 0; i < 1000; i++)
            rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), double(i % 64), double(i / 64));
    });
}

void BM_GameUpdate1000(benchmark::State& st) {
    Game& g = game();
    long allocs = 0;
    for (auto _ : st) {
        bench_game::setClock();
        long before = allocations;
        g.update(1);
        allocs += allocations - before;
    }
    st.counters["entities"] = double(g.entities.size());
    // The statistics' look-ups by name allocate; the entity pass does not.
    st.counters["allocs/frame"] = double(allocs) / double(st.iterations());
}
BENCHMARK(BM_GameUpdate1000);

// The entity pass of a frame of 4 (three sub-steps), with the allocations made during it.
void BM_EntityPass1000(benchmark::State& st) {
    Game& g = game();
    long allocs = 0;
    for (auto _ : st) {
        bench_game::setClock();
        long before = allocations;
        g.updateEntities(4);
        allocs += allocations - before;
    }
    st.counters["allocs/frame"] = double(allocs) / double(st.iterations());
}
BENCHMARK(BM_EntityPass1000);

// A level of 128 × 128 cells (walls, halves, small blocks, slopes and corners scattered over 12 %
// of it) over the game, with 200 monsters as its colliding entities; made once.
struct Field {
    Game* game = nullptr;  // the game it was made over
    rt::Ref<map::Level> level;
    std::vector<double> vx, vy;
};

uint32_t seed = 12345;
double rnd() {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24);
}

Field& field() {
    static Field* f = nullptr;
    Game& g = game();
    if (f && f->game == &g) return *f;
    delete f;
    f = new Field();
    f->game = &g;
    auto entry = rt::create<rt::Anon>();
    entry->set(rt::String("id"), rt::Value(rt::String("Field")));
    f->level = rt::create<map::Level>(rt::Value(entry), nullptr);
    map::Level& lv = *f->level;
    const int N = 128;
    lv.width = lv.height = N;
    lv.collideTag = rt::create<map::CollideTags>(N * N, map::CollideKind::No);
    lv.extraCollide = rt::create<map::CollideTags>(N * N, map::CollideKind::No);
    const map::CollideKind scatter[] = {map::CollideKind::Full,        map::CollideKind::HalfBottom,
                                        map::CollideKind::Small,       map::CollideKind::BottomRight,
                                        map::CollideKind::CornerTL,    map::CollideKind::HalfLeft};
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            bool border = x == 0 || y == 0 || x == N - 1 || y == N - 1;
            if (border || rnd() < 0.12)
                lv.collideTag->cells[size_t(x + y * N)] = border ? map::CollideKind::Full : scatter[int(rnd() * 6)];
        }
    g.collides.clear();
    for (int i = 0; i < 200; i++) {
        int cx, cy;
        do {
            cx = 1 + int(rnd() * (N - 2)), cy = 1 + int(rnd() * (N - 2));
        } while (lv.collideTag->cells[size_t(cx + cy * N)] != map::CollideKind::No);
        // Plain entities: a monster kind would size its bounds from a sheet this database lacks.
        auto e = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), cx + 0.5, cy + 0.5);
        e->remove();  // not updated by the game's frames: only this benchmark moves them
        e->collideBounds->set(-0.3, -0.3, 0.3, 0.3);
        g.collides.push_back(e);
        double a = rnd() * 2 * M_PI, v = 0.05 + rnd() * 0.05;
        f->vx.push_back(v * std::cos(a));
        f->vy.push_back(v * std::sin(a));
    }
    return *f;
}

// One frame: every monster steps, then the level resolves its collisions against the cells and
// the other 199; one that collided turns to a new direction.
void BM_LevelRecal200On128(benchmark::State& st) {
    Field& f = field();
    auto& list = Game::inst->collides;
    long hits = 0;
    for (auto _ : st) {
        for (size_t i = 0; i < list.size(); i++) {
            ent::Entity& e = *list[i];
            e.sprite->x += f.vx[i];
            e.sprite->y += f.vy[i];
            if (f.level->recal(e, f.vx[i], f.vy[i])) {
                hits++;
                double a = rnd() * 2 * M_PI, v = std::hypot(f.vx[i], f.vy[i]);
                f.vx[i] = v * std::cos(a), f.vy[i] = v * std::sin(a);
            }
        }
    }
    st.counters["entities"] = double(list.size());
    st.counters["hits/frame"] = double(hits) / double(st.iterations());
}
BENCHMARK(BM_LevelRecal200On128)->Unit(benchmark::kMicrosecond);

// The counter itself: one new entity per iteration must count its allocations.
void BM_AllocationCounterProbe(benchmark::State& st) {
    game();  // an entity joins the current game
    long allocs = 0;
    for (auto _ : st) {
        long before = allocations;
        auto e = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), 0.0, 0.0);
        allocs += allocations - before;
        benchmark::DoNotOptimize(e.get());
    }
    st.counters["allocs/iteration"] = double(allocs) / double(st.iterations());
}
BENCHMARK(BM_AllocationCounterProbe);

// 300 colliding fighters in a 20 × 15 grid: each step every one moves a little (the level's
// push-out against walls and the other fighters), tests a hit on its neighbour and runs its update.
void BM_Fighters300MoveAndHit(benchmark::State& st) {
    Game& g = game();
    std::vector<rt::Ref<ent::FighterBase>> fighters;
    for (int i = 0; i < 300; i++) {
        auto f = rt::create<ent::FighterBase>(ent::EntityKind::mob(rt::String("Bat")), 2.0 + (i % 20) * 3, 2.0 + (i / 20) * 4);
        f->initBounds(0.8, 0.8, 1, 1);
        f->set_isCollide(true);
        fighters.push_back(f);
    }
    long allocs = 0, hits = 0;
    double t = 0;
    for (auto _ : st) {
        bench_game::setClock();
        g.dt = 1;
        long before = allocations;
        t += 0.05;
        for (size_t i = 0; i < fighters.size(); i++) {
            auto& f = *fighters[i];
            double a = t + double(i);
            f.move(std::cos(a) * 0.05, std::sin(a) * 0.05);
            hits += f.hit(fighters[(i + 1) % fighters.size()].get());
            f.update(1);
        }
        allocs += allocations - before;
    }
    for (auto& f : fighters) f->remove();
    benchmark::DoNotOptimize(hits);
    st.counters["fighters"] = double(fighters.size());
    st.counters["allocs/step"] = double(allocs) / double(st.iterations());
}
BENCHMARK(BM_Fighters300MoveAndHit);

}  // namespace

// The HUD's frame with the status, gold, power, air, shoot and boss gauges shown, a countdown
// running and five windows open (two announcements, a speech box, an ally banner, a strip).
void BM_HudUpdateFiveWindows(benchmark::State& st) {
    Game& g = game();
    ui::UI& hud = *g.ui;
    std::vector<rt::Ref<ui::Window>> open = {
        rt::create<ui::Announce>(rt::String("One")), rt::create<ui::Announce>(rt::String("Two")),
        rt::create<ui::Dialog>(rt::String("A speech box that stays open while the frames run.")),
        rt::create<ui::AllyJoin>(rt::String("Deza"), rt::String("Deza joins")),
        rt::create<ui::Achieve>(nullptr, rt::String("Title"), rt::String("Text"))};
    for (auto& w : open) {
        if (auto* a = dynamic_cast<ui::Announce*>(w.get())) a->canSkip = false;
    }
    hud.airBar.root->visible = true;
    hud.shootBar->visible = true;
    hud.bossBar = rt::create<ui::Bar>(ui::BarKind::BossLife, hud.s2d);
    hud.showGold = true;
    hud.startTimer(nullptr, 10);
    for (auto _ : st) {
        bench_game::setClock();
        hud.update(1);
    }
    st.counters["windows"] = double(hud.windows.size());
    for (auto& w : open) w->remove();
    hud.removeBossBar();
    hud.removeTip();
    hud.showGold = false;
}
BENCHMARK(BM_HudUpdateFiveWindows);

// Preparing and wrapping a 2,000-character speech in the HUD font (the box's own word wrap,
// measuring words as plain text as the box does).
void BM_DialogLayout2000(benchmark::State& st) {
    Game& g = game();
    std::string text;
    while (text.size() < 2000) text += "The quick fox jumps over the lazy dog ? Again ! ";
    text.resize(2000);
    auto t = rt::create<h2d::Text>(g.ui->getFont());
    rt::String s(text);
    size_t lines = 0;
    for (auto _ : st) {
        auto prepared = ui::Dialog::prepare(s);
        auto out = ui::Dialog::wrap(prepared, 227, [&t](const rt::String& w) { return double(t->calcTextWidth(w)); });
        lines = out.size();
        benchmark::DoNotOptimize(out);
    }
    st.counters["lines"] = double(lines);
}
BENCHMARK(BM_DialogLayout2000);

}  // namespace game_update_bench
