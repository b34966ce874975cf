/*
 * Gives 3D model sprite tests their content, a drawing engine and a way to step and picture them.
 * The built sample files are read into memory once, then placed ahead of the game's own file
 * system before each test. Tests that draw nothing run over a driver that only hands out texture
 * handles. Drawing tests call openGl after SetUp, then renderScene for each picture, and closeGl
 * in place of the plain TearDown, which it runs itself. The sprite caches are static, so they are
 * emptied on both sides of a test.
 */
#include "sprite3d_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/State.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Scene.h"
#include "hxd/Pixels.h"
#include "map/fx/Composite.h"
#include "sdl/GL.h"
#include "h3d/anim/Animation.h"
#include "h3d/impl/Driver.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Object.h"
#include "hxd/Res.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/fs/MultiFileSystem.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Loader.h"
#include "rt/Array.h"
#include "tool_run.h"

namespace sprite3dtest {

// Multiplies the point as a row vector, divides by cw and maps -1..1 to pixels, with y flipped
// because picture rows run downwards. At 128x96, cx/cw = 0 gives x 64 and cy/cw = 0.5 gives y 24.
// The point must not have cw = 0.
std::pair<int, int> screenPoint(const h3d::Matrix& m, double x, double y, double z, int w, int h) {
    double cx = x * m._11 + y * m._21 + z * m._31 + m._41;
    double cy = x * m._12 + y * m._22 + z * m._32 + m._42;
    double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
    return {int((cx / cw + 1) / 2 * w), int((1 - cy / cw) / 2 * h)};
}

namespace fs = std::filesystem;

namespace {

// A driver that hands out texture handles (and draws nothing), so that model textures load.
class TextureDriver : public h3d::impl::Driver {
public:
    rt::Ref<h3d::impl::TextureHandle> allocTexture(h3d::mat::Texture* t) override {
        auto h = rt::create<h3d::impl::TextureHandle>();
        h->width = t->width, h->height = t->height;
        return h;
    }
    rt::Ref<h3d::impl::TextureHandle> allocCompressedTexture(h3d::mat::Texture* t) override { return allocTexture(t); }
};

// One engine over it for the whole program, like the game fixture's own.
void textureEngine() {
    // The pointer is never deleted, so the engine is not destroyed during static destruction at
    // exit.
    static rt::Ref<h3d::Engine>* kept = nullptr;
    if (!kept) {
        auto e = rt::create<h3d::Engine>(rt::Ref<h3d::impl::Driver>(new TextureDriver()), 400, 300);
        e->mem = rt::create<h3d::impl::MemoryManager>(e->driver);
        e->mem->init();
        kept = new rt::Ref<h3d::Engine>(e);
    }
    // Set on every call, not just the first, because closeGl leaves the current engine null.
    h3d::Engine::CURRENT = *kept;
    hxd::EngineApi::CURRENT = kept->get();
}

}  // namespace

std::map<std::string, rt::Ref<rt::Bytes>>* Sprite3dTest::content = nullptr;
std::string Sprite3dTest::contentError;

rt::Ref<hxd::fs::FileEntry> ContentFs::getRoot() { return rt::create<hxd::fs::BytesFileEntry>(rt::String(""), rt::Bytes::alloc(0)); }

rt::Ref<hxd::fs::FileEntry> ContentFs::get(const rt::String& path) {
    gets++;
    auto it = files.find(path.utf8());
    // raise() must not return, since the next line reads through the iterator. The failed lookup
    // has already been counted in gets.
    if (it == files.end()) hxd::fs::NotFound::raise(path);
    return rt::create<hxd::fs::BytesFileEntry>(path, it->second);
}

bool ContentFs::exists(const rt::String& path) {
    std::string p = path.utf8();
    auto it = files.lower_bound(p);
    if (it == files.end()) return false;
    return it->first == p || it->first.compare(0, p.size() + 1, p + "/") == 0;
}

void Sprite3dTest::SetUpTestSuite() {
    // Static content serves every suite on this fixture, so later suites reuse it. If the samples
    // are not built it stays null, and SetUp fails each test with contentError.
    if (content) return;
    fs::path out = test::builtSamples();
    if (out.empty()) {
        contentError = test::kNeedsBuildFolder;
        return;
    }
    content = new std::map<std::string, rt::Ref<rt::Bytes>>();
    // Keys are relative to the samples folder, with forward slashes: futur/a.hmd under it is
    // stored as "futur/a.hmd", the form get() looks up.
    for (const char* dir : {"futur", "sfxBank/rtc"})
        for (auto& e : fs::recursive_directory_iterator(out / dir)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            (*content)[fs::relative(e.path(), out).generic_string()] = rt::Bytes::of(bytes);
        }
}

void Sprite3dTest::SetUp() {
    GameTest::SetUp();
    if (!content) FAIL() << contentError;
    textureEngine();
    files = rt::create<ContentFs>();
    files->files = *content;
    // Taken before the loader is disposed, because the new loader still reads the game's files
    // through it.
    auto pack = hxd::Res::get_loader()->fs;
    hxd::Res::get_loader()->dispose();
    auto multi = rt::create<hxd::fs::MultiFileSystem>(std::vector<rt::Ref<hxd::fs::FileSystem>>{files, pack});
    hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(multi)));
    Sprite3d::meshCache.clear();
    Sprite3d::textures.clear();
    Sprite3d::animations.clear();
}

