// KTX textures on a real offscreen GL ES context: the uploads of every level, an ETC2 block of
// known colours drawn and read back, and re-creation from the resource loader after a free.
#include <gtest/gtest.h>

#include <cstdio>

#include "gpu_fixture.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/Texture.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "ktx_fixtures.h"
#include "res_fixtures.h"
#include "rt/Trace.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace ktx_upload_test {

using namespace gputest;
using namespace h3d::mat;
using namespace ktxtest;

namespace {

rt::Ref<rt::Bytes> bytesOf(const std::vector<uint8_t>& v) { return rt::Bytes::of(v); }

struct Upload {
    int level, width, height, size;
    bool operator==(const Upload&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Upload& u) {
    return o << "level " << u.level << " " << u.width << "x" << u.height << " " << u.size << " bytes";
}

// The compressed uploads among traced GL calls.
std::vector<Upload> uploadsIn(const std::vector<std::string>& calls) {
    std::vector<Upload> r;
    for (const auto& c : calls) {
        int target, level, ifmt, w, h, border, size;
        if (std::sscanf(c.c_str(), "glCompressedTexImage2D(%d,%d,%d,%d,%d,%d,%d", &target, &level, &ifmt, &w, &h,
                        &border, &size) == 7)
            r.push_back({level, w, h, size});
    }
    return r;
}

uint32_t at(const rt::Ref<hxd::Pixels>& p, int x, int y) { return uint32_t(p->getPixel(x, y)); }

// Colours of a block with all texel indices 0: each 4-bit channel c becomes c * 17 + 2, clamped.
constexpr uint32_t RED = 0xFFFF0202, BLUE = 0xFF0202FF, GREEN = 0xFF02FF02;

class KtxUploadTest : public GpuTest {
protected:
    rt::Ref<restest::MapFileSystem> fs;
    rt::Ref<hxd::res::Loader> loader;

    void SetUp() override {
        GpuTest::SetUp();
        fs = rt::create<restest::MapFileSystem>();
        loader = rt::create<hxd::res::Loader>(fs);
        hxd::Res::set_loader(loader);
    }
    void TearDown() override {
        rt::setTraceHandler(nullptr);
        hxd::Res::set_loader(nullptr);
        loader->dispose();
        GpuTest::TearDown();
    }

    void putFile(const std::string& path, const std::vector<uint8_t>& file) {
        fs->files[path] = std::string(file.begin(), file.end());
    }

    // Left half one colour, right half another, on every row.
    static void expectHalves(const rt::Ref<hxd::Pixels>& out, uint32_t left, uint32_t right) {
        for (int y : {1, 8, 14}) {
            EXPECT_EQ(at(out, 2, y), left) << std::hex << at(out, 2, y);
            EXPECT_EQ(at(out, 13, y), right) << std::hex << at(out, 13, y);
        }
    }
};

}  // namespace

TEST_F(KtxUploadTest, Etc2BlockIsDrawnInItsColours) {
    auto t = Texture::fromKTX(bytesOf(etc2File(4, 4, 1)), rt::String("models/box.ktx"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 4);
    EXPECT_EQ(t->height, 4);
    EXPECT_EQ(hxd::formatName(t->format), "GL_COMPRESSED_RGB8_ETC2");
    EXPECT_TRUE(t->has(TextureFlags::CompressedTexture));
    EXPECT_FALSE(t->has(TextureFlags::MipMapped));
    EXPECT_EQ(t->resPath.utf8(), "models/box.ktx");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    expectHalves(drawTexturedQuad(t), RED, BLUE);
}

TEST_F(KtxUploadTest, SixFacesGiveA2DTextureOfFaceZero) {
    Header h;
    h.faces = 6;
    std::vector<std::vector<uint8_t>> faces = {etcBlock(0x0F0, 0xF00)};
    for (int f = 1; f < 6; f++) faces.push_back(etcBlock(0x00F, 0x00F));
    std::vector<std::string> calls;
    rt::Ref<Texture> t;
    calls = record([&] { t = Texture::fromKTX(bytesOf(build(h, {faces})), rt::String("cube.ktx")); });
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->has(TextureFlags::Cube));
    EXPECT_EQ(uploadsIn(calls), (std::vector<Upload>{{0, 4, 4, 8}}));
    expectHalves(drawTexturedQuad(t), GREEN, RED);
}

TEST_F(KtxUploadTest, EveryLevelIsUploadedInOrder) {
    rt::Ref<Texture> t;
    auto calls = record([&] { t = Texture::fromKTX(bytesOf(etc2File(256, 128, 9)), rt::String("big.ktx")); });
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->has(TextureFlags::MipMapped));
    std::vector<Upload> want;
    for (int i = 0; i < 9; i++) {
        int w = std::max(1, 256 >> i), h = std::max(1, 128 >> i);
        want.push_back({i, w, h, int(etcSize(w, h))});
    }
    EXPECT_EQ(uploadsIn(calls), want);
    // Compressed levels come from the file only.
    for (const auto& c : calls) EXPECT_EQ(c.rfind("glGenerateMipmap", 0), std::string::npos) << c;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    for (int levels : {0, 1}) {
        t = Texture::fromKTX(bytesOf(etc2File(8, 8, levels)), rt::String("small.ktx"));
        EXPECT_FALSE(t->has(TextureFlags::MipMapped)) << levels;
    }
}

