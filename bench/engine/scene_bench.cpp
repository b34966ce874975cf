// Hot paths of the 3D scene core: the per-frame walk over a moving tree, and the camera update.
#include <benchmark/benchmark.h>

#include "h3d/Camera.h"
#include "h3d/scene/Object.h"

namespace scene_bench {

using h3d::scene::Object;

// A root with 10 branches of 10 branches of 10 leaves (1111 nodes); the root moves every frame,
// so every world matrix is recomputed.
static void SceneSyncRecMovingTree(benchmark::State& st) {
    auto root = rt::create<Object>();
    for (int i = 0; i < 10; i++) {
        auto a = rt::create<Object>(root);
        a->setRotate(0, 0, i);
        for (int j = 0; j < 10; j++) {
            auto b = rt::create<Object>(a);
            b->set_x(j);
            for (int k = 0; k < 10; k++) rt::create<Object>(b)->setScale(1 + k);
        }
    }
    auto ctx = rt::createEmpty<h3d::scene::SceneContext>();
    ctx->elapsedTime = 1.0 / 60;
    ctx->visibleFlag = true;
    for (auto _ : st) {
        ctx->frame++;
        root->set_x(ctx->frame * 0.01);
        root->syncRec(*ctx);
    }
    st.SetItemsProcessed(st.iterations() * 1111);
}
BENCHMARK(SceneSyncRecMovingTree);

// A still tree: the walk only visits.
static void SceneSyncRecStillTree(benchmark::State& st) {
    auto root = rt::create<Object>();
    for (int i = 0; i < 1110; i++) rt::create<Object>(i < 10 ? root : root->getChildAt(i % 10));
    auto ctx = rt::createEmpty<h3d::scene::SceneContext>();
    for (auto _ : st) {
        ctx->frame++;
        root->syncRec(*ctx);
    }
    st.SetItemsProcessed(st.iterations() * 1111);
}
BENCHMARK(SceneSyncRecStillTree);

static void CameraUpdate(benchmark::State& st) {
    auto c = rt::create<h3d::Camera>();
    double t = 0;
    for (auto _ : st) {
        c->pos->x = t += 0.001;
        c->update();
        benchmark::DoNotOptimize(c->m->_11);
    }
}
BENCHMARK(CameraUpdate);

}  // namespace scene_bench
