// The memory manager's pools, splits and free lists, texture reclaim, the stream buffer, and the
// texture rules, on a real context.
#include "gpu_fixture.h"

#include <algorithm>

#include "rt/Error.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace gpu_memory_test {

using namespace gputest;
using namespace h3d;
using namespace h3d::mat;
using Flags = std::initializer_list<BufferFlag>;

namespace {

std::vector<int> partSizes(const Buffer& b) {
    std::vector<int> v;
    for (const Buffer* p = &b; p; p = p->next.get()) v.push_back(p->vertices);
    return v;
}

std::vector<std::pair<int, int>> cells(const impl::ManagedBuffer& m) {
    std::vector<std::pair<int, int>> v;
    for (auto* c = m.freeList.get(); c; c = c->next.get()) v.push_back({c->pos, c->count});
    return v;
}

}  // namespace

TEST_F(GpuTest, LongBuffersSplitIntoChainedParts) {
    struct Case {
        int vertices;
        Flags flags;
        std::vector<int> parts;
    };
    const Case cases[] = {
        {100000, {BufferFlag::Quads}, {65532, 34468}},
        {70000, {BufferFlag::Triangles}, {65533, 4467}},
        {65534, {}, {65534}},
    };
    for (const auto& c : cases) {
        auto b = rt::create<Buffer>(c.vertices, 2, c.flags);
        EXPECT_EQ(partSizes(*b), c.parts) << c.vertices;
        b->dispose();
    }
    EXPECT_EQ(errorOf([] { rt::create<Buffer>(65535, 2); }), "Cannot split buffer with 65535 vertices if it's not Quads/Triangles");
}

TEST_F(GpuTest, PoolRangesAreAlignedSplitAndMerged) {
    auto& mem = *engine->mem;
    auto first = rt::create<Buffer>(5, 3, Flags{BufferFlag::Managed});
    auto pool = first->buffer;
    ASSERT_EQ(mem.buffers[3], pool);
    // A pool whose only free cell is (5, 100): a quad buffer of 8 takes 8..15 and leaves the gap.
    pool->freeList->count = 100;
    auto quads = rt::create<Buffer>(8, 3, Flags{BufferFlag::Managed, BufferFlag::Quads});
    EXPECT_EQ(quads->position, 8);
    EXPECT_EQ(cells(*pool), (std::vector<std::pair<int, int>>{{5, 3}, {16, 89}}));
    // Freeing a range that touches free cells on both sides merges the three.
    quads->dispose();
    EXPECT_EQ(cells(*pool), (std::vector<std::pair<int, int>>{{5, 100}}));
    EXPECT_TRUE(quads->isDisposed());
}

TEST_F(GpuTest, OwnPoolDiesWithItsBuffer) {
    auto& mem = *engine->mem;
    int count = mem.bufferCount;
    double used = mem.usedMemory;
    auto b = rt::create<Buffer>(100, 8);
    EXPECT_EQ(mem.bufferCount, count + 1);
    EXPECT_EQ(mem.usedMemory, used + 100 * 8 * 4);
    auto vb = b->buffer->vbuf->b;
    auto calls = record([&] { b->dispose(); });
    EXPECT_EQ(calls, std::vector<std::string>{"glDeleteBuffers(1,*)"});
    EXPECT_EQ(mem.bufferCount, count);
    EXPECT_EQ(mem.usedMemory, used);
    (void)vb;
}

TEST_F(GpuTest, FullPoolsTakeHalvedFirstParts) {
    // A managed pool whose only free room is 30,000 vertices at a multiple of 3.
    auto filler = rt::create<Buffer>(35533, 4, Flags{BufferFlag::Managed});
    ASSERT_EQ(cells(*filler->buffer), (std::vector<std::pair<int, int>>{{35533, 30000}}));
    filler->buffer->freeList->pos = 35535, filler->buffer->freeList->count = 29998;
    auto b = rt::create<Buffer>(40000, 4, Flags{BufferFlag::Managed, BufferFlag::Triangles});
    EXPECT_EQ(partSizes(*b), (std::vector<int>{19998, 9999, 10003}));
    EXPECT_EQ(b->buffer, filler->buffer);
    EXPECT_EQ(b->next->buffer, filler->buffer);
    EXPECT_NE(b->next->next->buffer, filler->buffer);
    EXPECT_EQ(b->totalVertices(), 40000);
}

