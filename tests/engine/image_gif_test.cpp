// GIF reader and frame composition, on files assembled byte by byte.
#include <gtest/gtest.h>

#include "format/gif/Reader.h"
#include "format/gif/Tools.h"
#include "image_fixtures.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace image_gif_test {

using namespace format::gif;
using imgtest::ByteVec;
using imgtest::failure;
using imgtest::GifBuilder;
using imgtest::kFourColours;

namespace {

// The reader gets a bare pointer into file, which has to live until read() returns; a temporary
// argument does.
Data readGif(const ByteVec& file) { return Reader(file.data(), file.size()).read(); }

// The index counts all blocks, extensions included, not only frames. The result refers into d, so
// a temporary Data may be used just within one expression. Another kind of block makes std::get
// throw.
const Frame& frameAt(const Data& d, size_t block) { return std::get<Frame>(d.blocks.at(block)); }
const Extension& extAt(const Data& d, size_t block) { return std::get<Extension>(d.blocks.at(block)); }

// The composed picture as BGRA words (0xAARRGGBB when read little-endian).
std::vector<uint32_t> compose(const ByteVec& file, int frame) {
    auto out = Tools::extractFullBGRA(readGif(file), frame);
    std::vector<uint32_t> words(out->data.size() / 4);
    // Copied with memcpy because a byte buffer may not be read through a uint32_t pointer. Blue,
    // stored as 255, 0, 0, 255, becomes 0xFF0000FF on a little-endian machine.
    std::memcpy(words.data(), out->data.data(), out->data.size());
    return words;
}

// T is zero in the colour bytes too, so a cleared pixel that kept its colour under alpha 0 would
// fail.
constexpr uint32_t T = 0, K = 0xFF000000, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF;

}  // namespace

TEST(ImageGif, ReadsScreenTableAndFrames) {
    auto file = GifBuilder(2, 2, kFourColours).frame(0, 0, 2, 2, {0, 1, 2, 3}).end();
    Data d = readGif(file);
    EXPECT_EQ(d.version.kind, Version::GIF89a);
    EXPECT_EQ(d.logicalScreenDescriptor.width, 2);
    EXPECT_TRUE(d.logicalScreenDescriptor.hasGlobalColorTable);
    // Counted in colours, not as the exponent in the packed byte, which is 1 here: 2 << 1 = 4.
    EXPECT_EQ(d.logicalScreenDescriptor.globalColorTableSize, 4);
    EXPECT_EQ(d.globalColorTable, kFourColours);
    ASSERT_EQ(d.blocks.size(), 2u);
    EXPECT_EQ(frameAt(d, 0).pixels, (ByteVec{0, 1, 2, 3}));
    EXPECT_FALSE(frameAt(d, 0).colorTable);
    EXPECT_TRUE(std::holds_alternative<EndOfFile>(d.blocks[1]));
    EXPECT_EQ(compose(file, 0), (std::vector<uint32_t>{K, R, G, B}));

    EXPECT_EQ(readGif(GifBuilder(1, 1, {}, "87a").end()).version.kind, Version::GIF87a);
    Data odd = readGif(GifBuilder(1, 1, {}, "90z").end());
    // A version other than 87a and 89a is kept as text and does not fail.
    EXPECT_EQ(odd.version.kind, Version::Unknown);
    EXPECT_EQ(odd.version.text, rt::String("90z"));
}

