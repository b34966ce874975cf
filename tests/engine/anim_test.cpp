// Animations and skin data without the GPU: vertex weights and skin splits, the frame-advance rule
// (events once per loop in order, the end callback, loop and pause), key interpolation and what
// sync writes into the scene, and the transitions, blends and smoothing built on them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "failure.h"
#include "geom_test_util.h"
#include "h3d/Quat.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "h3d/anim/Transition.h"
#include "h3d/mat/Material.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/UVDelta.h"
#include "h3d/mat/Pass.h"

namespace anim_test {

using h3d::anim::Animation;
using h3d::anim::AnimationEvent;
using h3d::anim::Joint;
using h3d::anim::LinearAnimation;
using h3d::anim::LinearFrame;
using h3d::scene::Object;
using h3d::scene::SceneContext;
using rt::Ref;

namespace {

constexpr double kPi = std::numbers::pi;

Ref<Joint> joint(const char* name) {
    auto j = rt::create<Joint>();
    j->name = name;
    return j;
}

// What the scene's frame walk does with an animation: feed it the time until none is left.
void play(Animation& a, double dt) {
    while (dt > 0 && a.isPlaying()) dt = a.update(dt);
}

LinearFrame at(double tx, double ty = 0, double tz = 0) {
    LinearFrame f;
    f.tx = tx, f.ty = ty, f.tz = tz;
    return f;
}

LinearFrame rotZ(double angle, double tx = 0) {
    h3d::Quat q;
    q.initRotate(0, 0, angle);
    LinearFrame f = at(tx);
    f.qx = q.x, f.qy = q.y, f.qz = q.z, f.qw = q.w;
    return f;
}

void expectRotZ(const h3d::Matrix& m, double angle, double tx = 0) {
    h3d::Quat q;
    q.initRotate(0, 0, angle);
    h3d::Matrix want;
    q.saveToMatrix(want);
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++) EXPECT_NEAR(m.values()[i * 4 + k], want.values()[i * 4 + k], 1e-9) << i << k;
    EXPECT_NEAR(m._41, tx, 1e-9);
}

}  // namespace

TEST(AnimSkin, InitWeightsKeepsTheHeaviestAndNumbersJointsAsMet) {
    auto skin = rt::create<h3d::anim::Skin>("s", 4, 3);
    auto a = joint("a"), b = joint("b"), c = joint("c"), d = joint("d"), e = joint("e"), f = joint("f");
    skin->setJoints({a, b, c, d, e, f}, {a});
    EXPECT_EQ(skin->namedJoints.size(), 6u);
    auto& env = *skin->envelop;
    env.resize(3);  // vertex 3 is a hole
    env[0] = {{b, 0.3}, {d, 0.1}, {a, 0.5}, {c, 0.2}};
    env[1] = {{d, 0.4}};
    env[2] = {{e, 0.5}, {f, 0.5}};  // equal weights: the later one comes first
    skin->initWeights();
    EXPECT_FALSE(skin->envelop);
    std::vector<Joint*> bound;
    for (auto& j : skin->boundJoints) bound.push_back(j.get());
    EXPECT_EQ(bound, (std::vector<Joint*>{a.get(), b.get(), c.get(), d.get(), f.get(), e.get()}));
    EXPECT_EQ(skin->vertexJoints, (std::vector<int32_t>{0, 1, 2, 3, 0, 0, 4, 5, 0, 0, 0, 0}));
    std::vector<double> w = {0.5, 0.3, 0.2, 1, 0, 0, 0.5, 0.5, 0, 0, 0, 0};
    for (size_t i = 0; i < w.size(); i++) EXPECT_NEAR(skin->vertexWeights[i], w[i], 1e-12) << i;
}

