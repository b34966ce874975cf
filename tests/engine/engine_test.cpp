// The render engine over the GL driver on the offscreen context, with the stage of the platform
// tests: frames, the deferred render-target stack, draws over split buffers and their counters,
// the clear colour, following the stage, the frame-rate rule and reuse by a second application.
#include <gtest/gtest.h>

#include <cstdio>

#include "gpu_fixture.h"
#include "h3d/Buffer.h"
#include "hxd/App.h"
#include "hxd/Key.h"
#include "hxd/System.h"
#include "platform_fixture.h"
#include "rt/MainLoop.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace engine_test {

using namespace h3d;
using Calls = std::vector<std::string>;

namespace {

// The GL driver, logging what the engine asks of it (targets by name, see `name`).
class LoggingDriver : public impl::GlDriver {
public:
    Calls log;
    std::unordered_map<const mat::Texture*, std::string> names;

    std::string name(const mat::Texture* t) {
        if (!t) return "screen";
        auto it = names.find(t);
        return it == names.end() ? "?" : it->second;
    }
    void begin(int f) override {
        log.push_back("begin " + std::to_string(f));
        GlDriver::begin(f);
    }
    void end() override { log.push_back("end"); }
    void clear(const Vector* c, std::optional<double> depth, std::optional<int> stencil) override {
        char text[96] = "clear -";
        if (c) std::snprintf(text, sizeof text, "clear %g,%g,%g,%.4f", c->x, c->y, c->z, c->w);
        log.push_back(std::string(text) + (depth ? " d" + std::to_string(*depth).substr(0, 3) : "") +
                      (stencil ? " s" + std::to_string(*stencil) : ""));
        GlDriver::clear(c, depth, stencil);
    }
    void setRenderTarget(mat::Texture* t, int face, int mip) override {
        log.push_back("target " + name(t) + " " + std::to_string(face) + " " + std::to_string(mip));
        GlDriver::setRenderTarget(t, face, mip);
    }
    void selectBuffer(Buffer* b) override {
        log.push_back("buffer");
        GlDriver::selectBuffer(b);
    }
    void draw(impl::IndexBuffer i, int start, int n) override {
        log.push_back("draw " + std::to_string(start) + " " + std::to_string(n));
        GlDriver::draw(i, start, n);
    }
    Calls take() { return std::exchange(log, {}); }
};

class TestApp : public hxd::App {
public:
    int renders = 0;
    hxd::EngineApi* seen = nullptr;
    void render(hxd::EngineApi& e) override {
        renders++;
        seen = &e;
        App::render(e);
    }
};

struct EngineTest : ::testing::Test {
    hxd::EngineApi* before = nullptr;
    hxd::Stage* stage = nullptr;
    rt::Ref<Engine> engine;
    LoggingDriver* driver = nullptr;

