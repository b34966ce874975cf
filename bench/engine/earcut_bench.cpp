// Polygon triangulation: a 1,000-point concave outline with two holes (hashed ear tests), and a
// 60-point outline as the vector graphics fill it (plain ear tests), on one reused triangulator.
#include <benchmark/benchmark.h>

#include <cmath>

#include "hxd/earcut/Earcut.h"

namespace {

struct P {
    double x, y;
};

void ring(std::vector<P>& out, int n, double cx, double cy, double r1, double r2, bool reverse) {
    for (int k = 0; k < n; k++) {
        double a = 2 * M_PI * (reverse ? n - k : k) / n, r = k % 2 ? r2 : r1;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}

void BM_ThousandPointsWithTwoHoles(benchmark::State& state) {
    std::vector<P> pts;
    ring(pts, 800, 0, 0, 1000, 900, false);
    std::vector<int> holes{int(pts.size())};
    ring(pts, 100, -400, 0, 200, 180, true);
    holes.push_back(int(pts.size()));
    ring(pts, 100, 400, 0, 200, 180, true);
    hxd::earcut::Earcut e;
    for (auto _ : state) benchmark::DoNotOptimize(e.triangulate(pts, &holes).data());
    state.SetItemsProcessed(state.iterations() * int64_t(pts.size()));
}
BENCHMARK(BM_ThousandPointsWithTwoHoles);

void BM_SixtyPointOutline(benchmark::State& state) {
    std::vector<P> pts;
    ring(pts, 60, 0, 0, 100, 70, false);
    hxd::earcut::Earcut e;
    for (auto _ : state) benchmark::DoNotOptimize(e.triangulate(pts).data());
    state.SetItemsProcessed(state.iterations() * int64_t(pts.size()));
}
BENCHMARK(BM_SixtyPointOutline);

}  // namespace
