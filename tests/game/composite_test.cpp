// The game's 3D renderer on Mesa: a lit box, a water plane and the sky of a game forced to 3D,
// over a table of graphics options (high-quality water, depth of field 0/1/3, shadows with and
// without half resolution, anti-aliasing, the card duel): the targets it makes and their sizes, no
// GL error and chosen pixels. A 2D level draws nothing at all; settings past the quality tables are
// clamped; the camera distance 0 divides nothing; a capture with a colour filter still returns the
// frame; and disposing gives back every object and all GPU memory.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game/Scroll.h"
#include "game_fixture.h"
#include "sprite3d_fixture.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "h2d/filter/ColorMatrix.h"
#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/Blur.h"
#include "h3d/pass/ShadowMap.h"
#include "h3d/prim/Cube.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/scene/Scene.h"
#include "hxd/Pixels.h"
#include "map/fx/CompoShader.h"
#include "map/fx/Composite.h"
#include "map/fx/Env.h"
#include "rt/Array.h"
#include "sdl/GL.h"

namespace composite_test {

using map::fx::Composite;
using rt::Ref;

namespace {

constexpr int W = 96, H = 64;

struct Gfx {
    bool waterHD = false;
    int dofQuality = 0;
    int shadowsQuality = 0;
    bool lowRes = false;
    bool fxaa = false;
    bool cardGame = false;
};

class CompositeTest : public gametest::GameTest {
protected:
    Ref<h3d::Engine> gl;
    Ref<h3d::scene::Scene> s3d;
    Ref<Composite> renderer;
    Ref<hxd::Pixels> pixels;
    std::map<std::string, std::pair<int, int>> targets;  // handed out in the frame: name -> size

