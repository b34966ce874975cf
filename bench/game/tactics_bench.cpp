// Tactics battle rules: the path map of a unit (`initPath`: the flood with its re-floods, then the
// strike range) and an enemy unit's whole decision (`iaTurn`: the path map, then the scored cells,
// the target and the destination) on a 64 × 64 level of scattered walls with 40 units, 20 a side,
// every one moving 8 cells; the board's snapshot is taken anew each time, as the controller does.
#include <benchmark/benchmark.h>

#include <vector>

#include "logic/TacticsRules.h"

namespace tactics_bench {
namespace {

using namespace logic::tactics;

struct Field {
    std::vector<uint8_t> walls;  // 64 × 64
    std::vector<Cell> players, enemies;
};

const Field& field() {
    static Field* f = nullptr;
    if (f) return *f;
    f = new Field();
    f->walls.assign(64 * 64, 0);
    uint32_t s = 12345;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    };
    for (int i = 0; i < 500; i++) f->walls[next() % (64 * 64)] = 1;
    for (int i = 0; i < 20; i++) {
        f->players.push_back({int32_t(8 + (i % 5) * 3), int32_t(40 + (i / 5) * 3)});
        f->enemies.push_back({int32_t(30 + (i % 5) * 3), int32_t(14 + (i / 5) * 3)});
    }
    for (auto& c : f->players) f->walls[size_t(c.x + c.y * 64)] = 0;
    for (auto& c : f->enemies) f->walls[size_t(c.x + c.y * 64)] = 0;
    return *f;
}

Board snapshot() {
    auto& f = field();
    Board b;
    b.resize(64, 64);
    for (size_t i = 0; i < f.walls.size(); i++) b.free[i] = !f.walls[i];
    for (auto& c : f.players) b.put(c.x, c.y, true);
    for (auto& c : f.enemies) b.put(c.x, c.y, false);
    return b;
}

Mover enemy(size_t i) {
    auto& f = field();
    Mover m;
    m.at = f.enemies[i];
    m.playerSide = false;
    m.moveDist = 8;
    m.rangeMax = 1;
    for (size_t j = 0; j < f.enemies.size(); j++)
        if (j != i) m.mates.push_back(f.enemies[j]);
    return m;
}

void BM_InitPath(benchmark::State& state) {
    PathMap map;
    size_t i = 0;
    for (auto _ : state) {
        auto b = snapshot();
        initPath(map, b, enemy(i++ % 20));
        benchmark::DoNotOptimize(map.v.data());
    }
}
BENCHMARK(BM_InitPath)->Unit(benchmark::kMicrosecond);

void BM_IaTurn(benchmark::State& state) {
    auto& f = field();
    PathMap map;
    std::vector<Foe> foes;
    for (auto& c : f.players) foes.push_back({c, c.x + 0.5, c.y + 1.0, 10, false});
    uint32_t s = 7;
    auto draw = [&s] {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / double(1 << 24);
    };
    size_t i = 0;
    for (auto _ : state) {
        size_t k = i++ % 20;
        auto b = snapshot();
        auto m = enemy(k);
        initPath(map, b, m);
        auto d = decide(map, 64, 64, m.at, 1, 1, m.at.x + 0.5, m.at.y + 1.0, f.enemies, foes, draw);
        benchmark::DoNotOptimize(d);
        auto path = d.dest ? getPath(map, 64, d.dest->x, d.dest->y) : std::vector<Cell>{};
        benchmark::DoNotOptimize(path.data());
    }
}
BENCHMARK(BM_IaTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tactics_bench
