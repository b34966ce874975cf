// The render-target cache: positional reuse across frames, what is replaced and when it is freed,
// and the render context that owns the cache, on a real context with GL calls recorded.
#include "gpu_fixture.h"

#include <algorithm>

#include "h3d/impl/RenderContext.h"
#include "h3d/Vector.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace gpu_cache_test {

using namespace gputest;
using namespace h3d;
using namespace h3d::mat;
using impl::RenderContext;

namespace {

rt::String str(const char* s) { return rt::String(s); }

long countOf(const std::vector<std::string>& calls, const char* prefix) {
    return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}
long created(const std::vector<std::string>& calls) { return countOf(calls, "glGenTextures"); }
long deleted(const std::vector<std::string>& calls) { return countOf(calls, "glDeleteTextures"); }

class GpuCacheTest : public GpuTest {
protected:
    rt::Ref<RenderContext> ctx;
    impl::TextureCache* cache = nullptr;

    void SetUp() override {
        GpuTest::SetUp();
        ctx = rt::create<RenderContext>();
        cache = ctx->textures.get();
    }
    void TearDown() override {
        if (ctx) ctx->textures->dispose();
        ctx = nullptr;
        GpuTest::TearDown();
    }
    rt::Ref<Texture> alloc(const char* name, int w, int h, bool depth = true,
                           std::optional<hxd::PixelFormat> f = std::nullopt) {
        return cache->allocTarget(str(name), w, h, depth, f);
    }
};

}  // namespace

TEST_F(GpuCacheTest, ContextStartsItsClockAndOwnsACache) {
    EXPECT_EQ(ctx->engine, engine);
    EXPECT_EQ(ctx->time, 0.0);
    EXPECT_EQ(ctx->elapsedTime, 1.0 / 60);
    EXPECT_EQ(ctx->frame, 0);
    EXPECT_EQ(cache->ctx, ctx.get());
    EXPECT_EQ(cache->position, 0);
    EXPECT_TRUE(cache->cache.empty());
    EXPECT_EQ(cache->defaultFormat, hxd::PixelFormat::RGBA);
    EXPECT_EQ(cache->defaultDepthBuffer, driver->getDefaultDepthBuffer());
    // A cache kept after its context no longer points at it.
    rt::Ref<impl::TextureCache> kept = ctx->textures;
    ctx = nullptr;
    EXPECT_EQ(kept->ctx, nullptr);
    kept->dispose();
}

TEST_F(GpuCacheTest, SameRequestsReuseEveryTargetWithoutGlCalls) {
    rt::Ref<Texture> a, b;
    auto first = record([&] {
        cache->begin();
        a = alloc("a", 512, 512, false);
        b = alloc("b", 256, 256, false);
    });
    EXPECT_EQ(created(first), 2);
    EXPECT_TRUE(a->has(TextureFlags::Target));
    EXPECT_EQ(a->name, str("a"));
    EXPECT_EQ(cache->position, 2);
    for (int frame = 0; frame < 3; frame++) {
        auto calls = record([&] {
            cache->begin();
            EXPECT_EQ(alloc("a", 512, 512, false), a);
            EXPECT_EQ(alloc("b", 256, 256, false), b);
        });
        EXPECT_EQ(calls, std::vector<std::string>{}) << frame;
    }
    EXPECT_TRUE(a->t && b->t);
}

TEST_F(GpuCacheTest, ReuseIsByPosition) {
    cache->begin();
    auto a = alloc("a", 512, 512, false), b = alloc("b", 256, 256, false);
    // The same two sizes in the other order: neither position matches, both are replaced.
    rt::Ref<Texture> b2, a2;
    auto calls = record([&] {
        cache->begin();
        b2 = alloc("b", 256, 256, false);
        a2 = alloc("a", 512, 512, false);
    });
    EXPECT_EQ(deleted(calls), 2);
    EXPECT_EQ(created(calls), 2);
    EXPECT_NE(a2, a);
    EXPECT_NE(b2, b);
    EXPECT_FALSE(a->t || b->t);
    EXPECT_EQ(cache->cache, (std::vector<rt::Ref<Texture>>{b2, a2}));
}