TEST_F(GpuTest, QuadIndexesAndVertexUploadAcrossParts) {
    auto& mem = *engine->mem;
    EXPECT_EQ(mem.quadIndexes->count, 98299);
    EXPECT_EQ(mem.triIndexes->count, 65533);
    auto b = rt::create<Buffer>(8, 2, Flags{BufferFlag::NoAlloc});
    EXPECT_TRUE(b->isDisposed());
    std::vector<float> data(70000 * 2, 1.0f);
    auto big = Buffer::ofFloats(data, 2, {BufferFlag::Triangles});
    EXPECT_EQ(big->totalVertices(), 70000);
    std::vector<float> few(4, 0.0f);
    EXPECT_EQ(errorOf([&] { big->uploadVector(few, 0, 3); }), "OutsideBounds");
    EXPECT_EQ(errorOf([&] { big->uploadVector(data, 0, 70001 - 65533, 65533 + 1); }), "Too many vertices");
}

TEST_F(GpuTest, OutOfMemoryFreesIdlePoolsOrReports) {
    auto& mem = *engine->mem;
    sdl::GLTrace trace;
    trace.setLogging(false);
    trace.inner().GetError = [] { return GLenum(GL_OUT_OF_MEMORY); };
    EXPECT_EQ(errorOf([] { rt::create<Buffer>(10, 8); }).rfind("Memory full (", 0), 0u);
    // An empty managed pool is freed and the allocation tried again.
    trace.inner().GetError = sdl::GL::real().GetError;
    auto keep = rt::create<Buffer>(10, 5, Flags{BufferFlag::Managed});
    keep->dispose();
    int refusals = 1;
    static int* left;
    left = &refusals;
    trace.inner().GetError = [] { return GLenum((*left)-- > 0 ? GL_OUT_OF_MEMORY : GL_NO_ERROR); };
    int before = mem.bufferCount;
    auto b = rt::create<Buffer>(10, 8);
    EXPECT_FALSE(b->isDisposed());
    EXPECT_EQ(mem.bufferCount, before);  // one pool gone, one made
    EXPECT_EQ(mem.buffers[5], nullptr);
}

TEST_F(GpuTest, IdleRebuildableTexturesAreReclaimedOldestFirst) {
    auto& mem = *engine->mem;
    engine->frameCount = 5000;
    auto plain = rt::create<Texture>(4, 4);
    auto colour = Texture::fromColor(0x123456);
    plain->lastFrame = 0;
    colour->lastFrame = 1400;
    EXPECT_FALSE(mem.cleanTextures(false));
    colour->lastFrame = 1399;
    EXPECT_TRUE(mem.cleanTextures(false));
    EXPECT_EQ(colour->t, nullptr);
    EXPECT_NE(plain->t, nullptr);  // no realloc: never freed here
    // Drawing it again rebuilds it.
    auto rebuilt = Texture::fromColor(0x123456);
    EXPECT_EQ(rebuilt, colour);
    // A refused texture frees the least recently used rebuildable one and tries again.
    engine->frameCount = 1;
    colour->alloc();
    colour->realloc();
    sdl::GLTrace trace;
    trace.setLogging(false);
    static int left;
    left = 1;
    trace.inner().GetError = [] { return GLenum(left-- > 0 ? GL_OUT_OF_MEMORY : GL_NO_ERROR); };
    auto t = rt::create<Texture>(8, 8);
    EXPECT_NE(t->t, nullptr);
    EXPECT_EQ(colour->t, nullptr);
    left = 1;
    colour->realloc = nullptr;
    EXPECT_EQ(errorOf([] { rt::create<Texture>(8, 8); }), "Maximum texture memory reached");
}