TEST_F(KtxUploadTest, RefusedFilesMakeNoTexture) {
    auto file = etc2File(4, 4, 1);
    file[3] = 0;
    EXPECT_EQ(Texture::fromKTX(bytesOf(file), rt::String("x.ktx")), nullptr);
    Header h;
    h.glInternalFormat = 0x8058;
    int before = Texture::UID;
    EXPECT_EQ(errorOf([&] { Texture::fromKTX(bytesOf(build(h, {{etcBlock(0, 0)}})), rt::String("x.ktx")); }),
              "[KTX] Unsupported glInternalFormat 0x8058 in x.ktx");
    EXPECT_EQ(Texture::UID, before);
    // Array elements change the level's height: the upload's size check refuses it, and the
    // texture made for the file gives its GPU memory back.
    h = {};
    h.arrayElements = 3;
    size_t textures = engine->mem->textures.size();
    EXPECT_EQ(errorOf([&] { Texture::fromKTX(bytesOf(build(h, {{etcBlock(0, 0)}})), rt::String("x.ktx")); }),
              "Invalid upload size : 4x3 should be 4x4");
    EXPECT_EQ(engine->mem->textures.size(), textures);
}

TEST_F(KtxUploadTest, ReallocReadsTheFileAgain) {
    putFile("models/box.ktx", etc2File(4, 4, 1));
    auto t = Texture::fromKTX(loader->load(rt::String("models/box.ktx"))->entry->getBytes(), rt::String("models/box.ktx"));
    ASSERT_TRUE(t);
    // The memory manager frees the texture, then asks for it again; the file now holds other colours.
    putFile("models/box.ktx", etc2File(4, 4, 1, etcBlock(0x00F, 0x0F0)));
    t->dispose();
    ASSERT_TRUE(t->realloc);
    std::vector<std::string> calls = record([&] { t->realloc(); });
    EXPECT_EQ(uploadsIn(calls), (std::vector<Upload>{{0, 4, 4, 8}}));
    EXPECT_TRUE(t->t);
    expectHalves(drawTexturedQuad(t), BLUE, GREEN);

    // loadRes keeps the texture's own format and flags whatever the file says.
    putFile("other.ktx", etc2File(4, 4, 3));
    t->loadRes(rt::String("other.ktx"));
    EXPECT_FALSE(t->has(TextureFlags::MipMapped));
    // A file that is not KTX ends it quietly.
    putFile("plain.ktx", std::vector<uint8_t>(80, 0));
    calls = record([&] { t->loadRes(rt::String("plain.ktx")); });
    EXPECT_TRUE(uploadsIn(calls).empty());
}

TEST_F(KtxUploadTest, MissingFileIsTracedAndNothingUploaded) {
    auto t = Texture::fromKTX(bytesOf(etc2File(4, 4, 1)), rt::String("gone.ktx"));
    struct Entry {
        std::string text, file, function;
        int line;
    };
    std::vector<Entry> log;
    rt::setTraceHandler([&](const rt::String& text, const rt::TracePos& pos) {
        log.push_back({text.utf8(), pos.file, pos.function, pos.line});
    });
    t->dispose();
    auto calls = record([&] { t->realloc(); });
    EXPECT_TRUE(uploadsIn(calls).empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "loadRes failed resPath=gone.ktx");
    EXPECT_EQ(log[0].file, "h3d/mat/Texture");
    EXPECT_EQ(log[0].line, 393);
    EXPECT_EQ(log[0].function, "h3d.mat.Texture.loadRes");

    // Failures other than a missing file reach the caller, naming the file.
    auto whole = etc2File(4, 4, 1);
    putFile("broken.ktx", std::vector<uint8_t>(whole.begin(), whole.begin() + 70));
    EXPECT_EQ(errorOf([&] { t->loadRes(rt::String("broken.ktx")); }), "Unexpected end of file in broken.ktx");
}

}  // namespace ktx_upload_test
