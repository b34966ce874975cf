// CPU bitmaps: clipped fills, pixel access, sub-rectangles, scaled drawing and the exchange with
// pixel buffers.
#include <gtest/gtest.h>

#include "hxd/BitmapData.h"
#include "image_fixtures.h"

namespace image_bitmap_test {

using h2d::BlendMode;
using hxd::BitmapData;
using hxd::Flags;
using hxd::PixelFormat;
using imgtest::failure;

namespace {

// The four bytes differ, so a swapped colour channel would show. The cast is needed because
// getPixel returns signed values.
constexpr int32_t C = int32_t(0xFF112233);

// The bitmap as rows of '#' (colour c) and '.' (anything else).
std::vector<std::string> picture(const BitmapData& b, int32_t c = C) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.get_height(); y++) {
        std::string r;
        for (int x = 0; x < b.get_width(); x++) r += b.getPixel(x, y) == c ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

// Counts through picture, so it reads each pixel with getPixel and sees only exact matches of the
// colour.
int countColour(const BitmapData& b, int32_t c = C) {
    int n = 0;
    for (auto& row : picture(b, c)) n += int(std::count(row.begin(), row.end(), '#'));
    return n;
}

}  // namespace

TEST(ImageBitmap, FillClipsToTheBitmap) {
    struct Case {
        int x, y, w, h;
        int filled;
        std::pair<int, int> inside;  // a pixel that must be filled, or (-1, -1)
    };
    // The first case spans -2 to 1 in both directions, which leaves 2 × 2 = 4 pixels inside. The
    // fifth covers row 3 from edge to edge, 10 pixels. In the last one the rectangle ends far
    // below zero, so nothing is filled.
    const Case cases[] = {
        {-2, -2, 4, 4, 4, {1, 1}},
        {8, 8, 5, 5, 4, {9, 9}},
        {20, 0, 5, 5, 0, {-1, -1}},
        {0, 0, 0, 5, 0, {-1, -1}},
        {-5, 3, 100, 1, 10, {9, 3}},
        {5, 5, INT32_MAX, INT32_MAX, 25, {9, 9}},  // x + w must not wrap back inside
        {INT32_MIN, INT32_MIN, 3, 3, 0, {-1, -1}},
    };
    for (const auto& c : cases) {
        // A new bitmap for each case keeps the count free of earlier fills.
        auto b = rt::create<BitmapData>(10, 10);
        b->fill(c.x, c.y, c.w, c.h, C);
        EXPECT_EQ(countColour(*b), c.filled) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        if (c.inside.first >= 0) { EXPECT_EQ(b->getPixel(c.inside.first, c.inside.second), C); }
    }
    auto b = rt::create<BitmapData>(3, 2);
    b->clear(C);
    EXPECT_EQ(countColour(*b), 6);
}

TEST(ImageBitmap, PixelAccessOutsideReadsZeroAndIgnoresWrites) {
    auto b = rt::create<BitmapData>(10, 10);
    b->clear(C);
    for (auto [x, y] : {std::pair{10, 0}, {0, 10}, {-1, 0}, {0, -1}}) {
        EXPECT_EQ(b->getPixel(x, y), 0);
        // Pixels are stored row by row, so without a check of x, a write to (10, 0) would land on
        // (0, 1). The count of 100 below shows that no pixel changed.
        b->setPixel(x, y, 0);
    }
    EXPECT_EQ(countColour(*b), 100);
    b->setPixel(3, 4, 7);
    EXPECT_EQ(b->getPixel(3, 4), 7);
    // Row 4, column 3 of a bitmap 10 wide is entry 43.
    EXPECT_EQ(b->data->pixels[4 * 10 + 3], 7u);
}

TEST(ImageBitmap, SubCopiesARectangleInsideTheBitmap) {
    auto b = rt::create<BitmapData>(10, 10);
    b->setPixel(3, 2, C);
    auto s = b->sub(2, 1, 3, 4);
    // The source pixel (3, 2) less the corner (2, 1) gives (1, 1) in the copy.
    EXPECT_EQ(picture(*s), (std::vector<std::string>{"...", ".#.", "...", "..."}));
    s->setPixel(0, 0, C);
    EXPECT_EQ(b->getPixel(2, 1), 0);  // a copy, not a view
    auto full = b->sub(0, 0, 10, 10);
    EXPECT_EQ(picture(*full), picture(*b));
    // Sizes one too large, a negative origin and a negative width are refused. In the last case 9
    // + INT32_MAX does not fit in 32 bits and must not pass as a small sum.
    for (auto r : {std::array{0, 0, 11, 1}, {0, 0, 1, 11}, {-1, 0, 1, 1}, {0, 0, -1, 1}, {9, 9, INT32_MAX, 1}})
        EXPECT_EQ(failure([&] { b->sub(r[0], r[1], r[2], r[3]); }), "Outside bounds");
}

TEST(ImageBitmap, DrawScaledSmoothedWeighsNeighboursWithEightBitWeights) {
    // Black on the left column, white on the right, drawn 4 wide: the first pixel is the source's
    // own, the others mix with truncated weights (the alpha of 255 + 255 weighs 170 + 85 = 255).
    auto src = rt::create<BitmapData>(2, 2);
    // Both rows are alike, so only the horizontal weights affect the result.
    for (int y = 0; y < 2; y++) {
        src->setPixel(0, y, int32_t(0xFF000000));
        src->setPixel(1, y, int32_t(0xFFFFFFFF));
    }
    auto dst = rt::create<BitmapData>(6, 3);
    dst->clear(C);
    // The step is (2 - 1.001) / 3 = 0.333, so the four pixels sample the source at x = 0, 0.333,
    // 0.666 and 0.999. The last comes close to white without reaching it, hence 0xFE.
    dst->drawScaled(1, 1, 4, 1, *src, 0, 0, 2, 2, BlendMode::None, true);
    EXPECT_EQ(uint32_t(dst->getPixel(1, 1)), 0xFF000000u);
    EXPECT_EQ(uint32_t(dst->getPixel(2, 1)), 0xFE555555u);
    EXPECT_EQ(uint32_t(dst->getPixel(3, 1)), 0xFEA9A9A9u);
    EXPECT_EQ(uint32_t(dst->getPixel(4, 1)), 0xFEFEFEFEu);
    // Nothing outside the rectangle changes.
    EXPECT_EQ(countColour(*dst), 18 - 4);
    EXPECT_EQ(dst->getPixel(5, 1), C);
}

TEST(ImageBitmap, DrawScaledWithoutSmoothingCopiesSourcePixels) {
    auto src = rt::create<BitmapData>(2, 2);
    // Four different values tell which source pixel a sample came from.
    const int32_t colours[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; i++) src->setPixel(i % 2, i / 2, colours[i]);
    auto dst = rt::create<BitmapData>(4, 4);
    dst->drawScaled(0, 0, 4, 4, *src, 0, 0, 2, 2, BlendMode::None, false);
    // Step (2 - 1.001) / 3 keeps every sample below 1: all of them copy the top-left pixel.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(dst->getPixel(x, y), 1) << x << "," << y;
    // A 3 × 3 source drawn 3 × 3 lands every sample on a source pixel.
    auto big = rt::create<BitmapData>(3, 3);
    // The value is 10 plus the position, so a 14 in the result is the middle pixel (1, 1).
    for (int i = 0; i < 9; i++) big->setPixel(i % 3, i / 3, i + 10);
    auto out = rt::create<BitmapData>(3, 3);
    out->drawScaled(0, 0, 3, 3, *big, 0, 0, 3, 3, BlendMode::None, false);
    // fx = 1.999 / 2 = 0.9995: columns 0, 0, 1 and rows 0, 0, 1.
    const int want[9] = {10, 10, 11, 10, 10, 11, 13, 13, 14};
    for (int i = 0; i < 9; i++) EXPECT_EQ(out->getPixel(i % 3, i / 3), want[i]) << i;
}

TEST(ImageBitmap, DrawScaledOneRowHighSamplesOnlyTheFirstRow) {
    auto src = rt::create<BitmapData>(2, 2);
    // The rows differ in red and blue. The low byte is blue, so anything above 0 in the result
    // would mean that the second row was sampled.
    src->fill(0, 0, 2, 1, int32_t(0xFFFF0000));
    src->fill(0, 1, 2, 1, int32_t(0xFF0000FF));
    auto dst = rt::create<BitmapData>(3, 1);
    dst->drawScaled(0, 0, 3, 1, *src, 0, 0, 2, 2, BlendMode::None, true);
    for (int x = 0; x < 3; x++) EXPECT_EQ(uint32_t(dst->getPixel(x, 0)) & 0xFF, 0u) << x;
}

TEST(ImageBitmap, DrawScaledFromAOnePixelWideRegionStaysInsideIt) {
    // The region is the source's last column: unclamped smoothing would sample the next row's
    // first pixel (red), or past the source's end on the last row.
    auto src = rt::create<BitmapData>(3, 3);
    src->clear(int32_t(0xFFFF0000));
    // Only the last column is green. Any red in the result therefore comes from outside the
    // region.
    src->fill(2, 0, 1, 3, int32_t(0xFF00FF00));
    auto dst = rt::create<BitmapData>(4, 5);
    dst->drawScaled(0, 0, 4, 5, *src, 2, 0, 1, 3, BlendMode::None, true);
    // Draws over the bottom row of dst from the last pixel of the source, where there is no
    // neighbour to the right or below.
    dst->drawScaled(0, 4, 4, 1, *src, 2, 2, 1, 1, BlendMode::None, true);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 4; x++) {
            uint32_t p = uint32_t(dst->getPixel(x, y));
            EXPECT_EQ((p >> 16) & 0xFF, 0u) << x << "," << y;
            // Red must be exactly 0, but green may drop to 254 because the weights are truncated.
            EXPECT_GE((p >> 8) & 0xFF, 254u) << x << "," << y;
        }
    // An empty region draws nothing.
    auto keep = rt::create<BitmapData>(2, 2);
    keep->clear(C);
    keep->drawScaled(0, 0, 2, 2, *src, 0, 0, 0, 0, BlendMode::None, true);
    EXPECT_EQ(countColour(*keep), 4);
}

