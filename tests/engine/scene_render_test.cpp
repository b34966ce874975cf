// The 3D scene drawn on the GL ES context and read back: a textured cube lit by a directional
// light over a floor, with its shadow; a point light's reach; the ambient floor of the
// non-additive lighting; an additive material; and that a disposed scene frees what it made.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "failure.h"
#include "gpu_fixture.h"
#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/ShadowMap.h"
#include "h3d/Buffer.h"
#include "h3d/Indexes.h"
#include "h3d/prim/Cube.h"
#include "h3d/prim/MeshPrimitive.h"
#include "h3d/prim/Sphere.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Renderer.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/PointLight.h"
#include "hxd/Pixels.h"
#include "image_fixtures.h"

namespace scene_render_test {

using namespace h3d;
using rt::Ref;

namespace {

constexpr int W = 96, H = 96;
constexpr int kBackground = 0x203040;

struct Rgb {
    int r, g, b;
};

Rgb rgb(int32_t c) { return {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}; }

class SceneRender : public gputest::GpuTest {
protected:
    Ref<scene::Scene> s3d;
    Ref<mat::Texture> target;
    Ref<hxd::Pixels> pixels;

    void makeScene() {
        s3d = rt::create<scene::Scene>();
        s3d->camera->pos->set(0, -12, 6);
        s3d->camera->target->set(0, 0, 0);
    }
    // A floor of 8 x 8 whose top is z = 0, white, lit, receiving shadows.
    Ref<scene::Mesh> addFloor() {
        auto c = rt::create<prim::Cube>(8.0, 8.0, 0.2, true);
        c->addNormals();
        c->unindex();
        c->addNormals();  // one normal per face once the corners are split
        auto m = rt::create<scene::Mesh>(c, nullptr, s3d);
        m->set_z(-0.1);
        m->material->mainPass()->enableLights = true;
        m->material->set_receiveShadows(true);
        return m;
    }
    // A unit cube standing on the floor at the origin, textured in one colour, lit, casting shadows.
    Ref<scene::Mesh> addCube(int color) {
        auto c = rt::create<prim::Cube>(1.0, 1.0, 1.0, true);
        c->unindex();
        c->addNormals();
        c->addUniformUVs(1);
        auto tex = mat::Texture::fromColor(color);
        auto m = rt::create<scene::Mesh>(c, rt::create<mat::Material>(tex), s3d);
        m->set_z(0.5);
        m->material->mainPass()->enableLights = true;
        m->material->set_castShadows(true);
        return m;
    }
    void render() {
        target = rt::create<mat::Texture>(W, H, std::initializer_list<mat::TextureFlags>{mat::TextureFlags::Target});
        target->depthBuffer = rt::create<mat::DepthBuffer>(W, H);
        engine->pushTarget(target);
        engine->clear(kBackground | int(0xFF000000u), 1.0);
        s3d->render(*engine);
        engine->popTarget();
        pixels = target->capturePixels();
        if (const char* out = std::getenv("QV_SCENE_PNG")) {
            imgtest::ByteVec rgba(size_t(W) * H * 4);
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++) {
                    Rgb c = rgb(pixels->getPixel(x, y));
                    uint8_t* p = &rgba[(size_t(y) * W + x) * 4];
                    p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
                }
            auto png = imgtest::writePNG(rgba, W, H);
            std::string name = std::string(out) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
            std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
    }
    void dropTarget() {
        if (target) {
            target->depthBuffer->dispose();
            target->dispose();
        }
        target = nullptr;
        pixels = nullptr;
    }
    // The colour where the world point (x, y, z) shows.
    Rgb at(double x, double y, double z) {
        const Matrix& m = *s3d->camera->m;
        double cx = x * m._11 + y * m._21 + z * m._31 + m._41;
        double cy = x * m._12 + y * m._22 + z * m._32 + m._42;
        double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
        int px = int((cx / cw + 1) / 2 * W), py = int((1 - cy / cw) / 2 * H);
        return rgb(pixels->getPixel(px, py));
    }
    void TearDown() override {
        if (s3d) s3d->dispose();
        s3d = nullptr;
        dropTarget();
        GpuTest::TearDown();
    }
};

}  // namespace

TEST_F(SceneRender, LitTexturedCubeOverAFloorWithItsShadow) {
    makeScene();
    addFloor();
    addCube(0xFF2020);
    auto light = rt::create<scene::DirLight>(rt::create<Vector>(1, 0.5, -1), s3d);
    render();
    Rgb top = at(0, 0, 1), lit = at(-2.5, -1.5, 0), shadow = at(1.0, 0.5, 0), sky = rgb(pixels->getPixel(2, 2));
    // The background where nothing is drawn.
    EXPECT_EQ(sky.r, (kBackground >> 16) & 0xFF);
    EXPECT_EQ(sky.b, kBackground & 0xFF);
    // The lit floor: white under ambient 0.5 plus the light (additive lighting), saturated.
    EXPECT_GT(lit.r, 240);
    EXPECT_GT(lit.g, 240);
    // The shadow thrown along the light onto the floor, next to the cube.
    EXPECT_LT(shadow.g, lit.g / 2) << shadow.r << "," << shadow.g << "," << shadow.b;
    // The cube's top shows its texture's red, lit.
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.g, 80);
}