    void SetUp() override {
        GameTest::SetUp();
        // The GL engine first, so that the game's scenes and renderer are made on it.
        sdl::GL::makeOffscreenContext();
        gl = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), W, H);
        gl->init();
        ASSERT_TRUE(gl->ready);
        Game& g = startGame(stateAt("HouseInterior", 0));
        g.force3D = true;
        gl->backgroundColor = std::nullopt;  // the sky is drawn
        gl->begin();
        while (sdl::GL::getError() != 0) {
        }
        makeScene();
    }
    void TearDown() override {
        dropScene();
        GameTest::TearDown();  // the game's scene goes while the GL engine is still there
        if (gl) gl->dispose();
        gl = nullptr;
        h3d::Engine::CURRENT = nullptr;
    }
    void dropScene() {
        if (s3d) s3d->dispose();
        s3d = nullptr;
        renderer = nullptr;
        pixels = nullptr;
        for (auto& t : textures) t->dispose();
        textures.clear();
    }
    std::vector<Ref<h3d::mat::Texture>> textures;  // the test's own, for the materials
    // A scene of its own, or the game's (which the game made with its renderer).
    void makeScene(bool gameScene = false) {
        if (gameScene) {
            s3d = Ref<h3d::scene::Scene>(dynamic_cast<h3d::scene::Scene*>(Game::inst->s3d.get()));
            ASSERT_TRUE(s3d);
            renderer = Ref<Composite>(dynamic_cast<Composite*>(s3d->renderer.get()));
            ASSERT_TRUE(renderer) << "the game's 3D scene draws through the game's renderer";
        } else {
            s3d = rt::create<h3d::scene::Scene>();
            renderer = rt::create<Composite>();
            s3d->set_renderer(renderer);
        }
        s3d->camera->pos->set(0, -10, 6);
        s3d->camera->target->set(0, 0, 0);
        // A red box, lit, casting shadows, standing in a water plane.
        auto c = rt::create<h3d::prim::Cube>(2.0, 2.0, 2.0, true);
        c->unindex();
        c->addNormals();
        c->addUniformUVs(1);
        textures = {h3d::mat::Texture::fromColor(0xE02020), h3d::mat::Texture::fromColor(0x2040C0)};
        auto box = rt::create<h3d::scene::Mesh>(c, rt::create<h3d::mat::Material>(textures[0]), s3d);
        box->set_z(1);
        box->material->mainPass()->enableLights = true;
        box->material->set_castShadows(true);
        auto p = rt::create<h3d::prim::Cube>(8.0, 8.0, 0.1, true);
        p->unindex();
        p->addNormals();
        p->addUniformUVs(1);
        auto water = rt::create<h3d::scene::Mesh>(p, rt::create<h3d::mat::Material>(textures[1]), s3d);
        Composite::setupWater(water->material);
        renderer->light = rt::create<h3d::scene::DirLight>(rt::create<h3d::Vector>(1, 0.5, -1), s3d);
    }
    static void setGfx(const Gfx& o) {
        auto gfx = Game::Props->get(rt::String("gfx")).as<rt::Anon>();
        gfx->set(rt::String("waterHD"), rt::Value(o.waterHD));
        gfx->set(rt::String("dofQuality"), rt::Value(o.dofQuality));
        gfx->set(rt::String("shadowsQuality"), rt::Value(o.shadowsQuality));
        gfx->set(rt::String("lowRes"), rt::Value(o.lowRes));
        gfx->set(rt::String("fxaa"), rt::Value(o.fxaa));
    }
    // One frame into a target of the engine's size, read back; the targets handed out recorded.
    void render(const Gfx& o) {
        setGfx(o);
        // The game halves the default depth buffer with lowRes, as the half-size targets need.
        gl->resize(W, H, o.lowRes ? 1 : 0);
        renderer->cardGame = o.cardGame;
        auto out = rt::create<h3d::mat::Texture>(W, H, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        out->depthBuffer = rt::create<h3d::mat::DepthBuffer>(W, H);
        gl->pushTarget(out);
        gl->clear(int(0xFF000000u), 1.0);
        s3d->render(*gl);
        gl->popTarget();
        pixels = out->capturePixels();
        targets.clear();
        auto& cache = *s3d->ctx->textures;
        for (int i = 0; i < cache.position; i++) targets[cache.cache[size_t(i)]->name.utf8()] = {cache.cache[size_t(i)]->width, cache.cache[size_t(i)]->height};
        out->depthBuffer->dispose();
        out->dispose();
        if (const char* png = std::getenv("QV_SCENE_PNG")) {
            std::string name = std::string(png) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                               std::to_string(shots++) + ".png";
            h3d::impl::FrameCapture::writePng(*pixels, name);
        }
    }
    // The colour at pixel (x, y) from the top, 0..1.
    std::array<double, 3> at(int x, int y) const {
        uint32_t c = uint32_t(pixels->getPixel(x, y));
        return {((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0};
    }
    // Where the world point shows.
    std::pair<int, int> project(double x, double y, double z) const {
        return sprite3dtest::screenPoint(*s3d->camera->m, x, y, z, W, H);
    }
    int shots = 0;
};

}  // namespace

TEST_F(CompositeTest, TargetsAndPixelsOverTheSettingsTable) {
    struct Row {
        Gfx o;
        // Expected target sizes by name; a size of 0 means the target is not made.
        std::map<std::string, std::pair<int, int>> want;
        int shadowSize, shadowPasses;
    };
    const std::pair<int, int> no{0, 0};
    const Row rows[] = {
        {{}, {{"color", {96, 64}}, {"depthMap", no}, {"fxMap", no}, {"water", no}, {"waterReflect", no}, {"colorBlur", no}, {"fxaaTmp", no}}, 0, 0},
        {{true, 1, 0, false},
         {{"color", {96, 64}}, {"depthMap", {96, 64}}, {"fxMap", {96, 64}}, {"waterReflect", {96, 64}}, {"water", {96, 64}},
          {"colorBlur", {24, 16}}, {"colorBlurTmp", {24, 16}}},
         0, 0},
        {{true, 3, 0, true}, {{"color", {48, 32}}, {"depthMap", {48, 32}}, {"water", {48, 32}}, {"colorBlur", {24, 16}}}, 0, 0},
        {{false, 3, 0, false}, {{"color", {96, 64}}, {"colorBlur", {48, 32}}, {"fxMap", no}, {"water", no}}, 0, 0},
        {{false, 0, 1, true}, {{"color", {48, 32}}}, 256, 2},
        {{false, 0, 1, false}, {{"color", {96, 64}}}, 512, 3},
        {{false, 0, 9, false}, {{"color", {96, 64}}}, 2048, 2},  // past the table: clamped
        {{false, 7, 0, false}, {{"colorBlur", {48, 32}}}, 0, 0},  // dofQuality past the table: 3
        {{false, -2, 0, false}, {{"depthMap", no}}, 0, 0},
        {{false, 0, 0, false, true}, {{"fxaaTmp", {96, 64}}}, 0, 0},
        {{true, 3, 0, false, true, true}, {{"depthMap", no}, {"colorBlur", no}, {"fxaaTmp", no}, {"water", {96, 64}}}, 0, 0},
    };
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row& r = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        render(r.o);
        EXPECT_EQ(sdl::GL::getError(), 0);
        for (auto& [name, size] : r.want) {
            auto it = targets.find(name);
            if (size == no) {
                EXPECT_EQ(it, targets.end()) << name;
            } else if (it == targets.end()) {
                ADD_FAILURE() << name << " not made";
            } else {
                EXPECT_EQ(it->second, size) << name;
            }
        }
        if (r.shadowSize) {
            EXPECT_EQ(renderer->shadow->size, r.shadowSize);
            EXPECT_EQ(renderer->shadow->blur->passes, r.shadowPasses);
        }
        if (r.o.dofQuality == 1) {
            EXPECT_EQ(renderer->blur->passes, 1);
        }
        if (r.o.dofQuality == 3 && !r.o.cardGame) {
            EXPECT_EQ(renderer->blur->passes, 2);
        }
        auto& c = renderer->compoShader();
        EXPECT_EQ(c.hasDOF, r.o.dofQuality >= 1 && !r.o.cardGame);
        EXPECT_EQ(c.waterHD, r.o.waterHD);
        EXPECT_EQ(c.hasFx, r.o.waterHD);
        // The top row is the sky's top colour, graded (the identity here) and raised to the gamma.
        Ref<map::fx::Env> env = Game::inst->env;
        auto top = at(W / 2, 0);
        uint32_t sky = uint32_t(env->skyColorTop);
        double want[3] = {((sky >> 16) & 255) / 255.0, ((sky >> 8) & 255) / 255.0, (sky & 255) / 255.0};
        if (!c.hasDOF) {
            for (int j = 0; j < 3; j++) EXPECT_NEAR(top[j], std::pow(want[j], env->gamma), 3.0 / 255) << "sky " << j;
        }
        // The box's front face is red and lit.
        auto [bx, by] = project(0, -1, 1);
        auto box = at(bx, by);
        EXPECT_GT(box[0], 0.3) << bx << ", " << by;
        EXPECT_GT(box[0], box[2] + 0.15);
        // The water in front of the box is not the sky.
        auto [wx, wy] = project(0, -3, 0.05);
        auto w = at(wx, wy);
        EXPECT_GT(std::fabs(w[2] - top[2]) + std::fabs(w[0] - top[0]), 0.05) << wx << ", " << wy;
    }
}

// A 2D level (not the future, 3D not forced) draws nothing, not even a clear.
TEST_F(CompositeTest, A2DLevelDrawsNothing) {
    Game::inst->force3D = false;
    setGfx({true, 3, 1, false, true});
    std::vector<std::string> calls;
    {
        sdl::GLTrace trace;
        s3d->render(*gl);
        calls = trace.take();
    }
    EXPECT_TRUE(calls.empty()) << calls.front();
}

// A camera at distance 0 scales no distance by 1 / 0: the fog and focus starts stay finite.
TEST_F(CompositeTest, CameraDistanceZeroDividesNothing) {
    Game::inst->scroll->curDist = 0;
    render({false, 3, 0, false});
    auto& c = renderer->compoShader();
    EXPECT_TRUE(std::isfinite(c.fogStart));
    EXPECT_TRUE(std::isfinite(c.dofStart));
    EXPECT_TRUE(std::isfinite(c.frontDof));
    EXPECT_EQ(sdl::GL::getError(), 0);
}

// The capture holds the frame, also through a colour filter (which sends the frame through its
// own target): here a filter that keeps only the red channel.
TEST_F(CompositeTest, CaptureBitmapWithAndWithoutAColourFilter) {
    dropScene();
    makeScene(true);
    auto plain = renderer->captureBitmap();
    ASSERT_TRUE(plain && plain->tile);
    auto* t = plain->tile->getTexture();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, W);
    auto px = t->capturePixels();
    if (const char* png = std::getenv("QV_SCENE_PNG")) h3d::impl::FrameCapture::writePng(*px, std::string(png) + "-capture.png");
    auto [bx, by] = project(0, -1, 1);
    uint32_t box = uint32_t(px->getPixel(bx, by));
    EXPECT_GT((box >> 16) & 255, 60u);
    auto m = rt::create<h3d::Matrix>();
    m->identity();
    m->_22 = m->_33 = 0;
    renderer->colorFilter = rt::create<h2d::filter::ColorMatrix>(m);
    auto filtered = renderer->captureBitmap();
    ASSERT_TRUE(filtered && filtered->tile && filtered->tile->getTexture());
    auto fpx = filtered->tile->getTexture()->capturePixels();
    uint32_t fbox = uint32_t(fpx->getPixel(bx, by));
    EXPECT_NEAR(double((fbox >> 16) & 255), double((box >> 16) & 255), 3) << std::hex << fbox;
    EXPECT_EQ(fbox & 0xFFFF, 0u) << std::hex << fbox;
    EXPECT_EQ(renderer->target, nullptr);
    t->dispose();
    filtered->tile->getTexture()->dispose();
    EXPECT_EQ(sdl::GL::getError(), 0);
    s3d = nullptr;  // the game disposes its own scene
    renderer = nullptr;
}

// Disposing the scene and its renderer gives back every object and all texture memory (after a
// first scene has filled the program-wide caches: shader programs, the copy pass).
TEST_F(CompositeTest, DisposingGivesBackObjectsAndGpuMemory) {
    const Gfx settings[] = {{true, 3, 2, false, true}, {false, 1, 1, true}, {false, 0, 0, false}};
    for (const Gfx& o : settings) render(o);
    dropScene();
    long live = rt::Object::liveObjects();
    double texMemory = gl->mem->texMemory;
    makeScene();
    for (const Gfx& o : settings) render(o);
    EXPECT_GT(gl->mem->texMemory, texMemory);
    dropScene();
    EXPECT_EQ(gl->mem->texMemory, texMemory);
    EXPECT_EQ(rt::Object::liveObjects(), live);
}

}  // namespace composite_test