namespace {

// A skin whose vertex v is bound to joint number joints[v] alone (weight 0 where joints[v] < 0).
Ref<h3d::anim::Skin> boundSkin(int jointCount, const std::vector<int>& joints) {
    auto skin = rt::create<h3d::anim::Skin>("s", int(joints.size()), 1);
    std::vector<Ref<Joint>> all;
    for (int i = 0; i < jointCount; i++) {
        auto j = joint(std::string(1, char('A' + i)).c_str());
        j->index = i;
        j->bindIndex = i;
        all.push_back(j);
    }
    skin->setJoints(all, {all[0]});
    skin->boundJoints = all;
    for (size_t v = 0; v < joints.size(); v++) {
        skin->vertexJoints[v] = joints[v] < 0 ? 0 : joints[v];
        skin->vertexWeights[v] = joints[v] < 0 ? 0 : 1;
    }
    return skin;
}

// The joint names of each split, by palette slot.
std::vector<std::string> splitNames(const h3d::anim::Skin& s) {
    std::vector<std::string> out;
    for (auto& sp : *s.splitJoints) {
        std::string n = std::to_string(sp.material) + ":";
        for (auto& j : sp.joints) n += j->name.utf8();
        out.push_back(n);
    }
    return out;
}

}  // namespace

TEST(AnimSkin, SplitGroupsTrianglesAndRenumbersVertices) {
    // Vertices 0..3 on joints A..D, vertex 4 with no weight at all; joint E binds nothing (it
    // takes slot 0 without entering any split).
    const std::vector<int> verts = {0, 1, 2, 3, -1};
    struct Case {
        const char* what;
        std::vector<int32_t> index;
        std::vector<int32_t> materials;
        int maxBones;
        std::vector<std::string> splits;
        std::vector<int32_t> groups;
    };
    const Case cases[] = {
        // {A,B} and {A,B,C} share one group whichever comes first; the weightless vertex adds nothing.
        {"smaller first", {0, 1, 4, 0, 1, 2, 3, 3, 3}, {0, 0, 0}, 3, {"0:ABC", "0:D"}, {0, 0, 1}},
        {"larger first", {0, 1, 2, 0, 1, 4, 3, 3, 3}, {0, 0, 0}, 3, {"0:ABC", "0:D"}, {0, 0, 1}},
        // Equal joints in two materials never share a group; a joint in both gets one slot.
        {"materials apart", {0, 1, 1, 0, 1, 1, 2, 3, 3}, {0, 1, 1}, 4, {"0:AB", "1:ABCD"}, {0, 1, 1}},
        // Groups that fit together are merged: {A},{B},{C},{D} into pairs of two.
        // Full ties go to the later pair: C with D first, then A with B.
        {"merged to fit", {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}, {}, 2, {"0:AB", "0:CD"}, {0, 0, 1, 1}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto skin = boundSkin(5, verts);
        auto before = skin->vertexJoints;
        std::vector<Joint*> byVertex;
        for (int32_t b : before) byVertex.push_back(skin->boundJoints[size_t(b)].get());
        ASSERT_TRUE(skin->split(c.maxBones, c.index, c.materials.empty() ? nullptr : &c.materials));
        EXPECT_EQ(splitNames(*skin), c.splits);
        EXPECT_EQ(skin->triangleGroups, c.groups);
        // One rewritten table serves every split: the slot names the same joint in the vertex's split.
        for (size_t t = 0; t < c.index.size() / 3; t++) {
            auto& sp = (*skin->splitJoints)[size_t(skin->triangleGroups[t])];
            for (int k = 0; k < 3; k++) {
                int32_t v = c.index[t * 3 + size_t(k)];
                if (verts[size_t(v)] < 0) continue;
                EXPECT_EQ(sp.joints[size_t(skin->vertexJoints[size_t(v)])].get(), byVertex[size_t(v)]);
            }
        }
        EXPECT_TRUE(skin->split(1, c.index));  // already split
    }

    // Enough bones: nothing changes.
    auto skin = boundSkin(4, verts);
    auto before = skin->vertexJoints;
    EXPECT_FALSE(skin->split(4, {0, 1, 2, 2, 3, 3}));
    EXPECT_FALSE(skin->splitJoints);
    EXPECT_EQ(skin->vertexJoints, before);

    // Three groups sharing joints pairwise cannot give each joint one slot in two bones.
    auto ring = boundSkin(3, {0, 1, 2});
    std::vector<int32_t> mats = {0, 1, 2};
    EXPECT_EQ(test::failure([&] { ring->split(2, {0, 1, 1, 1, 2, 2, 0, 2, 2}, &mats); }),
              "Failed to assign index while spliting skin");
}

TEST(AnimTimeline, EventsFireOncePerLoopInOrder) {
    auto a = rt::create<Animation>("walk", 10, 10);
    a->setEvents({{2, "a"}, {5, "c"}, {2, "b"}, {9, "last"}});
    a->initInstance();
    std::vector<std::string> fired;
    a->onEvent = [&](rt::String t) { fired.push_back(t.utf8() + "@" + std::to_string(int(a->frame))); };
    for (int i = 0; i < 7; i++) play(*a, 0.35);  // 2.45 s: frame 24.5
    EXPECT_EQ(fired, (std::vector<std::string>{"a@2", "b@2", "c@5", "last@9", "a@2", "b@2", "c@5", "last@9", "a@2",
                                               "b@2"}));
    EXPECT_NEAR(a->frame, 4.5, 1e-9);

    // An event consumes the time up to it; the rest of the frame goes on after it.
    auto b = rt::create<Animation>("b", 10, 10);
    b->setEvents({{2, "x"}});
    b->initInstance();
    b->onEvent = [](rt::String) {};
    b->setFrame(1.5);
    EXPECT_NEAR(b->update(0.2), 0.15, 1e-12);
    EXPECT_EQ(b->frame, 2);
    // An event past the frame count is kept; frames beyond the end never fire.
    b->setEvents({{12, "never"}});
    EXPECT_EQ(b->events->count(12), 1u);
    bool fired12 = false;
    b->onEvent = [&](rt::String) { fired12 = true; };
    for (int i = 0; i < 30; i++) play(*b, 0.1);
    EXPECT_FALSE(fired12);
}

// The events hold what the list gave, whatever the frame count says: an animation of 2^31 - 1
// frames with one event at frame 2e9 holds one frame of texts (not a slot per frame), and the
// event fires when its frame comes.
TEST(AnimTimeline, EventsHoldOnlyTheirFramesWhateverTheFrameCount) {
    auto a = rt::create<Animation>("long", INT32_MAX, 30);
    a->setEvents({{2000000000, "late"}, {-3, "before"}});
    ASSERT_TRUE(a->events);
    EXPECT_EQ(a->events->size(), 1u);
    a->initInstance();
    std::vector<std::string> fired;
    a->onEvent = [&](rt::String t) { fired.push_back(t.utf8() + "@" + std::to_string(int64_t(a->frame))); };
    a->setFrame(2000000000 - 15);
    play(*a, 1);
    EXPECT_EQ(fired, (std::vector<std::string>{"late@2000000000"}));
    EXPECT_NEAR(a->frame, 2000000015, 1e-3) << "the rest of the second plays on past the event";
}

TEST(AnimTimeline, EndCallbackLoopAndPause) {
    struct Step {
        double dt;
        double left;   // what update returns
        double frame;  // the frame after it
        int ends;      // end callbacks so far
    };
    struct Case {
        const char* what;
        bool loop;
        bool withEnd;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"no callback, no loop: stops at the frame count", false, false, {{0.5, 0, 5, 0}, {0.7, 0, 10, 0}, {0.3, 0, 10, 0}}},
        {"no callback, loop: wraps", true, false, {{0.5, 0, 5, 0}, {0.7, 0, 2, 0}}},
        // The step that crosses the end stops there, calls once and returns 0; later steps find the
        // end behind them.
        {"callback, no loop", false, true, {{0.5, 0, 5, 0}, {0.7, 0, 10, 1}, {0.3, 0, 10, 1}}},
        {"callback, loop: back to 0 with the time left", true, true, {{0.5, 0, 5, 0}, {0.7, 0.2, 0, 1}, {0.2, 0, 2, 1}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = rt::create<Animation>("a", 10, 10);
        a->loop = c.loop;
        a->initInstance();
        int ends = 0;
        if (c.withEnd) a->onAnimEnd = [&] { ends++; };
        for (auto& s : c.steps) {
            EXPECT_NEAR(a->update(s.dt), s.left, 1e-9);
            EXPECT_NEAR(a->frame, s.frame, 1e-9);
            EXPECT_EQ(ends, s.ends);
        }
    }

    // An event on the last frame fires, the frame comes back, and the end runs in the same update.
    auto a = rt::create<Animation>("a", 10, 10);
    a->setEvents({{9, "last"}});
    a->initInstance();
    std::vector<std::string> log;
    a->onEvent = [&](rt::String t) { log.push_back(t.utf8()); };
    a->onAnimEnd = [&] { log.push_back("end"); };
    a->setFrame(8.5);
    EXPECT_NEAR(a->update(0.2), 0.05, 1e-9);
    EXPECT_EQ(log, (std::vector<std::string>{"last", "end"}));
    EXPECT_EQ(a->frame, 0);

    // An end callback that pauses: the rest of the time is handed back but nothing plays on.
    a->onEvent = nullptr;
    a->onAnimEnd = [&] { a->pause = true; };
    a->setFrame(9.5);
    play(*a, 1);
    EXPECT_EQ(a->frame, 10);

    struct Wrap {
        double in, out;
    };
    for (Wrap w : {Wrap{-1, 9}, Wrap{25, 5}, Wrap{10, 10}, Wrap{20, 10}, Wrap{-10, 0}, Wrap{3.5, 3.5}}) {
        a->setFrame(w.in);
        EXPECT_NEAR(a->frame, w.out, 1e-12) << w.in;
        EXPECT_EQ(a->lastEvent, -1);
    }
    a->pause = false;
    a->speed = 0.0000005;
    EXPECT_FALSE(a->isPlaying());
    a->speed = -1;
    EXPECT_TRUE(a->isPlaying());

    auto tmpl = rt::create<Animation>("t", 10, 10);
    EXPECT_EQ(test::failure([&] { tmpl->update(0.1); }), "You must instanciate this animation first");
    EXPECT_EQ(test::failure([&] { tmpl->sync(); }), "assert");
}

TEST(AnimLinear, KeysAndInterpolation) {
    struct Case {
        bool loop;
        double frame;
        int f1, f2;
        double k;
        double tx;  // key n has tx = 10 n
    };
    const Case cases[] = {
        {true, 9.5, 9, 0, 0.5, 45},  {false, 9, 8, 9, 1, 90}, {false, 9.5, 8, 9, 1.5, 95},
        {false, 10, 9, 9, 0, 90},    {true, 3.25, 3, 4, 0.25, 32.5}, {false, 0, 0, 1, 0, 0},
    };
    std::vector<LinearFrame> keys;
    for (int i = 0; i < 10; i++) keys.push_back(at(10 * i));
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + (c.loop ? " loop" : ""));
        auto root = rt::create<Object>();
        auto box = rt::create<Object>(root);
        box->name = "box";
        auto a = rt::create<LinearAnimation>("move", 10, 10);
        a->loop = c.loop;
        a->addCurve("box", keys, false, false);
        auto inst = root->playAnimation(a).cast<LinearAnimation>();
        inst->frame = c.frame;
        int f1 = 0, f2 = 0;
        double k = 0;
        inst->keysAt(f1, f2, k);
        EXPECT_EQ(f1, c.f1);
        EXPECT_EQ(f2, c.f2);
        EXPECT_NEAR(k, c.k, 1e-12);
        inst->sync();
        ASSERT_TRUE(box->defaultTransform);
        EXPECT_NEAR(box->defaultTransform->_41, c.tx, 1e-9);
        EXPECT_TRUE(box->get_posChanged());
    }
}