TEST_F(GpuCacheTest, TargetsNotAskedForAgainAreFreedAtTheNextBegin) {
    cache->begin();
    auto a = alloc("a", 512, 512, false), b = alloc("b", 256, 256, false);
    cache->begin();
    EXPECT_EQ(alloc("a", 512, 512, false), a);
    // b waits for this frame to end: it is freed by the next begin, not before.
    EXPECT_TRUE(b->t);
    EXPECT_EQ(cache->cache.size(), 2u);
    auto calls = record([&] { cache->begin(); });
    EXPECT_EQ(calls, std::vector<std::string>{"glDeleteTextures(1,*)"});
    EXPECT_FALSE(b->t);
    EXPECT_TRUE(a->t);
    EXPECT_EQ(cache->cache, std::vector<rt::Ref<Texture>>{a});
    // A frame that asks for nothing frees everything.
    cache->begin();
    cache->begin();
    EXPECT_FALSE(a->t);
    EXPECT_TRUE(cache->cache.empty());
}

TEST_F(GpuCacheTest, ChangedSizeOrFormatReplacesTheTarget) {
    struct Case {
        const char* what;
        int w, h;
        std::optional<hxd::PixelFormat> format;
        bool reused;
    };
    const Case cases[] = {
        {"same", 128, 64, std::nullopt, true},
        {"same, format given", 128, 64, hxd::PixelFormat::RGBA, true},
        {"other format", 128, 64, hxd::PixelFormat::BGRA, false},
        {"other width", 64, 64, std::nullopt, false},
        {"other height", 128, 128, std::nullopt, false},
    };
    for (const auto& c : cases) {
        cache->begin();
        auto old = alloc("t", 128, 64, false);
        cache->begin();
        rt::Ref<Texture> t;
        auto calls = record([&] { t = alloc("t", c.w, c.h, false, c.format); });
        EXPECT_EQ(t == old, c.reused) << c.what;
        EXPECT_EQ(deleted(calls), c.reused ? 0 : 1) << c.what;
        EXPECT_EQ(bool(old->t), c.reused) << c.what;
        EXPECT_EQ(t->width, c.w) << c.what;
        EXPECT_EQ(t->format, c.format.value_or(hxd::PixelFormat::RGBA)) << c.what;
        EXPECT_EQ(cache->cache[0], t) << c.what;
        cache->dispose();
    }
}

TEST_F(GpuCacheTest, DepthBufferFollowsEachRequest) {
    DepthBuffer* depth = cache->defaultDepthBuffer.get();
    cache->begin();
    auto a = alloc("a", 64, 64), b = alloc("b", 32, 32, false);
    EXPECT_EQ(a->depthBuffer.get(), depth);
    EXPECT_EQ(b->depthBuffer, nullptr);
    // The same textures next frame, with the depth requests the other way round.
    cache->begin();
    EXPECT_EQ(alloc("a", 64, 64, false), a);
    EXPECT_EQ(alloc("b", 32, 32), b);
    EXPECT_EQ(a->depthBuffer, nullptr);
    EXPECT_EQ(b->depthBuffer.get(), depth);
    // Every target that asks for it shares the one default depth buffer, which the driver resizes
    // in place with the window.
    cache->begin();
    auto c = alloc("c", 64, 64), d = alloc("d", 64, 64);
    EXPECT_EQ(c->depthBuffer, d->depthBuffer);
    engine->resize(128, 96);
    EXPECT_EQ(cache->defaultDepthBuffer.get(), depth);
    EXPECT_EQ(depth->width, 128);
    EXPECT_EQ(depth->height, 96);
    cache->begin();
    auto e = alloc("e", 128, 96);
    EXPECT_EQ(errorOf([&] { driver->setRenderTarget(e.get()); }), "");
    driver->setRenderTarget(nullptr);
}

