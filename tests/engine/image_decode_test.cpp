// Image resources: sniffed headers, PNG and JPEG decoding straight into each layout and row order,
// GIF decoding, and clean failures on cut, corrupt and oversized files.
#include <gtest/gtest.h>

#include "hxd/fs/BytesFileEntry.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "image_fixtures.h"

namespace image_decode_test {

using hxd::Flags;
using hxd::PixelFormat;
using hxd::res::Image;
using imgtest::ByteVec;
using imgtest::failure;

namespace {

// Neither size is a power of two and the two differ, so swapped dimensions show up and the padded
// texture, 512 × 256, differs from the picture. W is above 255, so the red byte wraps: column 299
// holds 299 - 256 = 43.
constexpr int W = 300, H = 200;

const ByteVec& gradient() {
    static ByteVec px = imgtest::gradientRGBA(W, H);
    return px;
}
const ByteVec& png() {
    static ByteVec file = imgtest::writePNG(gradient(), W, H);
    return file;
}
const ByteVec& jpeg(bool progressive = false) {
    static ByteVec base = imgtest::writeJPEG(gradient(), W, H, false);
    static ByteVec prog = imgtest::writeJPEG(gradient(), W, H, true);
    return progressive ? prog : base;
}

rt::Ref<Image> imageOf(const ByteVec& file, const char* path = "gfx/pic.png") {
    return rt::create<Image>(rt::create<hxd::fs::BytesFileEntry>(rt::String(path), rt::Bytes::of(file)));
}

// RGBA pixels rearranged into a layout, rows reversed when flipped.
ByteVec layout(const ByteVec& rgba, int w, int h, PixelFormat f, bool flip) {
    ByteVec out(rgba.size());
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t* s = &rgba[(size_t(y) * w + x) * 4];
            uint8_t* d = &out[(size_t(flip ? h - 1 - y : y) * w + x) * 4];
            switch (f) {
                // Each layout name gives the byte order in memory. Pixel (5, 7) of the gradient is
                // 5, 7, 2, 250 in RGBA, so 250, 5, 7, 2 in ARGB and 2, 7, 5, 250 in BGRA.
                case PixelFormat::ARGB: d[0] = s[3], d[1] = s[0], d[2] = s[1], d[3] = s[2]; break;
                case PixelFormat::BGRA: d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3]; break;
                default: std::copy_n(s, 4, d); break;
            }
        }
    return out;
}

// TurboJPEG's own RGBA decoding of a file, top row first.
ByteVec bareJpegRGBA(const ByteVec& file, int w, int h) {
    ByteVec out(size_t(w) * h * 4);
    tjhandle tj = tjInitDecompress();
    // EXPECT and not ASSERT, which cannot return from a function with a result. Flags 0 leave
    // TurboJPEG's defaults; the byte-exact comparison with Image depends on both sides decoding
    // alike.
    EXPECT_EQ(tjDecompress2(tj, file.data(), file.size(), out.data(), w, w * 4, h, TJPF_RGBA, 0), 0);
    tjDestroy(tj);
    return out;
}

// Takes the file by value, so the shared fixtures stay intact, and overwrites in place: at plus
// the number of bytes must stay within the file. Checksums are not recomputed, so a patched PNG
// header keeps its old CRC.
ByteVec with(ByteVec file, size_t at, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + long(at));
    return file;
}

size_t findMarker(const ByteVec& file, uint8_t marker) {
    // Starts after the two bytes FF D8 that open a JPEG, which leaves 0 free to mean not found.
    // The scan looks at raw bytes without walking the segments.
    for (size_t i = 2; i + 1 < file.size(); i++)
        if (file[i] == 0xFF && file[i + 1] == marker) return i;
    return 0;
}

}  // namespace

TEST(ImageDecode, SniffsSizeAndFormatFromTheHeader) {
    auto gif = imgtest::GifBuilder(7, 5, imgtest::kFourColours).end();
    struct Case {
        ByteVec file;
        int w, h, format;
    };
    // The format numbers are 0 for JPEG, 1 for PNG and 2 for GIF. The GIF cut to 8 bytes holds 6
    // signature bytes and the 2 of the width, so the height reads 0, where cut PNG and JPEG
    // headers fail.
    const Case cases[] = {
        {png(), W, H, 1},
        {jpeg(false), W, H, 0},
        {jpeg(true), W, H, 0},
        {gif, 7, 5, 2},
        {ByteVec(gif.begin(), gif.begin() + 8), 7, 0, 2},  // cut inside its size: zeros
        {imgtest::writePNG(ByteVec{1, 2, 3, 4}, 1, 1), 1, 1, 1},
    };
    for (const auto& c : cases) {
        auto img = imageOf(c.file);
        auto inf = img->getSize();
        EXPECT_EQ(inf->width, c.w);
        EXPECT_EQ(inf->height, c.h);
        EXPECT_EQ(inf->format, c.format);
        EXPECT_EQ(img->getSize(), inf);  // read once
    }
    // A progressive file's frame marker is 0xFFC2, a baseline one's 0xFFC0.
    EXPECT_NE(findMarker(jpeg(true), 0xC2), 0u);
    EXPECT_NE(findMarker(jpeg(false), 0xC0), 0u);
}

