// Skinned meshes: a three-joint chain posed by an animation (joint positions and palette against
// hand-computed ones), joint nodes standing on bones, the pose-following ray collider, the
// palette size rule, the skin shader linked and compiled behind the mesh shaders, and a skinned
// strip drawn on the GL ES context that bends between two frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "failure.h"
#include "gpu_fixture.h"
#include "h3d/Buffer.h"
#include "h3d/Camera.h"
#include "h3d/Indexes.h"
#include "h3d/Quat.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "h3d/anim/Transition.h"
#include "h3d/col/Bounds.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/scene/Graphics.h"
#include "h3d/col/Polygon.h"
#include "h3d/col/Ray.h"
#include "h3d/col/SkinCollider.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/MeshPrimitive.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/scene/Scene.h"
#include "h3d/scene/Skin.h"
#include "h3d/shader/AmbientLight.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/DirLight.h"
#include "h3d/shader/NormalMap.h"
#include "h3d/shader/Skin.h"
#include "h3d/shader/Texture.h"
#include "hxd/Pixels.h"
#include "hxsl/Cache.h"
#include "hxsl/ShaderList.h"
#include "shared/hxsl_trees.h"
#include "image_fixtures.h"

namespace skin_mesh_test {

using h3d::Matrix;
using h3d::anim::LinearAnimation;
using h3d::anim::LinearFrame;
using h3d::scene::Object;
using h3d::scene::SceneContext;
using rt::Ref;

namespace {

constexpr double kPi = std::numbers::pi;

Ref<Matrix> translation(double x, double y, double z) {
    auto m = Matrix::I();
    m->_41 = x, m->_42 = y, m->_43 = z;
    return m;
}

// A chain root (at the origin) -> mid (1 up) -> tip (1 up), every joint bound, with the inverse
// bind matrices of that pose. Vertex v of the data is bound to joint v alone (slots 1, 2 unused).
Ref<h3d::anim::Skin> chain(int vertexCount = 3) {
    auto s = rt::create<h3d::anim::Skin>("chain", vertexCount, 3);
    std::vector<Ref<h3d::anim::Joint>> all;
    const char* names[] = {"root", "mid", "tip"};
    for (int i = 0; i < 3; i++) {
        auto j = rt::create<h3d::anim::Joint>();
        j->name = names[i];
        j->index = i;
        j->bindIndex = i;
        j->defMat = translation(0, 0, i == 0 ? 0 : 1);
        j->transPos = translation(0, 0, -i);
        if (i > 0) {
            j->parent = all.back().get();
            all.back()->subs.push_back(j);
        }
        all.push_back(j);
    }
    s->setJoints(all, {all[0]});
    s->boundJoints = all;
    for (int v = 0; v < vertexCount; v++) {
        s->vertexJoints[size_t(v) * 3] = v % 3;
        s->vertexWeights[size_t(v) * 3] = 1;
    }
    return s;
}

LinearFrame key(double tz, double angleX = 0) {
    h3d::Quat q;
    q.initRotate(angleX, 0, 0);
    LinearFrame f;
    f.tz = tz;
    f.qx = q.x, f.qy = q.y, f.qz = q.z, f.qw = q.w;
    return f;
}

// The mid joint turns a quarter about x from frame 0 to frame 1 and stays there.
Ref<LinearAnimation> bend() {
    auto a = rt::create<LinearAnimation>("bend", 3, 10);
    a->loop = false;
    a->addCurve("mid", {key(1), key(1, kPi / 2), key(1, kPi / 2)}, true, false);
    a->addCurve("tip", {key(1)}, true, false);
    return a;
}

void expectAt(const Matrix& m, double x, double y, double z) {
    EXPECT_NEAR(m._41, x, 1e-9);
    EXPECT_NEAR(m._42, y, 1e-9);
    EXPECT_NEAR(m._43, z, 1e-9);
}

// A primitive whose collider is the given triangles.
class TrianglesPrim : public h3d::prim::Primitive {
public:
    Ref<h3d::col::PolygonBuffer> poly;
    hxd::IRef<h3d::col::Collider> getCollider() override { return poly.get(); }
};

// The strip's geometry drawing one range of triangles per selected split (all without one).
class RangedPrim : public h3d::prim::MeshPrimitive {
public:
    std::vector<std::pair<int, int>> ranges;  // first triangle and count, by split
    int current = -1;
    void selectMaterial(int i) override { current = i; }
    void render(h3d::Engine& engine) override {
        bool one = current >= 0 && size_t(current) < ranges.size();
        engine.renderMultiBuffers(getBuffers(engine), indexes.get(), one ? ranges[size_t(current)].first : 0,
                                  one ? ranges[size_t(current)].second : -1);
    }
};

struct Frame {
    Ref<SceneContext> ctx = rt::createEmpty<SceneContext>();
    void step(Object& root, double dt) {
        ctx->visibleFlag = true;
        ctx->frame++;
        ctx->elapsedTime = dt;
        root.syncRec(*ctx);
    }
};

}  // namespace

TEST(SkinMesh, JointsFollowTheAnimation) {
    auto root = rt::create<Object>();
    auto skin = rt::create<h3d::scene::Skin>(chain(), std::nullopt, root);
    skin->setPosition(5, 0, 0);
    EXPECT_EQ(skin->getObjectByName("chain"), skin);
    skin->playAnimation(bend());
    Frame f;
    // Frame 0: the rest pose, moved with the skin.
    f.step(*root, 0);
    expectAt(*skin->currentAbsPose[1], 5, 0, 1);
    expectAt(*skin->currentAbsPose[2], 5, 0, 2);
    // Frame 0.5: the mid joint turned by 45 degrees; the tip, 1 up from it, leans towards -y.
    f.step(*root, 0.05);
    double h = std::sqrt(0.5);
    expectAt(*skin->currentAbsPose[1], 5, 0, 1);
    expectAt(*skin->currentAbsPose[2], 5, -h, 1 + h);
    // Frame 1: a quarter turn: (0, 0, 1) turned about x lands on (0, -1, 0).
    f.step(*root, 0.05);
    expectAt(*skin->currentAbsPose[2], 5, -1, 1);
    // The palette maps bind-pose points to posed ones: the tip's bind point, and one 1 above it.
    const Matrix& pal = *skin->currentPalette[2];
    auto moved = [&](double x, double y, double z) {
        return std::vector<double>{x * pal._11 + y * pal._21 + z * pal._31 + pal._41,
                                   x * pal._12 + y * pal._22 + z * pal._32 + pal._42,
                                   x * pal._13 + y * pal._23 + z * pal._33 + pal._43};
    };
    for (auto [p, want] : {std::pair{moved(0, 0, 2), std::vector<double>{5, -1, 1}},
                           std::pair{moved(0, 0, 3), std::vector<double>{5, -2, 1}}})
        for (int i = 0; i < 3; i++) EXPECT_NEAR(p[size_t(i)], want[size_t(i)], 1e-9);

    // A joint node stands on its bone; one found through it stands below it, and only below.
    auto tipNode = skin->getObjectByName("tip");
    ASSERT_TRUE(tipNode.cast<h3d::scene::Joint>());
    auto tipAbs = tipNode->getAbsPos();
    expectAt(*tipAbs, 5, -1, 1);
    auto midNode = skin->getObjectByName("mid");
    auto below = midNode->getObjectByName("tip");
    ASSERT_TRUE(below);
    EXPECT_EQ(below->parent, midNode.get());
    EXPECT_FALSE(midNode->getObjectByName("root"));
    EXPECT_FALSE(midNode->getObjectByName("nothing"));

    // A hidden skin keeps its last poses until it is shown or asked to sync while hidden.
    skin->currentAnimation->setFrame(0);
    skin->set_visible(false);
    f.step(*root, 0);
    expectAt(*skin->currentAbsPose[2], 5, -1, 1);
    skin->set_syncWhenHidden(true);
    f.step(*root, 0);
    expectAt(*skin->currentAbsPose[2], 5, 0, 2);

    // A retargeted joint keeps the animation's rotation with its default translation.
    auto data = chain();
    data->allJoints[2]->retargetAnim = true;
    auto far = rt::create<LinearAnimation>("far", 1, 10);
    far->addCurve("tip", {key(7, kPi / 2)}, true, false);
    auto s2 = rt::create<h3d::scene::Skin>(data, std::nullopt, root);
    s2->playAnimation(far);
    f.step(*root, 0);
    expectAt(*s2->currentAbsPose[2], 0, 0, 2);
    EXPECT_NEAR(s2->currentAbsPose[2]->_23, 1, 1e-9);  // turned
}

TEST(SkinMesh, SmoothingIntoAnotherAnimationLandsHalfway) {
    auto root = rt::create<Object>();
    auto skin = rt::create<h3d::scene::Skin>(chain(), std::nullopt, root);
    Frame f;
    auto rest = rt::create<LinearAnimation>("rest", 1, 10);
    rest->addCurve("mid", {key(1)}, true, false);
    skin->playAnimation(rest);
    f.step(*root, 0.1);
    auto up = rt::create<LinearAnimation>("up", 1, 10);
    up->addCurve("mid", {key(3)}, true, false);
    auto smooth = rt::create<h3d::anim::SmoothTarget>(up->createInstance(skin.get()), 0.5);
    skin->switchToAnimation(smooth);
    f.step(*root, 0.25);
    EXPECT_NEAR(smooth->blend, 0.5, 1e-12);
    expectAt(*skin->currentAbsPose[1], 0, 0, 2);  // half way from 1 to 3
    expectAt(*skin->currentAbsPose[2], 0, 0, 3);
    f.step(*root, 0.25);
    expectAt(*skin->currentAbsPose[1], 0, 0, 3);
}

TEST(SkinMesh, ColliderFollowsThePoseOncePerFrame) {
    auto root = rt::create<Object>();
    auto data = chain(3);
    // Three vertices a little above the tip, all bound to it; both windings, so either face hits.
    for (int v = 0; v < 3; v++) data->vertexJoints[size_t(v) * 3] = 2;
    auto prim = rt::create<TrianglesPrim>();
    prim->poly = rt::create<h3d::col::PolygonBuffer>();
    prim->poly->setData({-1, -1, 3, 1, -1, 3, 0, 1, 3}, {0, 1, 2, 0, 2, 1});
    data->primitive = prim;
    auto skin = rt::create<h3d::scene::Skin>(data, std::nullopt, root);
    skin->setPosition(5, 0, 0);
    EXPECT_EQ(test::failure([&] { skin->getLocalCollider(); }), "Not implemented");
    auto col = skin->getGlobalCollider();
    ASSERT_TRUE(dynamic_cast<h3d::col::SkinCollider*>(col.get()));
    auto down = rt::create<h3d::col::Ray>();
    down->set(5, 0, 10, 0, 0, -1);
    auto side = rt::create<h3d::col::Ray>();
    side->set(5, -10, 1, 0, 1, 0);

    skin->playAnimation(bend());
    Frame f;
    f.step(*root, 0);
    EXPECT_NEAR(col->rayIntersection(*down, true), 7, 1e-5);
    EXPECT_LT(col->rayIntersection(*side, true), 0);
    // Posed once per frame: a pose changed behind the skin's back is not seen in the same frame.
    skin->currentAbsPose[2]->_41 = 100;
    skin->currentPalette[2]->_41 = 100;
    EXPECT_NEAR(col->rayIntersection(*down, true), 7, 1e-5);
    // Bent a quarter turn: the triangle now stands in the plane y = -2, facing the side ray.
    f.step(*root, 0.1);
    EXPECT_LT(col->rayIntersection(*down, true), 0);
    EXPECT_NEAR(col->rayIntersection(*side, true), 8, 1e-5);
}

TEST(SkinMesh, PaletteSizeAndShaderPlacement) {
    auto big = [](int joints, std::vector<int> splits) {
        auto s = rt::create<h3d::anim::Skin>("big", 0, 3);
        std::vector<Ref<h3d::anim::Joint>> all;
        for (int i = 0; i < joints; i++) {
            auto j = rt::create<h3d::anim::Joint>();
            j->index = i;
            j->bindIndex = i;
            j->transPos = Matrix::I();
            j->defMat = Matrix::I();
            all.push_back(j);
        }
        s->setJoints(all, all);
        s->boundJoints = all;
        if (!splits.empty()) {
            s->splitJoints.emplace();
            for (int n : splits) s->splitJoints->push_back({0, std::vector<Ref<h3d::anim::Joint>>(all.begin(), all.begin() + n)});
        }
        return s;
    };
    auto mat = rt::create<h3d::mat::Material>();
    mat->set_normalMap(rt::createEmpty<h3d::mat::Texture>());  // no GPU here: a texture object alone
    auto s40 = rt::create<h3d::scene::Skin>(big(40, {}), std::vector<Ref<h3d::mat::Material>>{mat});
    EXPECT_EQ(s40->skinShader->MaxBones, 40);
    EXPECT_FALSE(mat->mainPass()->dynamicParameters);
    EXPECT_EQ(s40->currentPalette.size(), 40u);
    // The normal map's shader comes after the skin's in the pass.
    std::vector<std::string> order;
    for (auto* l = mat->mainPass()->getShadersRec(); l; l = l->next.get())
        order.push_back(l->s->getClass()->name().utf8());
    auto pos = [&](const char* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    EXPECT_LT(pos("h3d.shader.NormalMap"), pos("h3d.shader.Skin"));  // drawn list: later shaders first

    auto mat2 = rt::create<h3d::mat::Material>();
    auto split = rt::create<h3d::scene::Skin>(big(40, {20, 25}), std::vector<Ref<h3d::mat::Material>>{mat2});
    EXPECT_EQ(split->skinShader->MaxBones, 34);
    EXPECT_TRUE(mat2->mainPass()->dynamicParameters);
    ASSERT_TRUE(split->splitPalette);
    EXPECT_EQ((*split->splitPalette)[1].size(), 25u);
    EXPECT_EQ((*split->splitPalette)[1][3], split->currentPalette[3]);  // the same matrix, not a copy
}

TEST(SkinMesh, ShaderLinksAndCompiles) {
    hxsl::Globals::allocID("test.first");
    auto skin = rt::create<h3d::shader::Skin>();
    EXPECT_EQ(skin->MaxBones, 34);
    EXPECT_TRUE(skin->constModified);
    EXPECT_EQ(skin->getParamValue(0), rt::Value(34));
    EXPECT_TRUE(skin->getParamValue(2).isNull());
    hxtest::CompileBatch batch;
    for (int bones : {34, 255}) {
        for (bool lit : {false, true}) {
            std::string what = std::to_string(bones) + (lit ? " lit" : "");
            SCOPED_TRACE(what);
            auto s = rt::create<h3d::shader::Skin>();
            s->set_MaxBones(bones);
            std::vector<Ref<hxsl::Shader>> list;
            if (lit) list = {rt::create<h3d::shader::DirLight>(), rt::create<h3d::shader::AmbientLight>()};
            list.push_back(rt::create<h3d::shader::BaseMesh>());
            list.push_back(rt::create<h3d::shader::Texture>());
            list.push_back(s);
            Ref<hxsl::ShaderList> drawn;
            for (auto it = list.rbegin(); it != list.rend(); ++it) drawn = rt::create<hxsl::ShaderList>(*it, drawn);
            hxsl::Globals g;
            for (auto* l = drawn.get(); l; l = l->next.get()) l->s->updateConstants(g);
            auto& cache = hxsl::Cache::get();
            auto head = rt::create<hxsl::ShaderList>(cache.getLinkShader({hxsl::Output::val("output.color")}), drawn);
            hxsl::RuntimeShader* r = nullptr;
            ASSERT_EQ(hxtest::shaderError([&] { r = cache.link(head.get()); }), "(no failure)");
            batch.add(*r, what);
        }
    }
    auto s = rt::create<h3d::shader::Skin>();
    s->set_MaxBones(256);
    hxsl::Globals g;
    EXPECT_EQ(test::failure([&] { s->updateConstants(g); }), "MaxBones is out of range 256>255");
}

namespace {

class SkinDraw : public gputest::GpuTest {
protected:
    static constexpr int W = 64, H = 64;
    Ref<h3d::scene::Scene> s3d;
    Ref<h3d::mat::Texture> target;
    int shots = 0;

    // A scene looking at the strip's plane from +x, z up, lit by a full white ambient.
    void makeScene() {
        s3d = rt::create<h3d::scene::Scene>();
        s3d->camera->pos->set(8, 0, 1.5);
        s3d->camera->target->set(0, 0, 1.5);
        s3d->camera->up->set(0, 0, 1);
        s3d->lightSystem->ambientLight->set(1, 1, 1, 1);
    }

    // The colours of a frame drawn into a new target.
    std::vector<int32_t> draw() {
        target = rt::create<h3d::mat::Texture>(W, H, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        target->depthBuffer = rt::create<h3d::mat::DepthBuffer>(W, H);
        engine->pushTarget(target);
        engine->clear(int(0xFF000000u), 1.0);
        s3d->render(*engine);
        engine->popTarget();
        auto px = target->capturePixels();
        std::vector<int32_t> out;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) out.push_back(px->getPixel(x, y) & 0xFFFFFF);
        target->depthBuffer->dispose();
        target->dispose();
        if (const char* dir = std::getenv("QV_SCENE_PNG")) {  // to look at what is drawn
            imgtest::ByteVec rgba;
            for (int32_t c : out) rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
            auto png = imgtest::writePNG(rgba, W, H);
            std::string name = std::string(dir) + "-skin" + std::to_string(++shots) + ".png";
            std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
        return out;
    }
    void TearDown() override {
        if (s3d) s3d->dispose();
        s3d = nullptr;
        target = nullptr;
        GpuTest::TearDown();
    }
};

}  // namespace

// A strip 0.6 wide from z = 0 to z = 3 in the plane x = 0, rows of two vertices at z = 0..3, row r
// bound to joint min(r, 2) of the chain; split into groups of two joints when maxBones is given.
Ref<h3d::scene::Skin> strip(const Ref<h3d::scene::Object>& parent, int maxBones = 0) {
    auto data = chain(8);
    for (int v = 0; v < 8; v++) data->vertexJoints[size_t(v) * 3] = std::min(v / 2, 2);
    std::vector<uint16_t> tris;
    for (uint16_t r = 0; r < 3; r++) {
        uint16_t a = uint16_t(r * 2);
        tris.insert(tris.end(), {a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3), uint16_t(a + 2)});
    }
    auto prim = rt::create<RangedPrim>();
    if (maxBones > 0) {
        std::vector<int32_t> index(tris.begin(), tris.end());
        EXPECT_TRUE(data->split(maxBones, index));
        // The triangles ordered by split, one range each.
        std::vector<uint16_t> sorted;
        for (size_t g = 0; g < data->splitJoints->size(); g++) {
            int first = int(sorted.size() / 3);
            for (size_t t = 0; t < data->triangleGroups.size(); t++)
                if (data->triangleGroups[t] == int(g)) sorted.insert(sorted.end(), tris.begin() + long(t * 3), tris.begin() + long(t * 3 + 3));
            prim->ranges.push_back({first, int(sorted.size() / 3) - first});
        }
        tris = sorted;
    }
    std::vector<float> pos, nrm, weights, idx;
    for (int v = 0; v < 8; v++) {
        pos.insert(pos.end(), {0, v % 2 ? 0.3f : -0.3f, float(v / 2)});
        nrm.insert(nrm.end(), {1, 0, 0});
        weights.insert(weights.end(), {1, 0, 0});
        uint8_t b[4] = {uint8_t(data->vertexJoints[size_t(v) * 3]), 0, 0, 0};
        float packed;
        std::memcpy(&packed, b, 4);
        idx.push_back(packed);
    }
    using h3d::BufferFlag;
    prim->addBuffer("position", h3d::Buffer::ofFloats(pos, 3, {BufferFlag::RawFormat}));
    prim->addBuffer("normal", h3d::Buffer::ofFloats(nrm, 3, {BufferFlag::RawFormat}));
    prim->addBuffer("weights", h3d::Buffer::ofFloats(weights, 3, {BufferFlag::RawFormat}));
    prim->addBuffer("indexes", h3d::Buffer::ofFloats(idx, 1, {BufferFlag::RawFormat}));
    prim->indexes = h3d::Indexes::alloc(tris);
    data->primitive = prim;
    auto mat = rt::create<h3d::mat::Material>();
    mat->mshader->color->set(1, 0.5, 0, 1);
    mat->mainPass()->set_culling(h3d::mat::Face::None);
    return rt::create<h3d::scene::Skin>(data, std::vector<Ref<h3d::mat::Material>>{mat}, parent);
}

TEST_F(SkinDraw, StripBendsBetweenFrames) {
    // Two rounds: the first warms the shader and texture caches, the second must free all it made.
    long before = 0;
    for (int round = 0; round < 2; round++) {
        before = rt::Object::liveObjects();
        makeScene();
        auto skin = strip(s3d);
        skin->playAnimation(bend());
        s3d->setElapsedTime(0);
        auto first = draw();
        s3d->setElapsedTime(0.1);
        auto second = draw();
        int drawn1 = 0, changed = 0;
        for (size_t i = 0; i < first.size(); i++) {
            if (first[i] != 0) drawn1++;
            if (first[i] != second[i]) changed++;
        }
        EXPECT_GT(drawn1, 100);  // the strip shows
        EXPECT_GT(changed, 50);  // and bends between the frames

        // The same strip split into groups of two joints draws once per group, each with its own
        // palette, and shows the same picture.
        skin->remove();
        skin->dispose();
        auto split = strip(s3d, 2);
        ASSERT_TRUE(split->splitPalette);
        EXPECT_EQ(split->splitPalette->size(), 2u);
        split->playAnimation(bend())->setFrame(1);
        s3d->setElapsedTime(0);
        auto splitDrawn = draw();
        int differ = 0;
        for (size_t i = 0; i < second.size(); i++) differ += second[i] != splitDrawn[i];
        EXPECT_EQ(differ, 0);
        s3d->dispose();
        s3d = nullptr;
    }
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

TEST_F(SkinDraw, ShowJointsDrawsTheSkeletonOverTheMesh) {
    long before = 0;
    for (int round = 0; round < 2; round++) {
        before = rt::Object::liveObjects();
        makeScene();
        auto skin = strip(s3d);
        skin->setPosition(0, 0.2, 0);
        s3d->setElapsedTime(0);
        auto plain = draw();
        const size_t children = skin->children.size();
        skin->showJoints = true;
        auto shown = draw();
        ASSERT_TRUE(skin->jointsGraphics);
        EXPECT_EQ(skin->children.size(), children + 1);
        // One line a joint: the root's from the skin's own place (zero long here), then up the chain.
        auto& prim = *skin->jointsGraphics->bprim;
        EXPECT_EQ(prim.vertexCount(), 3 * 4);
        auto b = prim.getBounds();
        EXPECT_NEAR(b->xMin, 0, 1e-9);
        EXPECT_NEAR(b->xMax, 0, 1e-9);
        EXPECT_NEAR(b->yMin, 0.2, 1e-9);
        EXPECT_NEAR(b->yMax, 0.2, 1e-9);
        EXPECT_NEAR(b->zMin, 0, 1e-9);
        EXPECT_NEAR(b->zMax, 2, 1e-9);
        int differ = 0;
        for (size_t i = 0; i < plain.size(); i++) differ += plain[i] != shown[i];
        EXPECT_GT(differ, 5);  // the lines show over the strip
        // Cleared, the skeleton goes; shown again, it comes back.
        skin->showJoints = false;
        auto again = draw();
        EXPECT_FALSE(skin->jointsGraphics);
        EXPECT_EQ(skin->children.size(), children);
        EXPECT_EQ(again, plain);
        skin->showJoints = true;
        EXPECT_EQ(draw(), shown);
        // The scene goes with the skeleton still shown, and frees it.
        s3d->dispose();
        s3d = nullptr;
    }
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

}  // namespace skin_mesh_test