TEST_F(GpuTest, StreamBufferGrowsAndResets) {
    std::vector<uint8_t> src(20 << 20, 7);
    driver->streamBytes = nullptr, driver->streamLen = 0, driver->streamPos = 0, driver->streamKeep.clear();
    driver->streamCopy(src.data(), 100);
    EXPECT_EQ(driver->streamLen, 65536);
    EXPECT_EQ(driver->streamPos, 104);
    driver->resetStream();
    driver->streamPos = 0;
    driver->streamCopy(src.data(), 100000);
    EXPECT_EQ(driver->streamLen, 147456);
    // A copy that does not fit after what the block holds starts again at its beginning: the
    // block grows only for a copy larger than itself.
    const uint8_t* again = driver->streamCopy(src.data(), 100000);
    EXPECT_EQ(again, driver->streamBytes.get());
    EXPECT_EQ(driver->streamLen, 147456);
    EXPECT_EQ(driver->streamPos, 100000);
    // A copy that does not fit a mostly used big block restarts at the block's start, and the
    // position follows the copy there (not past the block's end).
    driver->expandStream(24 << 20);
    int64_t len = driver->streamLen;
    driver->streamPos = 20 << 20;
    const uint8_t* p = driver->streamCopy(src.data(), 10 << 20);
    EXPECT_EQ(p, driver->streamBytes.get());
    EXPECT_EQ(driver->streamPos, 10 << 20);
    EXPECT_EQ(driver->streamLen, len);
    // Blocks replaced in this frame or the one before stay alive.
    EXPECT_FALSE(driver->streamKeep.empty());
    driver->begin(engine->frameCount + 2);
    EXPECT_EQ(driver->streamKeep.size(), 0u);
}

// A dynamic buffer let go keeps its storage for the next buffer of the same rounded size, from the
// next frame on (a draw of its own frame may still read it), and what is kept stays bounded
// however the sizes change, until nothing takes it again for a while.
TEST_F(GpuTest, FreedDynamicBuffersAreReusedFromTheNextFrameWithinBounds) {
    using G = impl::GlDriver;
    auto made = [](const std::vector<std::string>& calls) {
        return std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("glBufferData(", 0) == 0; });
    };
    auto dynamic = [](int vertices) { return rt::create<Buffer>(vertices, 10, Flags{BufferFlag::Dynamic}); };
    auto nextFrame = [&] {
        engine->end();
        engine->begin();
    };
    auto first = dynamic(100);  // 4,000 bytes, kept as 4,096
    sdl::GLName name = first->buffer->vbuf->b;
    first->dispose();
    rt::Ref<Buffer> b;
    EXPECT_EQ(made(record([&] { b = dynamic(100); })), 1);
    EXPECT_NE(b->buffer->vbuf->b, name);
    b->dispose();
    nextFrame();
    EXPECT_EQ(made(record([&] { b = dynamic(90); })), 0);
    EXPECT_EQ(b->buffer->vbuf->b, name);
    b->dispose();
    // A static buffer is never taken from them.
    EXPECT_EQ(made(record([&] { b = rt::create<Buffer>(100, 10); })), 1);
    b->dispose();

    for (int f = 0; f < 50; f++) {
        std::vector<rt::Ref<Buffer>> frame;
        for (int k = 0; k < 20; k++) frame.push_back(dynamic(1 + (f * 7919 + k * 104729) % 30000));
        for (auto& x : frame) x->dispose();
        int64_t sum = 0;
        for (const auto& e : driver->freeVertexes) sum += e.bytes;
        ASSERT_LE(driver->freeVertexes.size(), G::kMaxFreeVertexes) << f;
        ASSERT_LE(driver->freeVertexBytes, G::kMaxFreeVertexBytes) << f;
        ASSERT_EQ(driver->freeVertexBytes, sum) << f;
        nextFrame();
    }
    EXPECT_FALSE(driver->freeVertexes.empty());
    for (int f = 0; f <= G::kFreeVertexFrames; f++) nextFrame();
    EXPECT_TRUE(driver->freeVertexes.empty());
    EXPECT_EQ(driver->freeVertexBytes, 0);
}