void Sprite3dTest::TearDown() {
    Sprite3d::meshCache.clear();
    Sprite3d::textures.clear();
    Sprite3d::animations.clear();
    files = nullptr;
    GameTest::TearDown();
}

Game& Sprite3dTest::start(bool sword) {
    Game& g = startGame(stateAt("HouseInterior", 0));
    if (sword) {
        // Any item id gets an empty row, so equipping the sword needs no item data.
        g.state->services.itemRow = [](const rt::String&) { return rt::Value(rt::create<rt::Anon>()); };
        g.state->equip = {rt::String("Sword")};
    }
    return g;
}

void Sprite3dTest::step(h3d::scene::Object& o, double dt) {
    // Holds the starting animation through the loop, even if update() puts another in its place on
    // the object.
    rt::Ref<h3d::anim::Animation> a = o.currentAnimation;
    while (dt > 0 && o.currentAnimation && o.currentAnimation->isPlaying()) dt = o.currentAnimation->update(dt);
    // Playback may have ended in the loop, so the state is tested again before the pose is
    // applied.
    if (o.currentAnimation && o.currentAnimation->isPlaying()) o.currentAnimation->sync(false);
}

void Sprite3dTest::frames(Sprite3d& s, int n) {
    // Each round is one game frame and then 1/60 s of animation, so n = 60 plays one second. The
    // object is looked up after the frame, which may have changed it.
    for (int i = 0; i < n; i++) {
        frame(1.0);
        if (s.obj) step(*s.obj, 1.0 / 60);
    }
}

void Sprite3dGlTest::openGl(int w, int h) {
    sdl::GL::makeOffscreenContext();
    gl = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), w, h);
    gl->init();
    // A failed assertion leaves only this function, so callers must check HasFatalFailure() before
    // using s3d.
    ASSERT_TRUE(gl->ready);
    Game& g = start();
    g.force3D = true;
    gl->backgroundColor = std::nullopt;
    gl->begin();
    // GL reports one error flag per call, so this drains those left by setup. Otherwise
    // renderScene would blame them on its first picture.
    while (sdl::GL::getError() != 0) {
    }
    s3d = dynamic_cast<h3d::scene::Scene*>(g.s3d.get());
    ASSERT_TRUE(s3d);
    auto* r = dynamic_cast<map::fx::Composite*>(s3d->renderer.get());
    ASSERT_TRUE(r) << "the game's 3D scene draws through the game's renderer";
    r->light = rt::create<h3d::scene::DirLight>(rt::create<h3d::Vector>(0.3, 1, -1), s3d);
}

void Sprite3dGlTest::closeGl() {
    pixels = nullptr;
    s3d = nullptr;
    // Runs while the GL engine still exists, so cached models and textures are let go before their
    // driver is disposed.
    Sprite3dTest::TearDown();
    // gl is null when setup stopped before openGl.
    if (gl) gl->dispose();
    gl = nullptr;
    h3d::Engine::CURRENT = nullptr;
}

void Sprite3dGlTest::renderScene(int w, int h, const std::string& name) {
    auto out = rt::create<h3d::mat::Texture>(w, h, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
    out->depthBuffer = rt::create<h3d::mat::DepthBuffer>(w, h);
    gl->pushTarget(out);
    gl->clear(int(0xFF000000u), 1.0);
    s3d->render(*gl);
    gl->popTarget();
    // Pixels must be read before the target is disposed below; they stay in the fixture until the
    // next picture or closeGl.
    pixels = out->capturePixels();
    out->depthBuffer->dispose();
    out->dispose();
    EXPECT_EQ(sdl::GL::getError(), 0);
    // With QV_SCENE_PNG=/tmp/a and the name hero-0, the file is /tmp/a-hero-0.png.
    if (const char* png = std::getenv("QV_SCENE_PNG")) h3d::impl::FrameCapture::writePng(*pixels, std::string(png) + "-" + name + ".png");
}

}  // namespace sprite3dtest
