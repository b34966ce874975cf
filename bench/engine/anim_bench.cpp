// One frame of 100 skinned instances, CPU side: each plays its own instance of a 30-frame
// animation of a 24-joint skeleton (a rotation key on every joint), so a frame is the animation
// update, the interpolation into the joints' local poses, and the skin update (absolute poses and
// palette). Also the palette alone, and a 50% smoothing between two animations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "h3d/Quat.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "h3d/anim/Transition.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Skin.h"

namespace anim_bench {

namespace {

constexpr int kJoints = 24, kFrames = 30, kInstances = 100;

// A skeleton of four chains of six joints under one root joint; every joint binds vertices.
rt::Ref<h3d::anim::Skin> skeleton() {
    auto s = rt::create<h3d::anim::Skin>("body", 0, 3);
    std::vector<rt::Ref<h3d::anim::Joint>> all;
    for (int i = 0; i < kJoints; i++) {
        auto j = rt::create<h3d::anim::Joint>();
        j->name = rt::String(("j" + std::to_string(i)).c_str());
        j->index = i;
        j->bindIndex = i;
        j->defMat = h3d::Matrix::I();
        j->defMat->_43 = i == 0 ? 0 : 0.5;
        j->transPos = h3d::Matrix::I();
        if (i > 0) j->parent = all[size_t(i % 6 == 1 ? 0 : i - 1)].get();
        all.push_back(j);
    }
    s->setJoints(all, {all[0]});
    s->boundJoints = all;
    return s;
}

rt::Ref<h3d::anim::LinearAnimation> wave(double amount) {
    auto a = rt::create<h3d::anim::LinearAnimation>("wave", kFrames, 30);
    for (int i = 0; i < kJoints; i++) {
        std::vector<h3d::anim::LinearFrame> keys;
        for (int f = 0; f < kFrames; f++) {
            h3d::Quat q;
            q.initRotate(amount * std::sin(f * 0.2 + i), 0, amount * std::cos(f * 0.3));
            h3d::anim::LinearFrame k;
            k.tz = i == 0 ? 0 : 0.5;
            k.qx = q.x, k.qy = q.y, k.qz = q.z, k.qw = q.w;
            keys.push_back(k);
        }
        a->addCurve(rt::String(("j" + std::to_string(i)).c_str()), keys, true, false);
    }
    return a;
}

struct Crowd {
    rt::Ref<h3d::scene::Object> root = rt::create<h3d::scene::Object>();
    rt::Ref<h3d::scene::SceneContext> ctx = rt::createEmpty<h3d::scene::SceneContext>();
    std::vector<rt::Ref<h3d::scene::Skin>> skins;
    Crowd() {
        auto data = skeleton();
        auto anim = wave(0.5);
        for (int i = 0; i < kInstances; i++) {
            auto s = rt::create<h3d::scene::Skin>(data, std::nullopt, root);
            s->setPosition(i % 10, i / 10, 0);
            auto inst = s->playAnimation(anim);
            inst->setFrame(i % kFrames);
            skins.push_back(s);
        }
        ctx->visibleFlag = true;
        ctx->elapsedTime = 1 / 60.0;
    }
    void frame() {
        ctx->frame++;
        root->syncRec(*ctx);
    }
};

}  // namespace

void BM_SkinnedInstancesFrame(benchmark::State& st) {
    Crowd c;
    for (auto _ : st) c.frame();
    st.SetItemsProcessed(st.iterations() * kInstances);
    st.counters["joints/s"] = benchmark::Counter(double(st.iterations()) * kInstances * kJoints, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkinnedInstancesFrame);

void BM_SkinPaletteOnly(benchmark::State& st) {
    Crowd c;
    c.frame();
    for (auto _ : st)
        for (auto& s : c.skins) {
            s->jointsUpdated = true;
            s->syncJoints();
        }
    st.SetItemsProcessed(st.iterations() * kInstances);
}
BENCHMARK(BM_SkinPaletteOnly);

void BM_SmoothHalfway(benchmark::State& st) {
    Crowd c;
    c.frame();
    auto other = wave(-0.5);
    for (auto& s : c.skins) s->switchToAnimation(rt::create<h3d::anim::SmoothTarget>(other->createInstance(s.get()), 1e9));
    for (auto _ : st) c.frame();
    st.SetItemsProcessed(st.iterations() * kInstances);
}
BENCHMARK(BM_SmoothHalfway);

}  // namespace anim_bench