TEST_F(GpuCacheTest, GetNamedSeesOnlyThisFramesTargets) {
    cache->begin();
    auto a = alloc("a", 32, 32, false), b = alloc("b", 32, 32, false);
    cache->begin();
    // Last frame's targets are still cached but not handed out yet.
    EXPECT_EQ(cache->getNamed(str("a")), nullptr);
    EXPECT_EQ(alloc("x", 32, 32, false), a);
    EXPECT_EQ(alloc("x", 32, 32, false), b);
    EXPECT_EQ(cache->getNamed(str("x")), a);  // the first of two
    EXPECT_EQ(cache->getNamed(rt::String(u"x")), a);  // an equal string
    EXPECT_EQ(cache->getNamed(str("b")), nullptr);  // renamed
    EXPECT_EQ(cache->getNamed(rt::String()), nullptr);
}

TEST_F(GpuCacheTest, TargetFreedByTheMemoryManagerIsReusedAndRebuiltOnUse) {
    cache->begin();
    auto t = alloc("glow", 64, 64);
    // Idle targets are among the textures the memory manager may free; the cache keeps the
    // handle, and the driver gives it new memory when it is bound again.
    while (engine->mem->cleanTextures(true)) {
    }
    ASSERT_FALSE(t->t);
    cache->begin();
    rt::Ref<Texture> again;
    auto calls = record([&] { again = alloc("glow", 64, 64); });
    EXPECT_EQ(again, t);
    EXPECT_EQ(calls, std::vector<std::string>{});
    driver->setRenderTarget(t.get());
    auto red = rt::create<Vector>(1, 0, 0, 1);
    driver->clear(red.get(), 1.0, std::nullopt);
    driver->setRenderTarget(nullptr);
    ASSERT_TRUE(t->t);
    auto px = t->capturePixels();
    ASSERT_EQ(px->width, 64);
    EXPECT_EQ(px->bytes->get(0), 255);
    EXPECT_EQ(px->bytes->get(1), 0);
    EXPECT_EQ(px->bytes->get(3), 255);
}

TEST_F(GpuCacheTest, DisposeFreesAllAndTheCacheStartsOver) {
    cache->begin();
    auto a = alloc("a", 32, 32, false), b = alloc("b", 16, 16, false);
    auto calls = record([&] { cache->dispose(); });
    EXPECT_EQ(deleted(calls), 2);
    EXPECT_FALSE(a->t || b->t);
    EXPECT_TRUE(cache->cache.empty());
    // Asked again without a begin, the cache hands out new targets from the first position.
    auto c = alloc("c", 32, 32, false);
    EXPECT_NE(c, a);
    EXPECT_EQ(cache->getNamed(str("c")), c);
    EXPECT_EQ(cache->cache, std::vector<rt::Ref<Texture>>{c});
}

TEST_F(GpuCacheTest, TargetStackLinkKeepsItsValues) {
    cache->begin();
    auto t = alloc("a", 32, 32, false);
    auto below = rt::create<TargetTmp>(nullptr, nullptr, 0, 0);
    auto top = rt::create<TargetTmp>(t, below, 3, 1);
    EXPECT_EQ(top->t, t);
    EXPECT_EQ(top->next, below);
    EXPECT_EQ(top->face, 3);
    EXPECT_EQ(top->mipLevel, 1);
}

TEST_F(GpuCacheTest, NothingLeaksAcrossFramesAndDispose) {
    long before = rt::Object::liveObjects();
    {
        auto other = rt::create<RenderContext>();
        for (int frame = 0; frame < 4; frame++) {
            other->textures->begin();
            other->textures->allocTarget(str("a"), 32 << (frame & 1), 32, false);
            if (frame < 2) other->textures->allocTarget(str("b"), 16, 16);
        }
        other->textures->dispose();
    }
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

}  // namespace gpu_cache_test