TEST(ImageGif, UnpacksTheScreenByte) {
    struct Case {
        int packed, aspect;
        bool table;
        int resolution;
        bool sorted;
        int size;
        double ratio;
    };
    // Bit 7 marks the table, bits 4 to 6 hold the resolution, bit 3 the sort flag and bits 0 to 2
    // the size n, for 2 << n colours. 0x91 is 1 001 0 001: a table, resolution 1, unsorted, 4
    // colours. The ratio is (aspect + 15) / 64, so 17 gives 0.5 and 49 gives 1, while 0 means that
    // none is given and reads 1.
    const Case cases[] = {
        {0xF7, 49, true, 7, false, 256, 1.0},
        {0x08, 0, false, 0, true, 2, 1.0},
        {0x91, 17, true, 1, false, 4, 0.5},
    };
    for (const auto& c : cases) {
        ByteVec file = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, uint8_t(c.packed), 0, uint8_t(c.aspect)};
        // Without these zero bytes the reader would take the trailer for table data and run out of
        // file.
        if (c.table) file.resize(file.size() + size_t(c.size) * 3);
        file.push_back(0x3B);
        auto s = readGif(file).logicalScreenDescriptor;
        EXPECT_EQ(s.hasGlobalColorTable, c.table) << c.packed;
        EXPECT_EQ(s.colorResolution, c.resolution) << c.packed;
        EXPECT_EQ(s.sorted, c.sorted) << c.packed;
        EXPECT_EQ(s.globalColorTableSize, c.size) << c.packed;
        EXPECT_EQ(s.pixelAspectRatio, c.ratio) << c.aspect;
    }
}

TEST(ImageGif, ReadsEveryExtension) {
    ByteVec exts = {
        0x21, 0xF9, 4, 0x09, 10, 0, 3, 0,                                      // control 0x09
        0x21, 0xF9, 4, 0x1C, 0, 0, 0, 0,                                       // control 0x1C
        0x21, 0xF9, 4, 0x06, 0, 0, 0, 0,                                       // control 0x06
        0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0,
        0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 5, 1, 0,
        0x21, 0xFF, 11, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P', 2, 7, 8, 0,
        0x21, 0xFE, 3, 'h', 'i', '!', 2, 0xC3, 0xA9, 0,                        // comment "hi!é"
        0x21, 0x01, 12, 1, 0, 2, 0, 3, 0, 4, 0, 5, 6, 7, 8, 2, 'o', 'k', 0,    // plain text
        0x21, 0x42, 1, 9, 0,                                                   // unknown label
    };
    Data d = readGif(GifBuilder(1, 1, {}).raw(exts).end());
    ASSERT_EQ(d.blocks.size(), 10u);

    auto control = [&](size_t i) { return std::get<GraphicControl>(extAt(d, i)); };
    // 0x09 is binary 010 0 1: the disposal in bits 2 to 4 is 2, user input in bit 1 is off and
    // transparency in bit 0 is on. 0x1C gives disposal 7, whose raw value is kept, and 0x06 gives
    // disposal 1 with user input.
    EXPECT_EQ(control(0).disposalMethod.kind, DisposalMethod::FILL_BACKGROUND);
    EXPECT_FALSE(control(0).userInput);
    EXPECT_TRUE(control(0).hasTransparentColor);
    EXPECT_EQ(control(0).delay, 10);
    EXPECT_EQ(control(0).transparentIndex, 3);
    EXPECT_EQ(control(1).disposalMethod.kind, DisposalMethod::UNDEFINED);
    EXPECT_EQ(control(1).disposalMethod.value, 7);
    EXPECT_EQ(control(2).disposalMethod.kind, DisposalMethod::NO_ACTION);
    EXPECT_TRUE(control(2).userInput);
    EXPECT_FALSE(control(2).hasTransparentColor);

    auto app = [&](size_t i) { return std::get<ApplicationExtension>(extAt(d, i)); };
    EXPECT_EQ(std::get<NetscapeLooping>(app(3)).loops, 0);
    EXPECT_EQ(std::get<NetscapeLooping>(app(4)).loops, 5 + 256);
    auto other = std::get<AppUnknown>(app(5));
    // The 11 identifier bytes split into 8 of name and 3 of version.
    EXPECT_EQ(other.name, rt::String("XMP Data"));
    EXPECT_EQ(other.version, rt::String("XMP"));
    EXPECT_EQ(other.data, (ByteVec{7, 8}));

    // The sub-blocks of 3 and 2 bytes are joined into one text, and C3 A9 is UTF-8 for é.
    EXPECT_EQ(std::get<Comment>(extAt(d, 6)).text, rt::String(u"hi!\u00e9"));
    auto text = std::get<PlainText>(extAt(d, 7));
    EXPECT_EQ(text.textGridX, 1);
    EXPECT_EQ(text.textGridHeight, 4);
    EXPECT_EQ(text.charCellWidth, 5);
    EXPECT_EQ(text.textBackgroundColorIndex, 8);
    EXPECT_EQ(text.text, rt::String("ok"));
    auto unknown = std::get<UnknownExtension>(extAt(d, 8));
    EXPECT_EQ(unknown.label, 0x42);
    EXPECT_EQ(unknown.data, ByteVec{9});
}

