// Image resources on the GPU: a PNG made here, loaded through a resource loader over an in-memory
// file system, uploaded with toTexture on a real offscreen GL context and read back.
#include <gtest/gtest.h>

#include "gpu_fixture.h"
#include "image_fixtures.h"
#include "res_fixtures.h"
#include "h3d/mat/Texture.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace image_texture_test {

using namespace gputest;
using h3d::mat::Filter;
using h3d::mat::Texture;
using h3d::mat::TextureFlags;
using hxd::res::Image;

using imgtest::failure;

namespace {

constexpr int W = 6, H = 3;

// The colour imgtest::gradientRGBA gives pixel (x, y), as 0xAARRGGBB.
uint32_t gradientAt(int x, int y) {
    return uint32_t(255 - x) << 24 | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t(x ^ y);
}

std::string pngText(int w, int h) {
    auto png = imgtest::writePNG(imgtest::gradientRGBA(w, h), w, h);
    return std::string(png.begin(), png.end());
}

class ImageTextureTest : public GpuTest {
protected:
    rt::Ref<restest::MapFileSystem> fs;
    rt::Ref<hxd::res::Loader> loader;

    void SetUp() override {
        GpuTest::SetUp();
        fs = rt::create<restest::MapFileSystem>();
        fs->files["img/pic.png"] = pngText(W, H);
        loader = rt::create<hxd::res::Loader>(fs);
    }
    void TearDown() override {
        loader->dispose();
        Image::ALLOW_NPOT = true;
        Image::DEFAULT_ASYNC = false;
        Image::DEFAULT_FILTER = Filter::Linear;
        GpuTest::TearDown();
    }
    rt::Ref<Image> image() { return loader->loadCache<Image>(rt::String("img/pic.png")); }

    // Every texel as captured, against the image placed at the top left (rows counted from the
    // top) with transparent black around it.
    static void expectTexels(Texture& t, int w, int h) {
        auto out = t.capturePixels();
        ASSERT_EQ(out->width, t.width);
        ASSERT_EQ(out->height, t.height);
        for (int y = 0; y < t.height; y++)
            for (int x = 0; x < t.width; x++) {
                // Storage is bottom row first and padding follows the image's rows, so read from
                // the top the image sits at the bottom of a padded texture.
                int iy = y - (t.height - h);
                uint32_t want = x < w && iy >= 0 ? gradientAt(x, iy) : 0;
                ASSERT_EQ(uint32_t(out->getPixel(x, y)), want) << x << "," << y;
            }
    }

    // Binds the texture to a sampler the way a draw does.
    void bindForDrawing(const rt::Ref<Texture>& t) {
        auto s = makeShader({input(1, "position", 3)}, "attribute vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }\n",
                            "uniform sampler2D fragmentTextures[1];\nvoid main() { gl_FragColor = texture2D(fragmentTextures[0], vec2(0.0)); }\n",
                            1);
        driver->selectShader(s.get());
        h3d::shader::Buffers bufs;
        bufs.fragment.tex = {t};
        driver->uploadShaderBuffers(bufs, 2);
    }
};

}  // namespace

TEST_F(ImageTextureTest, ImageBecomesTextureOnceAndReadsBack) {
    auto img = image();
    auto tex = img->toTexture().cast<Texture>();
    ASSERT_TRUE(tex);
    EXPECT_EQ(img->toTexture(), tex);
    EXPECT_EQ(image()->toTexture(), tex);  // the loader keeps one image per path
    EXPECT_EQ(tex->width, W);
    EXPECT_EQ(tex->height, H);
    EXPECT_EQ(tex->name.utf8(), "img/pic.png");
    EXPECT_EQ(tex->filter, Filter::Linear);
    EXPECT_TRUE(tex->has(TextureFlags::NoAlloc));
    EXPECT_TRUE(tex->has(TextureFlags::WasCleared));
    EXPECT_TRUE(tex->t);
    EXPECT_TRUE(tex->realloc);
    expectTexels(*tex, W, H);

    auto tile = img->toTile();
    EXPECT_EQ(tile->innerTex, tex);
    EXPECT_EQ(tile->x, 0);
    EXPECT_EQ(tile->y, 0);
    EXPECT_EQ(tile->width, W);
    EXPECT_EQ(tile->height, H);
    EXPECT_EQ(tile->u, 0.0);
    EXPECT_EQ(tile->v, 0.0);
    EXPECT_EQ(tile->u2, 1.0);
    EXPECT_EQ(tile->v2, 1.0);
}