TEST(ImageBitmap, DrawScaledRefusesBlendModesAndRectanglesOutside) {
    auto src = rt::create<BitmapData>(4, 4);
    auto dst = rt::create<BitmapData>(4, 4);
    // No blend mode is passed, and the text names Alpha, the default. The rectangles fit, so the
    // mode alone causes the failure.
    EXPECT_EQ(failure([&] { dst->drawScaled(0, 0, 2, 2, *src, 0, 0, 2, 2); }),
              "BitmapData.drawScaled blendMode no supported : Alpha");
    EXPECT_EQ(failure([&] { dst->drawScaled(0, 0, 2, 2, *src, 0, 0, 2, 2, BlendMode::Add); }),
              "BitmapData.drawScaled blendMode no supported : Add");
    // Each row holds x, y, width and height in dst, then the same for src. The fourth starts at
    // source row 3 with height 2 and so ends past row 4; the last has a sum of 3 + INT32_MAX,
    // which must not wrap.
    const std::array<int, 8> outside[] = {
        {0, 0, 5, 1, 0, 0, 1, 1}, {0, 0, 1, 5, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 0, 5, 1}, {0, 0, 1, 1, 0, 3, 1, 2},
        {-1, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 0, -1, 1}, {3, 0, INT32_MAX, 1, 0, 0, 1, 1},
    };
    for (auto& r : outside)
        EXPECT_EQ(failure([&] { dst->drawScaled(r[0], r[1], r[2], r[3], *src, r[4], r[5], r[6], r[7], BlendMode::None); }),
                  "Outside bounds");
}