TEST(AnimLinear, RotationUvAlphaAndProperties) {
    auto root = rt::create<Object>();
    auto arm = rt::create<Object>(root);
    arm->name = "arm";
    auto mat = rt::create<h3d::mat::Material>();
    auto card = rt::create<h3d::scene::Mesh>(nullptr, mat, root);
    card->name = "card";
    auto eye = rt::create<Object>(root);
    eye->name = "eye";
    auto a = rt::create<LinearAnimation>("all", 2, 10);
    a->resPath = "models/x.hmd";
    // A key pair with a negative dot product: the second key is the negated 90 degree turn.
    LinearFrame k1 = rotZ(kPi / 2);
    k1.qx = -k1.qx, k1.qy = -k1.qy, k1.qz = -k1.qz, k1.qw = -k1.qw;
    a->addCurve("arm", {rotZ(0), k1}, true, false);
    a->addUVCurve("card", {0.9, 0.25, 0.1, 0.75});
    a->addAlphaCurve("card", {1, 0});
    a->addPropCurve("eye", "FOVY", {30, 50});
    a->addCurve("nobody", {at(1)}, false, false);
    auto inst = root->playAnimation(a).cast<LinearAnimation>();
    EXPECT_EQ(inst->resPath, "models/x.hmd");
    // Unknown targets are dropped when bound; a property track needs no target.
    std::vector<std::string> names;
    for (auto& o : inst->objects) names.push_back(o->objectName.utf8());
    // Sorted: tracks without transform keys count as 10 keys, before the arm's two.
    EXPECT_EQ(names, (std::vector<std::string>{"card", "card", "eye", "arm"}));
    EXPECT_EQ(inst->getPropValue("eye", "FOVY"), rt::Value(30.0));

    inst->frame = 0.5;
    inst->sync();
    expectRotZ(*arm->defaultTransform, kPi / 4);  // the short arc: 45 degrees, not 225
    auto* uv = mat->mainPass()->getShader<h3d::shader::UVDelta>();
    ASSERT_TRUE(uv);
    EXPECT_NEAR(uv->uvDelta->x, 0, 1e-12);    // 0.9 then 0.1: across the wrap
    EXPECT_NEAR(uv->uvDelta->y, 0.5, 1e-12);  // 0.25 then 0.75
    EXPECT_NEAR(mat->mshader->color->w, 0.5, 1e-12);
    EXPECT_EQ(mat->blendMode, h2d::BlendMode::Alpha);
    EXPECT_EQ(inst->getPropValue("eye", "FOVY"), rt::Value(40.0));
    EXPECT_TRUE(inst->getPropValue("arm", "FOVY").isNull());

    // Alpha keys need a mesh.
    auto b = rt::create<LinearAnimation>("fade", 2, 10);
    b->addAlphaCurve("arm", {1, 0});
    EXPECT_EQ(test::failure([&] { root->playAnimation(b); }), "arm should be a mesh (for alpha animation)");

    // Tracks with many keys first, single keys last, key-less tracks as if they had 10.
    auto c = rt::create<LinearAnimation>("order", 12, 10);
    c->addCurve("arm", {at(1)}, false, false);
    c->addPropCurve("arm", "p", {1, 2});
    c->addCurve("card", std::vector<LinearFrame>(12), false, false);
    auto ci = root->playAnimation(c);
    auto* first = static_cast<h3d::anim::LinearObject*>(ci->objects[0].get());
    auto* last = static_cast<h3d::anim::LinearObject*>(ci->objects[2].get());
    EXPECT_EQ(first->objectName, "card");
    EXPECT_TRUE(last->frames && last->frames->size() == 1);
    // Templates and instances share their key lists.
    EXPECT_EQ(static_cast<h3d::anim::LinearObject*>(c->objects[2].get())->frames.get(), first->frames.get());

    // Once synchronised, single-key tracks are not written again.
    ci->sync();
    auto other = h3d::Matrix::I();
    arm->set_defaultTransform(other);
    ci->frame = 3;
    ci->sync();
    EXPECT_EQ(arm->defaultTransform, other);
}