TEST(ImageGif, DecodesLZWWithGrowingCodesAndSubBlocks) {
    // 64 × 64 indices of 256 colours: codes grow to 12 bits, the dictionary is cleared, and the
    // data spans many sub-blocks.
    ByteVec indices(64 * 64);
    for (size_t i = 0; i < indices.size(); i++) indices[i] = uint8_t((i * 37) ^ (i >> 5));
    ByteVec table(256 * 3);
    // Codes start at 9 bits with 258 as the first free entry, and encodeLZW clears at 4000, after
    // 3743 of the 4096 indices, so the decoder also has to fall back to 9 bits in the middle of
    // the data. Just the indices are compared, so the table can stay black.
    auto file = GifBuilder(64, 64, table).frame(0, 0, 64, 64, indices, {}, false, 8).end();
    EXPECT_EQ(frameAt(readGif(file), 0).pixels, indices);
}

TEST(ImageGif, DecodesACodeNotYetInTheDictionary) {
    // clear, 1, then code 6 (= next): the previous sequence followed by its own first value.
    auto lzw = imgtest::packLZW(2, {{4, 3}, {1, 3}, {6, 3}, {2, 3}, {5, 3}});
    // After the clear, code 1 gives 1; 6 is the entry about to be added, 1 followed by its first
    // value 1, so it gives 1, 1; then 2 follows.
    auto file = GifBuilder(4, 1, kFourColours).frame(0, 0, 4, 1, {}, {}, false, 2, &lzw).end();
    EXPECT_EQ(frameAt(readGif(file), 0).pixels, (ByteVec{1, 1, 1, 2}));
}

TEST(ImageGif, DeinterlacesInFourPasses) {
    // Each value is its stored position, so the output shows where every row went. With 10 rows
    // the passes take 2, 1, 2 and 5 of them.
    ByteVec rows = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto file = GifBuilder(1, 10, ByteVec(16 * 3)).frame(0, 0, 1, 10, rows, {}, true, 4).end();
    // Decoded rows 0..9 belong to the rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    EXPECT_EQ(frameAt(readGif(file), 0).pixels, (ByteVec{0, 5, 3, 6, 2, 7, 4, 8, 1, 9}));
}