// A picture whose header names sizes past the driver's largest texture, or past what is decoded,
// fails, naming the file and its size, before any texture is made or pixel decoded; so does a
// texture asked for directly.
TEST_F(ImageTextureTest, SizesPastTheLargestTextureFailBeforeTheGpu) {
    int max = engine->driver->maxTextureSize();
    ASSERT_GE(max, 1024);
    ASSERT_LT(max, INT32_MAX);
    // A 2 x 1 picture, its header patched to another size.
    auto resized = [](uint32_t w, uint32_t h) {
        std::string png = pngText(2, 1);
        for (int k = 0; k < 4; k++) {
            png[size_t(16 + k)] = char(w >> (24 - 8 * k));
            png[size_t(20 + k)] = char(h >> (24 - 8 * k));
        }
        return png;
    };
    struct Row {
        uint32_t w, h;
    };
    const Row rows[] = {{0x7FFFFFFF, 1}, {1u << 28, 1}, {1, 1u << 28}, {uint32_t(max) + 1, 1}};
    for (auto& r : rows) {
        fs->files["img/huge.png"] = resized(r.w, r.h);
        auto img = rt::create<Image>(fs->get(rt::String("img/huge.png")));
        EXPECT_EQ(failure([&] { img->toTexture(); }),
                  "img/huge.png: image of " + std::to_string(r.w) + "x" + std::to_string(r.h) +
                      " exceeds the largest texture size, " + std::to_string(max));
        EXPECT_FALSE(img->tex);
    }
    // Within the largest texture but past what an image may hold to be decoded: refused from its
    // header too, before any texture is made.
    fs->files["img/huge.png"] = resized(8192, 4096);
    auto big = rt::create<Image>(fs->get(rt::String("img/huge.png")));
    EXPECT_EQ(failure([&] { big->toTexture(); }), "Failed to decode PNG img/huge.png: invalid size 8192x4096");
    EXPECT_FALSE(big->tex);
    auto t = rt::create<Texture>(max + 1, 4, std::initializer_list<TextureFlags>{TextureFlags::NoAlloc});
    t->setName(rt::String("wide"));
    EXPECT_EQ(failure([&] { t->alloc(); }), "Texture wide of " + std::to_string(max + 1) + "x4 exceeds the largest texture size, " +
                                               std::to_string(max));
    EXPECT_FALSE(t->t);
    // The largest size itself is taken.
    auto edge = rt::create<Texture>(max, 1, std::initializer_list<TextureFlags>{TextureFlags::NoAlloc});
    edge->alloc();
    EXPECT_TRUE(edge->t);
    edge->dispose();
}

TEST_F(ImageTextureTest, PaddedTextureKeepsTheTileToTheImage) {
    Image::ALLOW_NPOT = false;
    Image::DEFAULT_FILTER = Filter::Nearest;
    auto img = image();
    auto tex = img->toTexture().cast<Texture>();
    EXPECT_EQ(tex->width, 8);
    EXPECT_EQ(tex->height, 4);
    EXPECT_EQ(tex->filter, Filter::Nearest);
    expectTexels(*tex, W, H);
    auto tile = img->toTile();
    EXPECT_EQ(tile->width, W);
    EXPECT_EQ(tile->height, H);
    EXPECT_EQ(tile->u2, 6.0 / 8);
    EXPECT_EQ(tile->v2, 3.0 / 4);
    auto whole = h2d::Tile::fromTexture(tex);
    EXPECT_EQ(whole->width, 8);
    EXPECT_EQ(whole->v2, 1.0);
}

TEST_F(ImageTextureTest, FreedTextureIsRefilledFromTheFileWhenDrawn) {
    auto img = image();
    auto tex = img->toTexture().cast<Texture>();
    // The memory manager counts it among the textures it may free.
    while (tex->t) ASSERT_TRUE(engine->mem->cleanTextures(true));
    EXPECT_TRUE(tex->realloc);
    bindForDrawing(tex);
    ASSERT_TRUE(tex->t);
    expectTexels(*tex, W, H);

    // A changed file of another size: the texture follows it.
    auto png = imgtest::writePNG(imgtest::gradientRGBA(4, 5), 4, 5);
    img->entry.cast<hxd::fs::BytesFileEntry>()->bytes = rt::Bytes::of(png);
    img->watchCallb();
    EXPECT_EQ(tex->width, 4);
    EXPECT_EQ(tex->height, 5);
    expectTexels(*tex, 4, 5);
}

TEST_F(ImageTextureTest, TextureDoesNotKeepItsImageAlive) {
    long before = rt::Object::liveObjects();
    rt::Ref<Texture> tex;
    rt::Ref<hxd::res::ImageLink> link;
    {
        auto img = image();
        tex = img->toTexture().cast<Texture>();
        link = img->weakLink();
        loader->dispose();
    }
    EXPECT_EQ(link->image, nullptr);  // the image is gone, its texture stays
    tex->dispose();
    tex->realloc();  // refilling from a gone image does nothing
    EXPECT_FALSE(tex->t);
    tex = nullptr;
    link = nullptr;
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

namespace {

// An entry that hands its decoded bitmap over later, as an asynchronous file system would.
class LaterEntry : public hxd::fs::BytesFileEntry {
public:
    rt::Callback<void(rt::Value)> pending;
    void loadBitmap(rt::Callback<void(rt::Value)> onLoaded) override { pending = std::move(onLoaded); }
};

}  // namespace

TEST_F(ImageTextureTest, AsynchronousLoadFillsTheTextureWhenTheBitmapArrives) {
    Image::DEFAULT_ASYNC = true;
    Image::ALLOW_NPOT = false;
    auto entry = rt::create<LaterEntry>(rt::String("img/later.png"), rt::Bytes::of(imgtest::writePNG(imgtest::gradientRGBA(W, H), W, H)));
    auto img = rt::create<Image>(rt::Ref<hxd::fs::FileEntry>(entry));
    auto tex = img->toTexture().cast<Texture>();
    EXPECT_TRUE(tex->has(TextureFlags::Loading));
    EXPECT_FALSE(tex->t);
    EXPECT_FALSE(tex->realloc);
    int waited = 0;
    tex->waitLoads.push_back([&] { waited++; });
    ASSERT_TRUE(entry->pending);
    entry->pending(rt::toValue(hxd::res::image::toBitmap(*entry->bytes, *img->getSize(), entry->get_path())));
    EXPECT_FALSE(tex->has(TextureFlags::Loading));
    EXPECT_EQ(waited, 1);
    EXPECT_TRUE(tex->waitLoads.empty());
    EXPECT_TRUE(tex->realloc);
    expectTexels(*tex, W, H);  // padded to 8 × 4 on the way
}

}  // namespace image_texture_test