TEST(ImageBitmap, ExchangesPixelsWithBuffers) {
    auto b = rt::create<BitmapData>(2, 2);
    b->setPixel(1, 0, int32_t(0x80112233));
    auto p = b->getPixels();
    EXPECT_EQ(p->innerFormat, PixelFormat::BGRA);
    // Pixel (1, 0) starts at byte 4. BGRA puts blue first and alpha last, so 0x33 is at 4 and 0x80
    // at 7.
    EXPECT_EQ(p->bytes->data[4], 0x33);
    EXPECT_EQ(p->bytes->data[7], 0x80);
    EXPECT_EQ(p->getPixel(1, 0), int32_t(0x80112233));

    // An RGBA buffer stored bottom row first: the buffer itself becomes BGRA top-first and the
    // bitmap holds the picture upright.
    auto rgba = rt::create<hxd::Pixels>(2, 2, rt::Bytes::of({
                                                  3, 0, 0, 255, 4, 0, 0, 255,  // bottom row, stored first
                                                  1, 0, 0, 255, 2, 0, 0, 255,
                                              }),
                                        PixelFormat::RGBA);
    // The flag only states how the rows are stored; the bytes stay where they are until setPixels
    // converts them.
    rgba->setFlag(Flags::FlipY, true);
    auto c = rt::create<BitmapData>(2, 2);
    // The conversion happens in the buffer that was passed in, so a caller sees its format and
    // flag changed afterwards.
    c->setPixels(rgba);
    EXPECT_EQ(rgba->innerFormat, PixelFormat::BGRA);
    EXPECT_FALSE(rgba->hasFlag(Flags::FlipY));
    EXPECT_EQ(uint32_t(c->getPixel(0, 0)), 0xFF010000u);
    // The bottom right pixel is the second one of the row stored first, with red 4.
    EXPECT_EQ(uint32_t(c->getPixel(1, 1)), 0xFF040000u);

    auto wrong = hxd::Pixels::alloc(3, 2, PixelFormat::BGRA);
    EXPECT_EQ(failure([&] { c->setPixels(wrong); }), "Invalid pixels size");
    // The size matches, so this gets past the size check, but 2 × 2 BGRA pixels need 16 bytes and
    // only 4 are there.
    auto shortBytes = rt::create<hxd::Pixels>(2, 2, rt::Bytes::alloc(4), PixelFormat::BGRA);
    EXPECT_EQ(failure([&] { c->setPixels(shortBytes); }), "OutsideBounds");
}

TEST(ImageBitmap, SentinelSizeMakesNoDataAndBadSizesFail) {
    // This exact pair of sizes is accepted and leaves data null, while another negative size such
    // as -1x5 fails.
    auto none = rt::create<BitmapData>(-101, -102);
    EXPECT_FALSE(none->data);
    EXPECT_EQ(failure([&] { rt::create<BitmapData>(-1, 5); }), "Invalid image size -1x5");
    // 65536 × 65536 is 2 to the power of 32, which would wrap to 0 in 32 bits and look like an
    // empty image.
    EXPECT_EQ(failure([&] { rt::create<BitmapData>(65536, 65536); }), "Invalid image size 65536x65536");
    auto inner = rt::create<hxd::BitmapInnerDataImpl>();
    inner->width = 1;
    inner->height = 1;
    // The fields are filled by hand, so the number of pixels must match width times height, here
    // 1.
    inner->pixels = {5};
    // The bitmap takes over the given data without copying it, so the write through shared shows
    // up in inner.
    auto shared = BitmapData::fromNative(inner);
    shared->setPixel(0, 0, 6);
    EXPECT_EQ(inner->pixels[0], 6u);
}

}  // namespace image_bitmap_test