TEST_F(SceneRender, ShadowMapIsBlurredAsDepthByDefault) {
    // The same scene with the map's blur off, then as made: the shadow stays, its edge changes.
    std::vector<int32_t> shots[2];
    for (int blurred = 0; blurred < 2; blurred++) {
        makeScene();
        addFloor();
        addCube(0xFF2020);
        rt::create<scene::DirLight>(rt::create<Vector>(1, 0.5, -1), s3d);
        auto* renderer = dynamic_cast<scene::DefaultRenderer*>(s3d->renderer.get());
        ASSERT_TRUE(renderer && renderer->shadow && renderer->shadow->blur);
        EXPECT_EQ(renderer->shadow->blur->quality, 2);
        EXPECT_EQ(renderer->shadow->blur->passes, 3);
        if (!blurred) renderer->shadow->blur->passes = 0;
        render();
        Rgb lit = at(-2.5, -1.5, 0), shadow = at(1.0, 0.5, 0);
        EXPECT_LT(shadow.g, lit.g / 2);
        for (int y = 0; y < pixels->height; y++)
            for (int x = 0; x < pixels->width; x++) shots[blurred].push_back(pixels->getPixel(x, y));
        s3d->dispose();
    }
    int differ = 0;
    for (size_t i = 0; i < shots[0].size(); i++) differ += shots[0][i] != shots[1][i];
    EXPECT_GT(differ, 0);
}

TEST_F(SceneRender, PointLightReachAndAmbientFloor) {
    struct Row {
        const char* what;
        bool additive;
        double ambient;
        bool pointLight;
        double x;  // floor point on the x axis
        int minG, maxG;
    };
    const Row rows[] = {
        {"right under the point light", true, 0, true, 0, 230, 255},  // cos 1 / d^2 = 1
        {"far from the point light", true, 0, true, 3.5, 0, 20},       // 1 / (d d^2) ~ 0.02
        {"no light, additive: the ambient alone", true, 0.3, false, 0, 70, 84},
        {"no light, non-additive: the ambient floor", false, 0.3, false, 0, 70, 84},
        {"point light over the floor, non-additive", false, 0.3, true, 0, 230, 255},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        makeScene();
        addFloor();
        s3d->lightSystem->set_additiveLighting(r.additive);
        s3d->lightSystem->ambientLight->set(r.ambient, r.ambient, r.ambient, 1);
        if (r.pointLight) {
            auto pl = rt::create<scene::PointLight>(s3d);
            pl->setPosition(0, 0, 1);
        }
        render();
        Rgb c = at(r.x, 0, 0);
        EXPECT_GE(c.g, r.minG);
        EXPECT_LE(c.g, r.maxG);
        s3d->dispose();
    }
}

