// A particle system of 10,000 particles, one frame at a time: the effect code's update (moving
// every particle, recycling the tenth that dies each frame through the pool) and the draw's CPU
// part (projected depths, the merge sort of the live list, the quad vertices).
//
// Figures on the shared 8-core machine under heavy load (CPU time per frame of 10,000 particles):
// the update 68 us; update, depths, sort and quad vertices 1.7 ms; the sort alone of a list in
// random order 1.3 ms (a merge of the linked list itself took 4.4 ms: every step missed the cache).
#include <benchmark/benchmark.h>

#include <random>

#include "h2d/Tile.h"
#include "h3d/Matrix.h"
#include "h3d/parts/Particles.h"

namespace particles_bench {

using h3d::parts::Particle;
using h3d::parts::Particles;

constexpr int kCount = 10000;

rt::Ref<Particles> makeSystem(h3d::parts::SortMode mode) {
    auto ps = rt::create<Particles>();
    auto t = rt::create<h2d::Tile>(nullptr, 0, 0, 16, 16);
    t->u2 = t->v2 = 1;
    ps->frames = {t};
    ps->sortMode = mode;
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> d(-1, 1);
    for (int i = 0; i < kCount; i++) {
        Particle* p = ps->alloc();
        p->x = d(rng) * 10, p->y = d(rng) * 10, p->z = d(rng) * 10;
        p->dx = d(rng), p->dy = d(rng), p->dz = d(rng);
        p->time = 1 + (i % 10);
    }
    return ps;
}

// A perspective-like matrix: depth = z / w with w depending on x, y and z.
rt::Ref<h3d::Matrix> camera() {
    auto m = rt::create<h3d::Matrix>();
    m->identity();
    m->_14 = 0.01, m->_24 = 0.02, m->_34 = 0.05, m->_44 = 2;
    return m;
}

// Moves every particle; the ones whose time runs out are removed and as many new ones emitted.
void step(Particles& ps, double dt) {
    int dead = 0;
    for (Particle* p = ps.head; p;) {
        Particle* n = p->next;
        p->x += p->dx * dt, p->y += p->dy * dt, p->z += p->dz * dt;
        p->time -= 1;
        if (p->time <= 0) {
            p->remove();
            dead++;
        }
        p = n;
    }
    for (int i = 0; i < dead; i++) {
        Particle* p = ps.alloc();
        p->x = p->dy, p->y = p->dz, p->z = p->dx;
        p->time = 10;
    }
}

void Update10k(benchmark::State& st) {
    auto ps = makeSystem(h3d::parts::SortMode::Back);
    for (auto _ : st) {
        step(*ps, 1.0 / 60);
        benchmark::DoNotOptimize(ps->count);
    }
    st.SetItemsProcessed(st.iterations() * kCount);
}
BENCHMARK(Update10k)->Unit(benchmark::kMicrosecond);

// The draw's CPU work with depth sorting: the particles move between frames, so each sort has
// real work to do.
void SortAndBuild10k(benchmark::State& st) {
    auto ps = makeSystem(h3d::parts::SortMode::Sort);
    auto m = camera();
    for (auto _ : st) {
        step(*ps, 1.0 / 60);
        benchmark::DoNotOptimize(ps->buildVertices(m.get()));
    }
    st.SetItemsProcessed(st.iterations() * kCount);
}
BENCHMARK(SortAndBuild10k)->Unit(benchmark::kMicrosecond);

// The sort alone, of a list in a fresh random order each time (the worst the draw meets).
void SortOnly10k(benchmark::State& st) {
    auto ps = makeSystem(h3d::parts::SortMode::Back);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(0, 1);
    for (auto _ : st) {
        st.PauseTiming();
        for (Particle* p = ps->head; p; p = p->next) p->w = d(rng);
        st.ResumeTiming();
        ps->head = Particles::sort(ps->head);
        ps->tail = ps->head->prev;
        ps->head->prev = nullptr;
    }
    st.SetItemsProcessed(st.iterations() * kCount);
}
BENCHMARK(SortOnly10k)->Unit(benchmark::kMicrosecond);

}  // namespace particles_bench