TEST(ImageGif, ComposesFramesByTheirDisposalMethods) {
    // Frame A paints red, frame B (disposal under test) green, frame C blue in the middle only.
    auto build = [](int disposal) {
        return GifBuilder(3, 1, kFourColours)
            .frame(0, 0, 3, 1, {1, 1, 1})
            .control(disposal)
            .frame(0, 0, 3, 1, {2, 2, 2})
            .frame(1, 0, 1, 1, {3})
            .end();
    };
    struct Case {
        int disposal;
        std::vector<uint32_t> picture;
    };
    // The middle is blue in all cases, as the requested frame is drawn last; the outer pixels tell
    // what B left. With 2, even A's red is gone. With 3, leaving B out equals restoring what was
    // there before it.
    const Case cases[] = {
        {0, {G, B, G}},  // unspecified: drawn
        {1, {G, B, G}},  // no action: drawn
        {2, {T, B, T}},  // fill background: its area cleared, not drawn
        {3, {R, B, R}},  // render previous: not drawn at all
        {5, {G, B, G}},  // undefined values draw
    };
    for (const auto& c : cases) EXPECT_EQ(compose(build(c.disposal), 2), c.picture) << c.disposal;
    // The requested frame is drawn whatever its own control says, and a control applies to the
    // next frame only.
    auto own = GifBuilder(3, 1, kFourColours).frame(0, 0, 3, 1, {1, 1, 1}).control(2).frame(0, 0, 1, 1, {3}).end();
    EXPECT_EQ(compose(own, 1), (std::vector<uint32_t>{B, R, R}));
    auto once = GifBuilder(2, 1, kFourColours).control(2).frame(0, 0, 2, 1, {1, 1}).frame(0, 0, 2, 1, {2, 2})
                    .frame(1, 0, 1, 1, {3}).end();
    EXPECT_EQ(compose(once, 2), (std::vector<uint32_t>{G, B}));
    // A frame index past the last frame leaves the composition of them all.
    EXPECT_EQ(compose(build(1), 9), (std::vector<uint32_t>{G, B, G}));
}

TEST(ImageGif, TransparentIndexLeavesPixelsAlone) {
    auto alone = GifBuilder(3, 1, kFourColours).control(0, 0).frame(0, 0, 3, 1, {0, 1, 2}).end();
    EXPECT_EQ(compose(alone, 0), (std::vector<uint32_t>{T, R, G}));
    auto over = GifBuilder(3, 1, kFourColours)
                    .frame(0, 0, 3, 1, {3, 3, 3})
                    .control(1, 2)
                    .frame(0, 0, 3, 1, {2, 1, 2})
                    .end();
    EXPECT_EQ(compose(over, 1), (std::vector<uint32_t>{B, R, B}));
    // A local table replaces the global one; indices past a table read black.
    ByteVec local = {0, 0, 0, 0, 0, 255};
    auto withLocal = GifBuilder(2, 1, kFourColours).frame(0, 0, 2, 1, {1, 3}, local).end();
    // The local table has two colours and index 3 is past it: it reads opaque black, although the
    // global table has blue there.
    EXPECT_EQ(compose(withLocal, 0), (std::vector<uint32_t>{B, K}));
}

TEST(ImageGif, FramesOutsideTheScreenWrapOrFail) {
    // The offset is linear: the second pixel of the frame goes to position 0 * 2 + 2 = 2, the
    // start of the second row.
    auto wide = GifBuilder(2, 2, kFourColours).frame(1, 0, 2, 1, {1, 2}).end();
    EXPECT_EQ(compose(wide, 0), (std::vector<uint32_t>{T, R, G, T}));
    // Here the second pixel gets position 1 * 2 + 2 = 4, one past the last of the 4 pixels, and
    // fails.
    auto past = GifBuilder(2, 2, kFourColours).frame(1, 1, 2, 1, {1, 2}).end();
    EXPECT_EQ(failure([&] { compose(past, 0); }), "OutsideBounds");
    auto far = GifBuilder(2, 2, kFourColours).frame(60000, 60000, 1, 1, {1}).end();
    EXPECT_EQ(failure([&] { compose(far, 0); }), "OutsideBounds");
    auto noTable = GifBuilder(2, 1, {}).frame(0, 0, 2, 1, {1, 1}).end();
    EXPECT_EQ(failure([&] { compose(noTable, 0); }), "Frame does not have a color table!");
    auto hugeScreen = GifBuilder(65535, 65535, kFourColours).end();
    EXPECT_EQ(failure([&] { compose(hugeScreen, 0); }), "Invalid image size 65535x65535");
}