TEST_F(SceneRender, PlainMeshIsUnlitUntilItsPassEnablesLights) {
    // A grey square under a dim ambient and a light from the side that does not reach its face.
    for (bool lit : {false, true}) {
        SCOPED_TRACE(lit ? "lights enabled" : "as made");
        makeScene();
        s3d->lightSystem->set_additiveLighting(false);
        s3d->lightSystem->ambientLight->set(0.2, 0.2, 0.2, 1);
        rt::create<scene::DirLight>(rt::create<Vector>(0, 0, 1), s3d);  // from below: the top stays dark
        auto c = rt::create<prim::Cube>(8.0, 8.0, 0.2, true);
        c->unindex();
        c->addNormals();
        auto m = rt::create<scene::Mesh>(c, nullptr, s3d);
        m->set_z(-0.1);
        m->material->mshader->color->set(0.5, 0.5, 0.5, 1);
        EXPECT_FALSE(m->material->mainPass()->enableLights);
        m->material->mainPass()->enableLights = lit;
        render();
        EXPECT_NEAR(at(0, 0, 0).g, lit ? 0.5 * 0.2 * 255 : 0.5 * 255, 3);
        s3d->dispose();
    }
}

TEST_F(SceneRender, AdditiveMaterialAddsToWhatIsBehind) {
    makeScene();
    s3d->lightSystem->ambientLight->set(1, 1, 1, 1);  // unlit: the colour as given
    s3d->lightSystem->set_additiveLighting(false);
    auto sphere = rt::create<prim::Sphere>(1.0, 16, 12);
    sphere->addNormals();
    auto m = rt::create<scene::Mesh>(sphere, nullptr, s3d);
    m->material->mshader->color->set(0.4, 0.2, 0.0, 1);
    m->material->set_blendMode(h2d::BlendMode::Add);
    render();
    Rgb c = at(0, 0, 0);
    // 0x20, 0x30, 0x40 behind plus 0.4, 0.2, 0 of 255.
    EXPECT_NEAR(c.r, 0x20 + 102, 3);
    EXPECT_NEAR(c.g, 0x30 + 51, 3);
    EXPECT_NEAR(c.b, 0x40, 3);
}

TEST_F(SceneRender, DisposedSceneFreesWhatItMade) {
    auto once = [&] {
        makeScene();
        addFloor();
        addCube(0x00FF00);
        rt::create<scene::DirLight>(rt::create<Vector>(1, 0.5, -1), s3d);
        render();
        s3d->dispose();
        s3d = nullptr;
        dropTarget();
    };
    // The first scenes warm the shared caches (programs, instances, screen quad, default depth).
    once();
    once();
    long before = rt::Object::liveObjects();
    once();
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

TEST_F(SceneRender, MeshPrimitiveBindsOneBufferPerInput) {
    makeScene();
    s3d->lightSystem->ambientLight->set(1, 1, 1, 1);  // a full floor: the lit colour is the colour
    s3d->lightSystem->set_additiveLighting(false);
    rt::create<scene::DirLight>(rt::create<Vector>(0, 0, -1), s3d);  // lit, so normals are read
    // A square of side 2 on the floor plane, positions and normals in separate buffers (the
    // normals behind two unused floats, read from offset 2), indexes uploaded from bytes.
    const float pos[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    const float nrm[] = {9, 9, 0, 0, 1, 9, 9, 0, 0, 1, 9, 9, 0, 0, 1, 9, 9, 0, 0, 1};
    auto prim = rt::create<prim::MeshPrimitive>();
    prim->addBuffer("position", Buffer::ofFloats(pos, 3, {BufferFlag::RawFormat}));
    prim->indexes = rt::create<Indexes>(6);
    const uint16_t idx[] = {0, 1, 2, 1, 3, 2};
    std::vector<uint8_t> bytes(2 + sizeof(idx));
    std::memcpy(bytes.data() + 2, idx, sizeof(idx));
    prim->indexes->uploadBytes(bytes, 2, 6);
    EXPECT_EQ(test::failure([&] { prim->indexes->uploadBytes(bytes, 4, 6); }), "OutsideBounds");
    auto m = rt::create<scene::Mesh>(prim, nullptr, s3d);
    m->material->mshader->color->set(0, 1, 0, 1);
    m->material->mainPass()->enableLights = true;
    m->material->mainPass()->set_culling(mat::Face::None);
    EXPECT_EQ(test::failure([&] { render(); }), "Buffer normal is not available");
    engine->popTarget();
    dropTarget();
    prim->addBuffer("normal", Buffer::ofFloats(nrm, 5, {BufferFlag::RawFormat}), 2);
    render();
    Rgb c = at(0, 0, 0);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.r, 0);
}

}  // namespace scene_render_test