TEST(ImageDecode, UnknownOrCutHeadersFail) {
    const std::string skip = "Invalid skip in gfx/pic.png: the header is cut short or damaged";
    auto cutJpeg = ByteVec(jpeg().begin(), jpeg().begin() + long(findMarker(jpeg(), 0xC0)));
    struct Case {
        ByteVec file;
        std::string error;
    };
    // An unknown or too short signature is an unsupported format; a known one with a broken
    // remainder is a failed skip. A JPEG segment length counts its own two bytes, so 1 is
    // impossible. The last case renames the first PNG chunk to abcd, so it has to be skipped by
    // its length, 0x7FFFFFFF, where adding the 4 checksum bytes would overflow a signed 32-bit
    // int.
    const Case cases[] = {
        {{}, "Unsupported texture format gfx/pic.png"},
        {{0x89}, "Unsupported texture format gfx/pic.png"},
        {{'B', 'M', 0, 0}, "Unsupported texture format gfx/pic.png"},
        {ByteVec(png().begin(), png().begin() + 8), skip},
        {ByteVec(png().begin(), png().begin() + 12), skip},
        {cutJpeg, skip},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 1}, skip},  // a segment length below 2
        // A chunk length near 2^31 must not wrap into a small skip.
        {with(ByteVec(png().begin(), png().begin() + 40), 8, {0x7F, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'}), skip},
    };
    for (const auto& c : cases) EXPECT_EQ(failure([&] { imageOf(c.file)->getSize(); }), c.error);
}

TEST(ImageDecode, PngDecodesStraightIntoEachLayoutAndRowOrder) {
    auto img = imageOf(png());
    for (auto f : {PixelFormat::ARGB, PixelFormat::BGRA, PixelFormat::RGBA})
        for (bool flip : {false, true}) {
            auto p = img->getPixels(f, flip);
            EXPECT_EQ(p->innerFormat, f);
            EXPECT_EQ(p->hasFlag(Flags::FlipY), flip);
            EXPECT_EQ(p->width, W);
            // PNG is lossless, so the bytes have to match exactly. For the pixel checked below, a
            // = 255 - 5 = 0xFA, r = 5, g = 7 and b = 5 ^ 7 = 2, the same 0xFA050702 in each layout
            // and row order.
            EXPECT_EQ(p->bytes->data, layout(gradient(), W, H, f, flip)) << hxd::formatName(f) << flip;
            // Callers still address rows top-first.
            EXPECT_EQ(uint32_t(p->getPixel(5, 7)), 0xFA050702u);
        }
    auto plain = img->getPixels();
    EXPECT_EQ(plain->innerFormat, PixelFormat::BGRA);
    EXPECT_FALSE(plain->hasFlag(Flags::FlipY));
    EXPECT_EQ(failure([&] { img->getPixels(PixelFormat::RGBA16F); }), "Cannot convert from BGRA to RGBA16F");
}

TEST(ImageDecode, JpegDecodesLikeTheBareLibraryInEachLayout) {
    for (bool progressive : {false, true}) {
        auto img = imageOf(jpeg(progressive), "a.jpg");
        ByteVec bare = bareJpegRGBA(jpeg(progressive), W, H);
        for (auto f : {PixelFormat::ARGB, PixelFormat::BGRA, PixelFormat::RGBA})
            for (bool flip : {false, true}) {
                auto p = img->getPixels(f, flip);
                EXPECT_EQ(p->innerFormat, f);
                EXPECT_EQ(p->hasFlag(Flags::FlipY), flip);
                EXPECT_EQ(p->bytes->data, layout(bare, W, H, f, flip)) << hxd::formatName(f) << flip << progressive;
            }
        // Quality 100 without subsampling stays close to the source.
        int worst = 0;
        // Bounds the reference itself, as two equal but wrong decodings would pass the checks
        // above. Every fourth byte is left out because JPEG stores no alpha: the decoder fills it
        // in, while the gradient's alpha is 255 - x.
        for (size_t i = 0; i < bare.size(); i++)
            if (i % 4 != 3) worst = std::max(worst, std::abs(int(bare[i]) - int(gradient()[i])));
        EXPECT_LE(worst, 8);
    }
}

TEST(ImageDecode, GifKeepsBGRAUnlessAskedAndFlips) {
    auto file = imgtest::GifBuilder(2, 2, imgtest::kFourColours).frame(0, 0, 2, 2, {0, 1, 2, 3}).end();
    auto img = imageOf(file, "anim.gif");
    auto p = img->getPixels();
    EXPECT_EQ(p->innerFormat, PixelFormat::BGRA);
    EXPECT_FALSE(p->hasFlag(Flags::FlipY));
    EXPECT_EQ(p->bytes->data, (ByteVec{0, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}));
    auto q = img->getPixels(PixelFormat::RGBA, true);
    EXPECT_EQ(q->innerFormat, PixelFormat::RGBA);
    EXPECT_TRUE(q->hasFlag(Flags::FlipY));
    // Flipped, the lower row of green and blue comes first, and red is now 255, 0, 0, 255.
    EXPECT_EQ(q->bytes->data, (ByteVec{0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255}));
    auto badControl = imgtest::GifBuilder(2, 2, imgtest::kFourColours).raw({0x21, 0xF9, 9}).end();
    EXPECT_EQ(failure([&] { imageOf(badControl, "x.gif")->getPixels(); }),
              "Failed to decode GIF x.gif: Incorrect Graphic Control Extension block size!");
}

TEST(ImageDecode, ToBitmapHoldsTheUprightPicture) {
    auto b = imageOf(png())->toBitmap();
    EXPECT_EQ(b->get_width(), W);
    EXPECT_EQ(b->get_height(), H);
    for (auto [x, y] : {std::pair{0, 0}, {299, 199}, {17, 150}}) {
        const uint8_t* s = &gradient()[(size_t(y) * W + x) * 4];
        // At (299, 199) the bytes are 43, 199, 236, 212, so the word is 0xD42BC7EC. Points with
        // alpha below 255 also show that the colours come back unchanged by it.
        uint32_t argb = uint32_t(s[3]) << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
        EXPECT_EQ(uint32_t(b->getPixel(x, y)), argb) << x << "," << y;
    }
}

TEST(ImageDecode, CutAndCorruptFilesFailWithAMessage) {
    auto corruptPng = png();
    // Byte 60 lies past the 8 signature bytes and the 25 of the IHDR chunk, so the size still
    // reads correctly and the failure comes from the decoding. The last 20 bytes stay intact,
    // which covers the 12-byte IEND chunk.
    for (size_t i = 60; i < corruptPng.size() - 20; i += 7) corruptPng[i] ^= 0x5A;
    auto corruptJpeg = jpeg();
    for (size_t i = corruptJpeg.size() / 2; i < corruptJpeg.size() - 2; i += 3) corruptJpeg[i] = 0xFF;
    struct Case {
        ByteVec file;
        std::string error;
    };
    // The errors for corrupt data depend on the encoded bytes, so changing the gradient, its size
    // or the corruption steps can bring up another one first. For a cut JPEG libjpeg itself gives
    // just a warning and fills the remainder, so these cases keep a half-decoded picture from
    // counting as a success.
    const Case cases[] = {
        {ByteVec(png().begin(), png().begin() + long(png().size() / 2)), "Failed to decode PNG p: read beyond end of data"},
        {ByteVec(png().begin(), png().begin() + 40), "Failed to decode PNG p: read beyond end of data"},
        {corruptPng, "Failed to decode PNG p: IDAT: invalid code lengths set"},
        {ByteVec(jpeg().begin(), jpeg().begin() + long(jpeg().size() / 2)), "Failed to decode JPG p: Premature end of JPEG file"},
        {ByteVec(jpeg(true).begin(), jpeg(true).begin() + long(jpeg(true).size() / 2)),
         "Failed to decode JPG p: Premature end of JPEG file"},
        {corruptJpeg, "Failed to decode JPG p: Unsupported marker type 0xfa"},
    };
    for (const auto& c : cases)
        for (auto f : {PixelFormat::RGBA, PixelFormat::BGRA})
            EXPECT_EQ(failure([&] { imageOf(c.file, "p")->getPixels(f, true); }), c.error);
}

TEST(ImageDecode, OversizedHeadersFailBeforeAnyBufferIsSized) {
    // Sizes that would overflow 32-bit width × height × 4, or ask for gigabytes.
    size_t sof = findMarker(jpeg(), 0xC0);
    // The marker (2 bytes), the segment length (2) and the precision (1) come before height and
    // width, hence sof + 5. In a PNG the width is at 16, after the signature (8) and the chunk's
    // length and type (4 each).
    auto bigJpeg = with(jpeg(), sof + 5, {0xFF, 0xFF, 0xFF, 0xFF});
    auto bigPng = with(png(), 16, {0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF});
    auto wrapPng = with(png(), 16, {0, 1, 0, 0, 0, 1, 0, 0});  // 65536 × 65536 × 4 wraps to 0
    auto negPng = with(png(), 16, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1});
    EXPECT_EQ(imageOf(bigJpeg)->getSize()->width, 65535);
    EXPECT_EQ(failure([&] { imageOf(bigJpeg, "p")->getPixels(PixelFormat::RGBA); }),
              "Failed to decode JPG p: invalid size 65535x65535");
    const std::pair<ByteVec, const char*> pngs[] = {{bigPng, "2147483647x2147483647"}, {wrapPng, "65536x65536"}, {negPng, "-1x1"}};
    for (auto& row : pngs)
        EXPECT_EQ(failure([&] { imageOf(row.first, "p")->getPixels(PixelFormat::RGBA); }),
                  std::string("Failed to decode PNG p: invalid size ") + row.second);
    EXPECT_EQ(failure([&] { imageOf(bigPng, "p")->toBitmap(); }), "Failed to decode PNG p: invalid size 2147483647x2147483647");
    auto bigGif = imgtest::GifBuilder(65535, 65535, imgtest::kFourColours).end();
    EXPECT_EQ(failure([&] { imageOf(bigGif, "p")->getPixels(); }), "Failed to decode GIF p: Invalid image size 65535x65535");
    // A few dozen bytes naming a frame of 2^28 pixels fail before any buffer is made for it.
    auto bigFrame =
        imgtest::GifBuilder(1, 1, imgtest::kFourColours).frame(0, 0, 65535, 4096, {}, {}, false, 2, nullptr).end();
    // Header and table take 25 bytes, the frame descriptor 10, the LZW data 4 and the trailer 1,
    // so 40. The screen is 1 × 1, so checking the screen size alone would not stop the frame's
    // 268,431,360 pixels.
    EXPECT_LE(bigFrame.size(), 48u);
    EXPECT_EQ(failure([&] { imageOf(bigFrame, "p")->getPixels(); }), "Failed to decode GIF p: Invalid GIF frame size 65535x4096");
}