TEST(AnimCompose, TransitionTimelineAndBlendByName) {
    auto four = rt::create<LinearAnimation>("four", 4, 10);
    auto six = rt::create<LinearAnimation>("six", 6, 10);
    auto t = rt::create<h3d::anim::Transition>("mix", four, six);
    EXPECT_EQ(t->frameCount, 12);
    EXPECT_EQ(t->name, "mix(four,six)");
    t->setFrame(7);
    EXPECT_EQ(four->frame, 3);
    EXPECT_EQ(six->frame, 1);
    EXPECT_EQ(test::failure([&] { t->sync(true); }), "Decompose not supported on transition");
    EXPECT_EQ(t->clone()->name, "mix(four,six)");

    // anim1 moves along x, anim2 along y; the map gives the arm to anim2.
    auto root = rt::create<Object>();
    auto arm = rt::create<Object>(root);
    auto leg = rt::create<Object>(root);
    arm->name = "arm";
    leg->name = "leg";
    auto walk = rt::create<LinearAnimation>("walk", 10, 10);
    auto wave = rt::create<LinearAnimation>("wave", 10, 10);
    std::vector<LinearFrame> alongX, alongY;
    for (int i = 0; i < 10; i++) alongX.push_back(at(i)), alongY.push_back(at(0, i));
    for (const char* n : {"arm", "leg"}) {
        walk->addCurve(n, alongX, false, false);
        wave->addCurve(n, alongY, false, false);
    }
    auto map = std::make_shared<std::unordered_map<rt::String, bool>>();
    (*map)["arm"] = true;
    auto blend = rt::create<h3d::anim::SimpleBlend>(walk->createInstance(root.get()), wave->createInstance(root.get()), map);
    EXPECT_TRUE(blend->isInstance);
    root->switchToAnimation(blend);
    auto ctx = rt::createEmpty<SceneContext>();
    ctx->visibleFlag = true;
    ctx->frame = 1;
    ctx->elapsedTime = 0.3;
    root->syncRec(*ctx);
    EXPECT_NEAR(blend->frame, 3, 1e-9);
    EXPECT_NEAR(arm->defaultTransform->_41, 0, 1e-9);
    EXPECT_NEAR(arm->defaultTransform->_42, 3, 1e-9);
    EXPECT_NEAR(leg->defaultTransform->_41, 3, 1e-9);
    EXPECT_NEAR(leg->defaultTransform->_42, 0, 1e-9);

    // A blend made from templates plays instances of both.
    auto tmplBlend = rt::create<h3d::anim::SimpleBlend>(walk, wave, map);
    EXPECT_FALSE(tmplBlend->isInstance);
    auto inst = root->playAnimation(tmplBlend);
    EXPECT_TRUE(inst->isInstance);
    root->stopAnimation();
}