    void SetUp() override {
        before = &qvtest::platform();
        stage = hxd::Stage::getInstance();
        sdl::GL::makeOffscreenContext();
        // The program's engine (sized by the stage), with a logging GL driver in place of its own.
        engine = rt::create<Engine>();
        auto d = rt::create<LoggingDriver>();
        driver = d.get();
        engine->driver->dispose();
        engine->driver = d;
        engine->init();
        driver->take();
    }
    void TearDown() override {
        engine->dispose();
        EXPECT_EQ(Engine::CURRENT, nullptr);
        hxd::EngineApi::CURRENT = before;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    rt::Ref<mat::Texture> target(const char* name) {
        auto t = rt::create<mat::Texture>(16, 16, std::initializer_list<mat::TextureFlags>{mat::TextureFlags::Target});
        driver->names[t.get()] = name;
        return t;
    }
    // A program of one 3-float input drawing in a flat colour.
    static rt::Ref<impl::RuntimeShader> shader(const char* colour) {
        return gputest::makeShader({gputest::input(1, "position", 3)},
                                   "attribute vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n",
                                   std::string("void main() { gl_FragColor = vec4(") + colour + "); }\n");
    }
    // A triangle-list buffer of n triangles (3 floats a vertex).
    static rt::Ref<Buffer> triangles(int n) {
        std::vector<float> v(size_t(n) * 9, 0.f);
        return Buffer::ofFloats(v, 3, {BufferFlag::Triangles});
    }
};

}  // namespace

TEST_F(EngineTest, CreationTakesTheStageSizeAndBecomesCurrent) {
    EXPECT_TRUE(engine->ready);
    EXPECT_EQ(Engine::CURRENT, engine);
    EXPECT_EQ(hxd::EngineApi::CURRENT, static_cast<hxd::EngineApi*>(engine.get()));
    EXPECT_EQ(engine->width, stage->get_width());
    EXPECT_EQ(engine->height, stage->get_height());
    EXPECT_TRUE(engine->mem);
    EXPECT_EQ(engine->backgroundColor, int(0xFF000000u));
    EXPECT_EQ(engine->realFps, 60);
}

TEST_F(EngineTest, AFrameBeginsClearsDrawsAndEnds) {
    int drawn = 0;
    EXPECT_TRUE(engine->render([&](Engine& e) {
        drawn++;
        EXPECT_EQ(e.frameCount, 1);
        e.driver->end();  // stands for the application's drawing: shows its place in the log
    }));
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(driver->take(), (Calls{"begin 1", "clear 0,0,0,1.0000 d1.0 s0", "end", "end"}));
    // What GL receives for the background: opaque black, depth 1, stencil 0, all three at once.
    sdl::GLTrace trace;
    engine->backgroundColor = int(0x80FF0000u);
    engine->begin();
    Calls gl = trace.take();
    EXPECT_NE(std::find(gl.begin(), gl.end(), "glClear(17664)"), gl.end());
    EXPECT_EQ(driver->take()[1], "clear 1,0,0,0.5020 d1.0 s0");  // alpha 128/255 from the top byte
    engine->backgroundColor = std::nullopt;
    engine->begin();
    EXPECT_EQ(driver->take(), (Calls{"begin 3"}));
}

TEST_F(EngineTest, TargetsAreBoundOnlyWhenSomethingIsDrawnOrCleared) {
    auto a = target("a"), b = target("b");
    auto s = shader("1.0");
    engine->selectShader(s.get());
    {
        // A push and a pop with nothing drawn between cost no GL call at all.
        sdl::GLTrace trace;
        engine->pushTarget(a);
        engine->popTarget();
        EXPECT_EQ(trace.take(), Calls{});
    }
    EXPECT_EQ(driver->take(), Calls{});
    engine->pushTarget(a);
    engine->pushTarget(b, 0, 0);
    EXPECT_EQ(engine->getCurrentTarget(), b.get());
    EXPECT_EQ(driver->take(), Calls{});
    engine->clear(0xFF000000);
    engine->clear(std::nullopt, 1.0);  // b stays bound
    engine->popTarget();
    engine->pushTarget(a);  // the same as bound after the pop is flushed
    engine->renderBuffer(triangles(1).get(), engine->mem->triIndexes.get(), 3);
    auto log = driver->take();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(Calls(log.begin(), log.begin() + 4), (Calls{"target b 0 0", "clear 0,0,0,1.0000", "clear - d1.0", "target a 0 0"}));
    // Entries are recycled: popping back to the default surface and pushing again allocates nothing.
    engine->popTarget();
    engine->popTarget();
    auto* spare = engine->targetTmp.get();
    engine->pushTarget(a);
    EXPECT_EQ(engine->targetStack.get(), spare);
    engine->popTarget();
    try {
        engine->popTarget();
        ADD_FAILURE() << "no failure";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.message(), rt::String("popTarget() with no matching pushTarget()"));
    }
}

TEST_F(EngineTest, ANewFrameDropsALeftTargetAndBindsTheScreenAtItsClear) {
    auto a = target("a");
    engine->begin();
    engine->pushTarget(a, 0, 0);
    engine->clear(std::nullopt, 1.0);
    engine->end();
    driver->take();
    engine->begin();
    EXPECT_EQ(engine->getCurrentTarget(), nullptr);
    EXPECT_EQ(driver->take(), (Calls{"begin 2", "target screen 0 0", "clear 0,0,0,1.0000 d1.0 s0"}));
    EXPECT_EQ(engine->targetTmp->t, nullptr);  // the dropped link is spare and holds no texture
}

TEST_F(EngineTest, SplitBuffersAndCounters) {
    auto first = triangles(4), second = triangles(6);
    first->next = second;
    auto* tri = engine->mem->triIndexes.get();
    // Where a part's k-th triangle starts in the index buffer.
    auto at = [](const rt::Ref<Buffer>& part, int k) { return std::to_string((part->position / 3 + k) * 3); };
    auto s1 = shader("1.0"), s2 = shader("0.5");
    engine->begin();
    EXPECT_TRUE(engine->selectShader(s1.get()));
    driver->take();
    struct Row {
        int start, count;
        Calls draws;
    };
    std::vector<Row> rows = {
        {0, -1, {"buffer", "draw " + at(first, 0) + " 4", "buffer", "draw " + at(second, 0) + " 6"}},
        {5, -1, {"buffer", "draw " + at(second, 1) + " 5"}},  // second part from its second triangle
        {2, 3, {"buffer", "draw " + at(first, 2) + " 2", "buffer", "draw " + at(second, 0) + " 1"}},
        {0, 0, {}},
        {10, -1, {}},
    };
    for (auto& r : rows) {
        engine->renderBuffer(first.get(), tri, 3, r.start, r.count);
        EXPECT_EQ(driver->take(), r.draws) << "start " << r.start << " count " << r.count;
    }
    EXPECT_EQ(engine->drawCalls, 5);
    EXPECT_EQ(engine->drawTriangles, 10 + 5 + 3);

    // Own index buffers: 7 indexes are 2 triangles; a split buffer is refused before drawing.
    auto idx = Indexes::alloc(std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 1});
    auto one = triangles(2);
    engine->renderIndexed(one.get(), idx.get());
    EXPECT_EQ(driver->take(), (Calls{"buffer", "draw 0 2"}));
    EXPECT_EQ(gputest::errorOf([&] { engine->renderIndexed(first.get(), idx.get()); }), "Buffer is split");
    EXPECT_EQ(driver->take(), Calls{});

    // Disposed buffers and index buffers are skipped silently.
    one->dispose();
    engine->renderIndexed(one.get(), idx.get());
    idx->dispose();
    engine->renderBuffer(first.get(), idx.get(), 3);
    EXPECT_EQ(driver->take(), Calls{});
    EXPECT_FALSE(engine->selectBuffer(one.get()));

    // Several buffers bound together.
    auto offsets = rt::create<BufferOffset>(second, 0);
    engine->renderMultiBuffers(offsets.get(), tri, 1, 2);
    EXPECT_EQ(driver->take(), (Calls{"draw 3 2"}));
    EXPECT_EQ(engine->drawCalls, 7);

    // Program switches are what the driver reports; a new frame starts every counter again.
    EXPECT_FALSE(engine->selectShader(s1.get()));
    EXPECT_TRUE(engine->selectShader(s2.get()));
    EXPECT_EQ(engine->shaderSwitches, 2);  // s1, then s2
    engine->begin();
    EXPECT_EQ(engine->shaderSwitches + engine->drawCalls + engine->drawTriangles, 0);
}