TEST(ImageDecode, DecodersRefuseSizesOtherThanTheFilesOwn) {
    auto bytes = rt::Bytes::of(png());
    EXPECT_FALSE(Image::decodePNG(bytes, W, H + 1, PixelFormat::RGBA, false));
    EXPECT_TRUE(Image::decodePNG(bytes, W, H, PixelFormat::RGBA, false));
    auto jbytes = rt::Bytes::of(jpeg());
    EXPECT_FALSE(Image::decodeJPG(jbytes, W / 2, H / 2, PixelFormat::RGBA, false));  // no scaling
    EXPECT_FALSE(Image::decodeJPG(jbytes, 0, 0, PixelFormat::RGBA, false));
    // The low-level codes: RGB rows of 3-byte pixels; an unknown code is refused.
    ByteVec out(size_t(W) * H * 4);
    EXPECT_TRUE(hxd::res::image::decodePngInto(png().data(), png().size(), out.data(), W, H, W * 4, TJPF_RGB, false));
    // Rows start every W * 4 = 1200 bytes although an RGB row fills just 900, so row 7 begins at
    // 8400. Column 0 has alpha 255, which makes green the same whether alpha is dropped or
    // blended.
    EXPECT_EQ(out[7 * W * 4 + 1], 7);  // pixel (0, 7), opaque: green 7
    EXPECT_EQ(failure([&] {
                  hxd::res::image::decodePngInto(png().data(), png().size(), out.data(), W, H, W * 4, TJPF_GRAY, false);
              }),
              "Unsupported format");
}