// Frame counts come from model files (a model of single-key objects may claim any count): the
// common count is found at once and refused past 32 bits instead of wrapping or stepping for minutes.
TEST(AnimCompose, TransitionFrameCountsAreBounded) {
    struct Case {
        int32_t a, b;
        int32_t frames;  // 0: refused
    } cases[] = {
        {46341, 46340, 2147441940},
        {1, 2147483647, 2147483647},
        {65536, 65537, 0},  // 4295098368 once wrapped to 131072
        {2147483647, 2147483646, 0},
    };
    for (const Case& c : cases) {
        auto a = rt::create<LinearAnimation>("a", c.a, 30);
        auto b = rt::create<LinearAnimation>("b", c.b, 30);
        if (c.frames) {
            EXPECT_EQ(rt::create<h3d::anim::Transition>("t", a, b)->frameCount, c.frames) << c.a << " " << c.b;
        } else {
            std::string lcm = std::to_string(int64_t(c.a) * c.b);
            EXPECT_EQ(test::failure([&] { rt::create<h3d::anim::Transition>("t", a, b); }),
                      "Transition of a (" + std::to_string(c.a) + " frames) and b (" + std::to_string(c.b) +
                          " frames): their common frame count " + lcm + " is too large");
        }
    }
}

TEST(AnimCompose, SmoothTargetFadesIntoTheTarget) {
    auto root = rt::create<Object>();
    auto arm = rt::create<Object>(root);
    auto leg = rt::create<Object>(root);
    arm->name = "arm";
    leg->name = "leg";
    // The arm starts at x = 0 turned 170 degrees; the leg has no pose of its own yet.
    auto start = rt::create<LinearAnimation>("start", 1, 10);
    start->addCurve("arm", {rotZ(kPi * 170 / 180)}, true, false);
    root->playAnimation(start)->sync();

    auto target = rt::create<LinearAnimation>("target", 10, 10);
    target->addCurve("arm", {rotZ(-kPi * 170 / 180, 10)}, true, false);
    target->addCurve("leg", {at(0, 4)}, false, false);
    auto smooth = rt::create<h3d::anim::SmoothTarget>(target->createInstance(root.get()), 0.5);
    EXPECT_EQ(smooth->name, "SmoothTarget(target)");
    int ends = 0;
    smooth->onAnimEnd = [&] { ends++; };
    root->switchToAnimation(smooth);
    auto ctx = rt::createEmpty<SceneContext>();
    ctx->visibleFlag = true;
    ctx->frame = 1;
    ctx->elapsedTime = 0.25;
    root->syncRec(*ctx);
    // Half way: the midpoint of the translations, and the short way round (through 180 degrees).
    EXPECT_NEAR(smooth->blend, 0.5, 1e-12);
    expectRotZ(*arm->defaultTransform, kPi, 5);
    // No start pose: the target's pose at once.
    EXPECT_NEAR(leg->defaultTransform->_42, 4, 1e-12);
    EXPECT_NEAR(leg->defaultTransform->_11, 1, 1e-12);
    EXPECT_EQ(ends, 0);

    ctx->frame = 2;
    ctx->elapsedTime = 0.3;
    root->syncRec(*ctx);
    EXPECT_EQ(smooth->blend, 1);
    EXPECT_EQ(ends, 1);
    expectRotZ(*arm->defaultTransform, -kPi * 170 / 180, 10);

    EXPECT_EQ(test::failure([&] { smooth->sync(true); }), "assert");
    EXPECT_EQ(test::failure([&] { rt::create<h3d::anim::SmoothTarget>(target); }), "Target should be instance");
    root->stopAnimation();
}