TEST(ImageGif, MalformedFilesFailWithTheirMessages) {
    auto clean = GifBuilder(4, 1, kFourColours).frame(0, 0, 4, 1, {1, 2, 3, 0}).end();
    // Length of header, screen and table, 6 + 7 + 12 = 25, hence the offset of the frame's first
    // byte.
    auto frameStart = GifBuilder(4, 1, kFourColours).out.size();
    auto withFrame = [&](const ByteVec& lzw) {
        return GifBuilder(4, 1, kFourColours).frame(0, 0, 4, 1, {}, {}, false, 2, &lzw).end();
    };
    struct Case {
        ByteVec file;
        std::string error;
    };
    // Cutting 4 bytes from clean leaves one of three data bytes in the LZW sub-block. A code may
    // be unknown only if it is the next free one, so 7 fails where 6 is next. Right after a clear,
    // code 6 has no previous sequence to extend, and the message names 4, the clear code before
    // it. Code size 12 would need 13-bit codes, above GIF's limit of 12. 8192 × 8193 is one row
    // more than 2^26 pixels.
    const Case cases[] = {
        {{'G', 'I', 'X', '8', '9', 'a'}, "Invalid header"},
        {{'P', 'N', 'G'}, "Invalid header"},
        {{}, "Eof"},
        {ByteVec(clean.begin(), clean.begin() + long(clean.size()) - 4), "Eof"},
        {ByteVec(clean.begin(), clean.begin() + long(frameStart) + 3), "Eof"},
        {GifBuilder(1, 1, {}).raw({0x21, 0xF9, 5}).end(), "Incorrect Graphic Control Extension block size!"},
        {GifBuilder(1, 1, {}).raw({0x21, 0xFF, 10}).end(), "Incorrect size of Application Extension introducer block."},
        {GifBuilder(1, 1, {}).raw({0x21, 0x01, 11}).end(), "Incorrect size of Plain Text Extension introducer block."},
        {withFrame(imgtest::packLZW(2, {{4, 3}, {1, 3}, {7, 3}})), "Invalid LZW code. Excepted: 6, got: 7"},
        // A stream that does not start with a clear code finds the dictionary empty.
        {withFrame(imgtest::packLZW(2, {{1, 3}, {2, 3}, {5, 3}})), "Invalid LZW code 1: not in the dictionary"},
        {withFrame(imgtest::packLZW(2, {{4, 3}, {6, 3}})), "Invalid LZW code 4: not in the dictionary"},
        {withFrame(imgtest::packLZW(12, {{0, 8}})), "Invalid LZW code size 12"},
        // A frame is held to the limit of pictures before its buffer is made.
        {GifBuilder(1, 1, kFourColours).frame(0, 0, 65535, 65535, {}, {}, false, 2, nullptr).end(),
         "Invalid GIF frame size 65535x65535"},
        {GifBuilder(1, 1, kFourColours).frame(0, 0, 65535, 4096, {}, {}, false, 2, nullptr).end(),
         "Invalid GIF frame size 65535x4096"},
        {GifBuilder(1, 1, kFourColours).frame(0, 0, 8192, 8193, {}, {}, false, 2, nullptr).end(),
         "Invalid GIF frame size 8192x8193"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure([&] { readGif(c.file); }), c.error) << c.error;
}

TEST(ImageGif, DataEndingEarlyLeavesTheRestOfTheFrameZero) {
    // clear, 1, 2 and no end code: the data runs out, the other pixels stay 0.
    auto lzw = imgtest::packLZW(2, {{4, 3}, {1, 3}, {2, 3}});
    auto file = GifBuilder(300, 300, kFourColours).frame(0, 0, 300, 300, {}, {}, false, 2, &lzw).end();
    // Held in a variable because px below refers into it.
    Data d = readGif(file);
    const auto& px = frameAt(d, 0).pixels;
    ASSERT_EQ(px.size(), 90000u);
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(px[1], 2);
    // All but the first two of the 90000 pixels. The sub-blocks are ended properly here, so the
    // short data is no error, unlike the cut files that give Eof.
    EXPECT_EQ(std::count(px.begin(), px.end(), 0), 89998);
}

}  // namespace image_gif_test
