// Pixel buffers: conversions between the 32-bit layouts, pixel access, flips, padding, and the
// checks that keep bad sizes and positions from touching memory.
#include <gtest/gtest.h>

#include "hxd/Pixels.h"
#include "image_fixtures.h"

namespace image_pixels_test {

using hxd::Flags;
using hxd::PixelFormat;
using hxd::Pixels;
using imgtest::ByteVec;
using imgtest::failure;

namespace {

// The constructor accepts sizes that the bytes cannot hold, which the short-buffer test below
// relies on: a mismatch shows up when an operation runs, not here. The offset is the index of the
// first pixel's first byte.
rt::Ref<Pixels> make(int w, int h, ByteVec bytes, PixelFormat f, int offset = 0) {
    return rt::create<Pixels>(w, h, rt::Bytes::of(std::move(bytes)), f, offset);
}

// Indexes the storage from its very start and ignores p.offset. Nothing is range-checked, so from
// + n must not pass the end of the data.
ByteVec bytesAt(const Pixels& p, int from, int n) {
    return ByteVec(p.bytes->data.begin() + from, p.bytes->data.begin() + from + n);
}

}  // namespace

TEST(ImagePixels, ConvertsEveryPairOfTheThirtyTwoBitLayouts) {
    struct Case {
        PixelFormat from, to;
        ByteVec expect;
    };
    // Each row gives the bytes in memory order for an input pixel of 11 22 33 44. Read as ARGB
    // that is A=11, R=22, G=33, B=44, so writing it as RGBA gives 22 33 44 11. Three layouts make
    // six ordered pairs, and all six are listed.
    const Case cases[] = {
        {PixelFormat::ARGB, PixelFormat::BGRA, {0x44, 0x33, 0x22, 0x11}},
        {PixelFormat::BGRA, PixelFormat::ARGB, {0x44, 0x33, 0x22, 0x11}},
        {PixelFormat::BGRA, PixelFormat::RGBA, {0x33, 0x22, 0x11, 0x44}},
        {PixelFormat::RGBA, PixelFormat::BGRA, {0x33, 0x22, 0x11, 0x44}},
        {PixelFormat::ARGB, PixelFormat::RGBA, {0x22, 0x33, 0x44, 0x11}},
        {PixelFormat::RGBA, PixelFormat::ARGB, {0x44, 0x11, 0x22, 0x33}},
    };
    for (const auto& c : cases) {
        // Three pixels, so that the loop's stride is exercised too.
        ByteVec in, want;
        for (int i = 0; i < 3; i++) {
            in.insert(in.end(), {0x11, 0x22, 0x33, 0x44});
            want.insert(want.end(), c.expect.begin(), c.expect.end());
        }
        // make takes its bytes by value, so the in-place conversion leaves in untouched and it can
        // serve as the expected result of the way back.
        auto p = make(3, 1, in, c.from);
        p->convert(c.to);
        EXPECT_EQ(p->bytes->data, want) << hxd::formatName(c.from) << " -> " << hxd::formatName(c.to);
        EXPECT_EQ(p->innerFormat, c.to);
        EXPECT_EQ(p->bpp, 4);
        // And back again.
        p->convert(c.from);
        EXPECT_EQ(p->bytes->data, in);
    }
}

TEST(ImagePixels, RefusesOtherConversionPairs) {
    // One pixel with exactly the four bytes it needs, so the pair of formats is the sole reason to
    // refuse. The format must still read BGRA afterwards, since a changed label over unchanged
    // bytes would swap channels on the next read.
    auto p = make(1, 1, {1, 2, 3, 4}, PixelFormat::BGRA);
    EXPECT_EQ(failure([&] { p->convert(PixelFormat::ALPHA8); }), "Cannot convert from BGRA to ALPHA8");
    EXPECT_EQ(p->innerFormat, PixelFormat::BGRA);
    // Eight bytes are one whole RGBA16F pixel, so again the size is right and the refusal comes
    // from the pair.
    auto f = make(1, 1, ByteVec(8), PixelFormat::RGBA16F);
    EXPECT_EQ(failure([&] { f->convert(PixelFormat::RGBA); }), "Cannot convert from RGBA16F to RGBA");
}

TEST(ImagePixels, ReadOnlyBytesAreCopiedBeforeAnyChange) {
    // Two filler bytes stand before the pixel, which therefore starts at offset 2. The test keeps
    // its own reference, so a write made in place would be visible through shared.
    auto shared = rt::Bytes::of({9, 9, 0x11, 0x22, 0x33, 0x44});
    auto p = rt::create<Pixels>(1, 1, shared, PixelFormat::BGRA, 2);
    p->setFlag(Flags::ReadOnly, true);

    p->convert(PixelFormat::BGRA);  // same format: nothing, not even a copy
    EXPECT_EQ(p->bytes, shared);

    // The copy takes the pixel without the filler: four bytes, offset back to 0. The read-only
    // flag goes as well, because the new bytes belong to this object alone and later changes need
    // no further copy.
    p->convert(PixelFormat::RGBA);
    EXPECT_EQ(shared->data, (ByteVec{9, 9, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_NE(p->bytes, shared);
    EXPECT_EQ(p->offset, 0);
    EXPECT_FALSE(p->hasFlag(Flags::ReadOnly));
    EXPECT_EQ(p->bytes->data, (ByteVec{0x33, 0x22, 0x11, 0x44}));

    // setPixel copies too.
    auto q = rt::create<Pixels>(1, 1, shared, PixelFormat::BGRA, 2);
    // q starts again from the same shared bytes, which the conversion above must have left intact.
    // Index 2 is the first byte of its pixel, the one a write in place would have changed.
    q->setFlag(Flags::ReadOnly, true);
    q->setPixel(0, 0, 0x01020304);
    EXPECT_EQ(shared->data[2], 0x11);
    EXPECT_EQ(q->getPixel(0, 0), 0x01020304);
}

TEST(ImagePixels, GetAndSetPixelSpeakARGBIntegersInEveryLayout) {
    struct Case {
        PixelFormat f;
        uint32_t colour;
    };
    // The same bytes 11 22 33 44 give a different integer in each layout. In RGBA they are R=11,
    // G=22, B=33, A=44, and the integer puts alpha highest, then red, green and blue: 0x44112233.
    for (auto [f, colour] : {Case{PixelFormat::ARGB, 0x11223344u}, Case{PixelFormat::BGRA, 0x44332211u},
                             Case{PixelFormat::RGBA, 0x44112233u}}) {
        // The pixel under test is the second one, at bytes 4 to 7. The first is all zeros, so
        // ignoring x would read 0.
        auto p = make(2, 1, {0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44}, f);
        EXPECT_EQ(uint32_t(p->getPixel(1, 0)), colour) << hxd::formatName(f);
        auto q = make(2, 1, ByteVec(8), f);
        q->setPixel(1, 0, int32_t(colour));
        EXPECT_EQ(bytesAt(*q, 4, 4), (ByteVec{0x11, 0x22, 0x33, 0x44})) << hxd::formatName(f);
    }
    // ALPHA8 has no colour channels to build an ARGB integer from, so reads and writes both fail
    // rather than return a made-up value.
    auto alpha = make(4, 1, ByteVec(4), PixelFormat::ALPHA8);
    EXPECT_EQ(failure([&] { alpha->getPixel(0, 0); }), "Unsupported format for this operation : ALPHA8");
    EXPECT_EQ(failure([&] { alpha->setPixel(0, 0, 1); }), "Unsupported format for this operation : ALPHA8");
}

TEST(ImagePixels, PositionsOutsideTheBytesReadZeroAndRefuseWrites) {
    auto p = make(2, 2, ByteVec(16, 0xFF), PixelFormat::BGRA);
    // x past the row's end reaches the next row, as the layout implies.
    EXPECT_EQ(p->getPixel(2, 0), -1);
    // (0, 2) lands on byte 16, just past the end, while (-1, 0) and (0, -1) land before the start.
    // The extreme values catch 32-bit arithmetic: for (INT32_MIN, 1) the byte position (x + 2) * 4
    // would wrap round to 8, which looks valid.
    for (auto pos : {std::pair{0, 2}, {-1, 0}, {0, -1}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 1}}) {
        int x = pos.first, y = pos.second;  // plain variables: lambdas may capture them
        EXPECT_EQ(p->getPixel(x, y), 0) << x << "," << y;
        EXPECT_EQ(failure([&] { p->setPixel(x, y, 0); }), "OutsideBounds") << x << "," << y;
    }
    // A refused write must leave no partial change behind.
    EXPECT_EQ(p->bytes->data, ByteVec(16, 0xFF));
}

TEST(ImagePixels, FlipSwapsRowsOnceAndAddressesRowsTopFirst) {
    ByteVec rows;
    // The first byte of both pixels in a row is the row number. In BGRA that byte is blue, and the
    // first pixel's other bytes are 0, so getPixel(0, y) returns the number of the row it reached.
    for (int y = 0; y < 3; y++) rows.insert(rows.end(), {uint8_t(y), 0, 0, 0, uint8_t(y), 1, 1, 1});
    auto p = make(2, 3, rows, PixelFormat::BGRA);
    // With three rows, the outer two trade places and the middle one stays, so the bytes at 0, 8
    // and 16 become 2, 1 and 0.
    p->setFlip(true);
    EXPECT_TRUE(p->hasFlag(Flags::FlipY));
    EXPECT_EQ(p->bytes->data[0], 2);
    EXPECT_EQ(p->bytes->data[8], 1);
    EXPECT_EQ(p->bytes->data[16], 0);
    // Callers still count rows from the top: (0, 0) reads the last row in storage.
    EXPECT_EQ(p->getPixel(0, 0), 0);
    EXPECT_EQ(p->getPixel(0, 2), 2);
    p->setFlip(true);  // already so: nothing
    EXPECT_EQ(p->bytes->data[0], 2);
    // Clearing the flag swaps the rows back, so a flip and its undoing restore the storage byte
    // for byte.
    p->setFlip(false);
    EXPECT_EQ(p->bytes->data, rows);

    // A single row has nothing to swap, yet the flag must still change, because it describes how
    // the storage is to be read.
    auto one = make(1, 1, {1, 2, 3, 4}, PixelFormat::RGBA);
    one->setFlip(true);
    EXPECT_TRUE(one->hasFlag(Flags::FlipY));
    EXPECT_EQ(one->bytes->data, (ByteVec{1, 2, 3, 4}));

    // Flipping is refused for this 8-byte format even with a single row, where no bytes would
    // move.
    auto wide = make(1, 1, ByteVec(8), PixelFormat::RGBA16F);
    EXPECT_EQ(failure([&] { wide->setFlip(true); }), "TODO");
}

TEST(ImagePixels, MakeSquarePadsToPowersOfTwoWithTransparentBlack) {
    ByteVec px;
    // The red bytes run from 1 to 15, so a 0 in the result can come from padding alone.
    for (int i = 0; i < 15; i++) px.insert(px.end(), {uint8_t(i + 1), 0, 0, 255});
    auto p = make(3, 5, px, PixelFormat::RGBA);
    // Each side is rounded up on its own, 3 to 4 and 5 to 8, so the result need not be square.
    // Passing true asks for a new object.
    auto copy = p->makeSquare(true);
    EXPECT_NE(copy, p);
    EXPECT_EQ(p->width, 3);  // the original is unchanged
    EXPECT_EQ(copy->width, 4);
    EXPECT_EQ(copy->height, 8);
    EXPECT_EQ(copy->innerFormat, PixelFormat::RGBA);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 4; x++) {
            // The source has 3 pixels a row and the result 4, so the image must be copied row by
            // row. Pixel (0, 1) holds 4 and moves from index 3 to index 4.
            uint8_t want = x < 3 && y < 5 ? uint8_t(y * 3 + x + 1) : 0;
            EXPECT_EQ(copy->bytes->data[size_t(y * 4 + x) * 4], want) << x << "," << y;
            if (!want) { EXPECT_EQ(copy->getPixel(x, y), 0); }
        }
    // Without the argument the object pads itself and returns itself, so its size and bytes change
    // for all who hold it.
    auto same = p->makeSquare();
    EXPECT_EQ(same, p);
    EXPECT_EQ(p->width, 4);
    EXPECT_EQ(p->height, 8);
    EXPECT_EQ(p->bytes->data, copy->bytes->data);

    // Sides that are already powers of two leave the same byte buffer in place, and so a 0 x 0
    // image is also returned as it is.
    auto square = make(4, 4, ByteVec(64), PixelFormat::BGRA);
    auto before = square->bytes;
    EXPECT_EQ(square->makeSquare(), square);
    EXPECT_EQ(square->bytes, before);
    auto empty = make(0, 0, {}, PixelFormat::BGRA);
    EXPECT_EQ(empty->makeSquare(), empty);
}

TEST(ImagePixels, BuffersShorterThanTheirSizeFailInsteadOfOverrunning) {
    // A buffer claims 4 × 4 pixels over 8 bytes, or a hostile offset: every whole-buffer operation
    // refuses before touching memory.
    for (int offset : {0, 4, -4, INT32_MAX}) {
        // 4 x 4 pixels of 4 bytes need 64 bytes. With an offset of INT32_MAX, adding those 64
        // overflows 32 bits, so a check done in int could pass by wrapping.
        auto p = make(4, 4, ByteVec(8), PixelFormat::BGRA, offset);
        EXPECT_EQ(failure([&] { p->convert(PixelFormat::RGBA); }), "OutsideBounds");
        EXPECT_EQ(failure([&] { p->setFlip(true); }), "OutsideBounds");
        // A 3 x 3 buffer is used here because 4 x 4 is already a power of two and would give
        // makeSquare nothing to do.
        EXPECT_EQ(failure([&] { make(3, 3, ByteVec(8), PixelFormat::BGRA, offset)->makeSquare(); }), "OutsideBounds");
        p->setFlag(Flags::ReadOnly, true);
        EXPECT_EQ(failure([&] { p->copyInner(); }), "OutsideBounds");
    }
    // This size needs 40,000,000,000 bytes, more than 32 bits can hold. Over an existing buffer it
    // fails as a bounds error, while alloc rejects the size itself.
    auto huge = make(100000, 100000, ByteVec(4), PixelFormat::BGRA);
    EXPECT_EQ(failure([&] { huge->convert(PixelFormat::RGBA); }), "OutsideBounds");
    EXPECT_EQ(failure([&] { Pixels::alloc(100000, 100000, PixelFormat::RGBA); }), "Invalid image size 100000x100000");
    EXPECT_EQ(failure([&] { Pixels::alloc(-1, 2, PixelFormat::RGBA); }), "Invalid image size -1x2");
}

TEST(ImagePixels, AllocSizesByFormatAndDisposeDropsTheBytes) {
    const std::pair<PixelFormat, int> sizes[] = {
        {PixelFormat::ARGB, 4},     {PixelFormat::BGRA, 4},     {PixelFormat::RGBA, 4},
        {PixelFormat::RGBA16F, 8},  {PixelFormat::RGBA32F, 16}, {PixelFormat::ALPHA8, 1},
        {PixelFormat::ALPHA16F, 2}, {PixelFormat::ALPHA32F, 4}, {PixelFormat::GL_COMPRESSED_RGBA_ASTC_6x6, 1},
    };
    for (auto [f, bpp] : sizes) {
        EXPECT_EQ(Pixels::bytesPerPixel(f), bpp);
        auto p = Pixels::alloc(3, 2, f);
        EXPECT_EQ(p->bytes->length(), 6 * bpp);
        EXPECT_EQ(p->bpp, bpp);
    }
    auto p = Pixels::alloc(1, 1, PixelFormat::RGBA);
    // Setting the format relabels the buffer without converting or growing it: bpp goes from 4 to
    // 16 while the storage stays at 4 bytes.
    p->set_innerFormat(PixelFormat::RGBA32F);
    EXPECT_EQ(p->bpp, 16);
    EXPECT_EQ(p->bytes->length(), 4);
    p->dispose();
    EXPECT_FALSE(p->bytes);
}

}  // namespace image_pixels_test