namespace {

// A stand-in for the GPU side: textures are plain records of what was asked.
struct FakeTexture : rt::Object {
    int width = 0, height = 0, loads = 0;
    rt::Ref<hxd::Pixels> uploaded;
    // Set by load and reset through clearRealloc, so its final value tells which of the two ran
    // last.
    bool realloc = false;
};

struct FakeTextures : hxd::res::ImageTextures {
    // Only records the size; the pixels come with load, which finds the texture through img.tex,
    // so the image has to store the result before it calls load.
    rt::Ref<rt::Object> create(Image&, int w, int h) override {
        auto t = rt::create<FakeTexture>();
        t->width = w;
        t->height = h;
        return t;
    }
    void load(Image& img) override {
        auto t = img.tex.cast<FakeTexture>();
        t->loads++;
        t->uploaded = img.texturePixels();
        t->realloc = true;
    }
    void resize(Image& img, int w, int h) override {
        auto t = img.tex.cast<FakeTexture>();
        t->width = w;
        t->height = h;
    }
    void clearRealloc(Image& img) override { img.tex.cast<FakeTexture>()->realloc = false; }
};

// Puts a texture side in place for the test's length (the GPU one is installed at start-up).
struct TexturesInstalled {
    hxd::res::ImageTextures* previous = Image::textures;
    explicit TexturesInstalled(hxd::res::ImageTextures* side) { Image::textures = side; }
    ~TexturesInstalled() {
        Image::textures = previous;
        // The texture test switches this off midway; setting it back here holds even when an
        // ASSERT or an exception ends the test early.
        Image::ALLOW_NPOT = true;
    }
};

}  // namespace