TEST_F(EngineTest, SizeFollowsTheStage) {
    engine->resize(10, 2000);
    EXPECT_EQ(engine->width, 32);
    EXPECT_EQ(engine->height, 2000);
    EXPECT_EQ(driver->bufferHeight, 2000);
    int resized = 0;
    engine->onResized = [&] { resized++; };
    int w = stage->windowWidth, h = stage->windowHeight;
    stage->windowWidth = 200;
    stage->windowHeight = 100;
    stage->onResize();
    EXPECT_EQ(engine->width, 200);
    EXPECT_EQ(driver->bufferWidth, 200);
    EXPECT_EQ(driver->bufferHeight, 100);
    stage->onResize();  // the same size: told again, nothing resized
    EXPECT_EQ(resized, 2);
    engine->autoResize = false;
    stage->windowWidth = 300;
    stage->onResize();
    EXPECT_EQ(engine->width, 200);
    EXPECT_EQ(resized, 2);
    // A disposed engine no longer listens (its listener stays with the stage).
    engine->autoResize = true;
    auto gone = engine;
    gone->dispose();
    stage->onResize();
    EXPECT_EQ(gone->width, 200);
    stage->windowWidth = w;
    stage->windowHeight = h;
    engine = rt::create<Engine>(rt::create<LoggingDriver>(), 64, 64);  // for TearDown
}

TEST_F(EngineTest, FrameRateSmoothing) {
    struct Row {
        double fps, dt, expected;
    };
    for (auto r : std::vector<Row>{{60, 0, 60}, {60, 1, 51}, {60, 0.01, 60.8}, {60, 0.001, 60 * 0.998 + 120 * 0.002}, {60, -1, 60}}) {
        engine->realFps = r.fps;
        engine->lastTime = 5;
        engine->updateFps(5 + r.dt);
        EXPECT_NEAR(engine->realFps, r.expected, 1e-9) << "dt " << r.dt;
        EXPECT_EQ(engine->lastTime, 5 + r.dt);
    }
    // A frame that does not begin leaves the measure, the count and the driver alone.
    engine->realFps = 42;
    engine->lastTime = 7;
    int frames = engine->frameCount;
    engine->dispose();
    bool called = false;
    EXPECT_FALSE(engine->render([&](Engine&) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(engine->realFps, 42);
    EXPECT_EQ(engine->lastTime, 7);
    EXPECT_EQ(engine->frameCount, frames);
}

TEST_F(EngineTest, ASecondApplicationReusesTheEngine) {
    auto first = rt::create<TestApp>();
    EXPECT_EQ(first->engine, static_cast<hxd::EngineApi*>(engine.get()));
    rt::MainLoop::runPass();  // set-up, with the first frame
    EXPECT_EQ(first->renders, 1);
    EXPECT_EQ(first->seen, static_cast<hxd::EngineApi*>(engine.get()));
    EXPECT_EQ(engine->getFrameCount(), 1);
    first->dispose();
    auto second = rt::create<TestApp>();
    EXPECT_EQ(second->engine, first->engine);
    rt::MainLoop::runPass();
    second->mainLoop();
    EXPECT_EQ(second->renders, 2);
    EXPECT_EQ(engine->frameCount, 3);
    Calls log = driver->take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "clear 0,0,0,1.0000 d1.0 s0"), 3);
    second->dispose();
    hxd::Key::dispose();
    hxd::System::loopFunc = nullptr;
}

}  // namespace engine_test