TEST_F(GpuTest, TextureSizesFlagsAndUploadRule) {
    EXPECT_TRUE(rt::create<Texture>(100, 64)->has(TextureFlags::IsNPOT));
    auto t = rt::create<Texture>(128, 64);
    EXPECT_FALSE(t->has(TextureFlags::IsNPOT));
    t->resize(64, 64);
    EXPECT_FALSE(t->has(TextureFlags::IsNPOT));

    auto big = rt::create<Texture>(256, 256);
    big->uploadPixels(*hxd::Pixels::alloc(1, 1, hxd::PixelFormat::RGBA));
    big->uploadPixels(*hxd::Pixels::alloc(128, 128, hxd::PixelFormat::RGBA), 1);
    EXPECT_EQ(errorOf([&] { big->uploadPixels(*hxd::Pixels::alloc(128, 128, hxd::PixelFormat::RGBA)); }),
              "Invalid upload size : 128x128 should be 256x256");
    auto wide = rt::create<Texture>(256, 128);
    wide->uploadPixels(*hxd::Pixels::alloc(1, 1, hxd::PixelFormat::RGBA), 9);
    EXPECT_EQ(errorOf([&] { wide->uploadPixels(*hxd::Pixels::alloc(2, 1, hxd::PixelFormat::RGBA), 9); }),
              "Invalid upload size : 2x1 should be 1x1");
    // Pixels shorter than their size are refused, not read past.
    auto shortPx = hxd::Pixels::alloc(256, 256, hxd::PixelFormat::RGBA);
    shortPx->offset = 4;
    EXPECT_EQ(errorOf([&] { big->uploadPixels(*shortPx); }), "OutsideBounds");
    EXPECT_EQ(errorOf([] { rt::create<Texture>(4, 4, std::initializer_list<TextureFlags>{}, hxd::PixelFormat::ARGB); }),
              "Unsupported texture format ARGB");

    auto named = rt::create<Texture>(16, 8);
    EXPECT_EQ(named->toString().utf8(), "Texture_" + std::to_string(named->id) + "(16x8)");
    named->setName(rt::String("glow"));
    EXPECT_EQ(named->toString().utf8(), "glow(16x8)");
}

TEST_F(GpuTest, ColourTexturesAreCachedByKey) {
    auto a = Texture::fromColor(0xFF0000, 0.5);
    EXPECT_EQ(engine->textureColorCache.count(int((127u << 24) | 0xFF0000)), 1u);
    EXPECT_EQ(Texture::fromColor(0xFF0000, 0.5), a);
    Texture::fromColor(0x00FF00, 2.0);
    EXPECT_EQ(engine->textureColorCache.count(int((255u << 24) | 0x00FF00)), 1u);
    EXPECT_EQ(Texture::defaultCubeTexture(), Texture::defaultCubeTexture());
}

TEST_F(GpuTest, MipMapsAreGeneratedAfterTheLastSide) {
    auto count = [&](auto f) {
        auto calls = record(f);
        return std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("glGenerateMipmap", 0) == 0; });
    };
    auto cube = rt::create<Texture>(4, 4, std::initializer_list<TextureFlags>{TextureFlags::Cube, TextureFlags::MipMapped});
    auto pixels = hxd::Pixels::alloc(4, 4, hxd::PixelFormat::RGBA);
    auto& px = *pixels;
    for (int side = 0; side < 5; side++) EXPECT_EQ(count([&] { cube->uploadPixels(px, 0, side); }), 0);
    auto calls = record([&] { cube->uploadPixels(px, 0, 5); });
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glGenerateMipmap(34067)"), calls.end());
    auto manual = rt::create<Texture>(4, 4, std::initializer_list<TextureFlags>{TextureFlags::MipMapped, TextureFlags::ManualMipMapGen});
    EXPECT_EQ(count([&] { manual->uploadPixels(px); }), 0);
    // Cube side 3 is GL's negative Y.
    calls = record([&] { cube->uploadPixels(px, 0, 3); });
    EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("glTexImage2D(34072,0,", 0) == 0; }),
              calls.end());
}

TEST_F(GpuTest, CheckerAndCaptureKeepLastFrame) {
    auto checker = Texture::genChecker(4);
    EXPECT_EQ(checker->t, nullptr);  // made on first use
    EXPECT_EQ(Texture::genChecker(4), checker);
    checker->alloc();
    checker->realloc();
    // Capture reads through a render target.
    checker->lastFrame = 42;
    auto out = checker->capturePixels();
    EXPECT_EQ(checker->lastFrame, 42);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            bool black = (x < 2) == (y < 2);
            EXPECT_EQ(uint32_t(out->getPixel(x, y)), black ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
        }
    auto one = Texture::genChecker(1);
    one->alloc();
    one->realloc();
    EXPECT_EQ(uint32_t(one->capturePixels()->getPixel(0, 0)), 0xFFFFFFFFu);
}

}  // namespace gpu_memory_test