TEST(ImageDecode, TexturesAreMadeOnceAtTheImageSizeOrPaddedToPowersOfTwo) {
    {
        TexturesInstalled none(nullptr);
        EXPECT_EQ(failure([&] { imageOf(png())->toTexture(); }), "Textures are not available");
    }
    FakeTextures fake;
    // Declared after fake, so it is destroyed first and Image::textures is not left pointing to a
    // dead object.
    TexturesInstalled installed(&fake);
    EXPECT_TRUE(Image::ALLOW_NPOT);
    auto img = imageOf(png());
    auto tex = img->toTexture().cast<FakeTexture>();
    EXPECT_EQ(img->toTexture(), tex);
    EXPECT_EQ(tex->loads, 1);
    EXPECT_EQ(tex->width, W);
    EXPECT_EQ(tex->uploaded->width, W);
    EXPECT_TRUE(tex->uploaded->hasFlag(Flags::FlipY));
    EXPECT_EQ(tex->uploaded->innerFormat, PixelFormat::RGBA);
    auto tile = img->toTile();
    EXPECT_EQ(tile->innerTex, tex);
    EXPECT_EQ(tile->width, W);
    EXPECT_EQ(tile->height, H);

    Image::ALLOW_NPOT = false;
    auto pot = imageOf(png());
    auto ptex = pot->toTexture().cast<FakeTexture>();
    EXPECT_EQ(ptex->width, 512);
    EXPECT_EQ(ptex->height, 256);
    auto up = ptex->uploaded;
    EXPECT_EQ(up->width, 512);
    EXPECT_EQ(up->height, 256);
    // Bottom row first: the image's last row is stored first, padding follows to the right of
    // each row and after the image's rows.
    EXPECT_EQ(uint32_t(up->bytes->getInt32(0)), 0xFFC7C700u);  // pixel (0, 199): r 0, g 199, b 199, a 255
    // Byte 1200 is the pixel at x = 300 of the first stored row, and byte 512 * 4 * 200 = 409600
    // opens the first row after the image's 200.
    EXPECT_EQ(up->bytes->getInt32(W * 4), 0);
    EXPECT_EQ(up->bytes->getInt32(512 * 4 * H), 0);
    EXPECT_EQ(pot->toTile()->width, W);
    EXPECT_EQ(pot->toTile()->height, H);

    // The file changes to a 40 × 30 picture: the texture follows and is filled again.
    auto entry = pot->entry.cast<hxd::fs::BytesFileEntry>();
    entry->bytes = rt::Bytes::of(imgtest::writePNG(imgtest::gradientRGBA(40, 30), 40, 30));
    // Called by hand in place of a file watcher, and after the bytes are replaced, since the new
    // size comes from them. ALLOW_NPOT is still off, so 40 × 30 pads to 64 × 32.
    pot->watchCallb();
    EXPECT_EQ(ptex->width, 64);
    EXPECT_EQ(ptex->height, 32);
    EXPECT_EQ(ptex->loads, 2);
    EXPECT_TRUE(ptex->realloc);
    EXPECT_EQ(pot->getSize()->width, 40);
}

TEST(ImageDecode, UntypedResourcesReachImagesByClassName) {
    auto any = hxd::res::Any::fromBytes("icons/one.png", rt::Bytes::of(png()));
    auto img = any->toImage().cast<Image>();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->getFormat(), 1);
    EXPECT_EQ(any->toImage(), img);
    // The method can also be found by its name at run time, without the Image type.
    EXPECT_TRUE(rt::getMethod(rt::Value(img), "toTile"));
}

}  // namespace image_decode_test