// An animation whose end plays another in its place (an object's "active" back to its rest pose)
// is replaced while it runs: the scene walk finishes the old one's step and keeps the new one.
TEST(AnimCompose, AnEndThatPlaysAnotherAnimationReplacesTheRunningOne) {
    auto root = rt::create<Object>();
    root->name = "root";
    auto once = rt::create<LinearAnimation>("once", 2, 10);
    once->addCurve("root", {at(0), at(1)}, false, false);
    auto rest = rt::create<LinearAnimation>("rest", 4, 10);
    rest->addCurve("root", {at(5), at(6), at(7), at(8)}, false, false);
    int ends = 0;
    {
        auto inst = root->playAnimation(once);
        inst->loop = false;
        Object* r = root.get();
        inst->onAnimEnd = [r, rest, &ends] {
            ends++;
            r->playAnimation(rest);  // drops the running instance's last reference
        };
    }
    auto ctx = rt::createEmpty<SceneContext>();
    ctx->visibleFlag = true;
    ctx->frame = 1;
    ctx->elapsedTime = 0.3;  // beyond the 0.2 s of "once"
    root->syncRec(*ctx);
    EXPECT_EQ(ends, 1);
    ASSERT_TRUE(root->currentAnimation);
    EXPECT_EQ(root->currentAnimation->name, rt::String("rest"));
    root->stopAnimation();
}

TEST(AnimCompose, InstancesFreeWithTheirObjects) {
    long before = rt::Object::liveObjects();
    {
        auto root = rt::create<Object>();
        auto arm = rt::create<Object>(root);
        arm->name = "arm";
        root->name = "root";
        auto a = rt::create<LinearAnimation>("a", 2, 10);
        a->addCurve("arm", {at(0), at(1)}, false, false);
        a->addCurve("root", {at(0), at(1)}, false, false);  // the object it is bound to
        auto inst = root->playAnimation(a);
        inst->onAnimEnd = [root] { root->stopAnimation(); };  // holds the object
        root->dispose();
    }
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

}  // namespace anim_test
