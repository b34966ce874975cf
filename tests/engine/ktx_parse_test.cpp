// KTX 1.1 reading from hand-built files: accepted and refused headers, level records and their
// sizes, faces, padding, and files that are truncated or lie about their sizes.
#include <gtest/gtest.h>

#include "failure.h"
#include "h3d/mat/Ktx.h"
#include "ktx_fixtures.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace ktx_parse_test {

using namespace ktxtest;
namespace ktx = h3d::mat::ktx;

namespace {

rt::Ref<rt::Bytes> bytesOf(std::vector<uint8_t> v) { return rt::Bytes::of(std::move(v)); }

// Writes one level with an 8-byte image, whatever level count the header claims, and repeats that
// image for each face. With one face and no key/value data the file is 76 bytes: 64 of header, 4
// of imageSize and 8 of image.
std::vector<uint8_t> oneBlockFile(Header h) { return build(h, {{etcBlock(0xF00, 0x00F)}}); }

// What reading gives: the format's name, "null" for a rejected identifier, or the failure text.
std::string outcome(const std::vector<uint8_t>& file) {
    // r keeps "null" unless parse returns an object. When parse throws, r is ignored and the
    // failure text is returned, so the three results cannot be confused as long as no message
    // equals "null".
    std::string r = "null";
    std::string f = test::failure([&] {
        if (auto k = ktx::parse(bytesOf(file))) r = hxd::formatName(k->format);
    });
    return f == "(no failure)" ? r : f;
}

}  // namespace

TEST(KtxParse, HeadersAcceptedAndRefused) {
    struct Case {
        const char* what;
        Header h;
        std::string want;
    };
    // Starts from the default header, a 4 x 4 ETC2 image with one face and one level, which is
    // itself accepted. A refusal is therefore due to the fields that the row changes.
    auto with = [](auto change) {
        Header h;
        change(h);
        return h;
    };
    // The ASTC rows pass with the same 8-byte image, although an ASTC block takes 16: parse takes
    // imageSize as written and does not compare it with the format. Sizes are read as signed, so
    // 0xFFFFFFFC is reported as -4. The huge level count has its own message and not "Eof", which
    // shows that it is refused before the levels are read.
    const Case cases[] = {
        {"ETC2", with([](Header&) {}), "GL_COMPRESSED_RGB8_ETC2"},
        {"ETC1", with([](Header& h) { h.glInternalFormat = ETC1; }), "GL_COMPRESSED_RGB8_ETC1"},
        {"PVRTC", with([](Header& h) { h.glInternalFormat = PVRTC; }), "GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG"},
        {"ASTC 5x5", with([](Header& h) { h.glInternalFormat = ASTC5; }), "GL_COMPRESSED_RGBA_ASTC_5x5"},
        {"ASTC 6x6", with([](Header& h) { h.glInternalFormat = ASTC6; }), "GL_COMPRESSED_RGBA_ASTC_6x6"},
        {"glTypeSize 2", with([](Header& h) { h.glTypeSize = 2; }), "GL_COMPRESSED_RGB8_ETC2"},
        {"glTypeSize 4", with([](Header& h) { h.glTypeSize = 4; }), "GL_COMPRESSED_RGB8_ETC2"},
        {"glTypeSize 3", with([](Header& h) { h.glTypeSize = 3; }), "[KTX] Unsupported glTypeSize \"3\"."},
        {"glTypeSize 0", with([](Header& h) { h.glTypeSize = 0; }), "[KTX] Unsupported glTypeSize \"0\"."},
        {"uncompressed format", with([](Header& h) { h.glFormat = 0x1908; }),
         "[KTX] glType and glFormat must be zero. Broken compression?"},
        {"uncompressed type", with([](Header& h) { h.glType = 0x1401; }),
         "[KTX] glType and glFormat must be zero. Broken compression?"},
        // Both non-zero pass the first check; the format decides.
        {"uncompressed RGBA8", with([](Header& h) { h.glType = 0x1401, h.glFormat = 0x1908, h.glInternalFormat = 0x8058; }),
         "[KTX] Unsupported glInternalFormat 0x8058"},
        {"RGBA8", with([](Header& h) { h.glInternalFormat = 0x8058; }), "[KTX] Unsupported glInternalFormat 0x8058"},
        {"BPTC", with([](Header& h) { h.glInternalFormat = 0x8E8C; }), "[KTX] Unsupported glInternalFormat 0x8E8C"},
        {"width 0", with([](Header& h) { h.width = 0; }), "[KTX] texture must have width or height if it has depth."},
        {"height 0 with depth", with([](Header& h) { h.height = 0, h.depth = 2; }),
         "[KTX] texture must have width or height if it has depth."},
        {"height 0 without depth", with([](Header& h) { h.height = 0; }), "GL_COMPRESSED_RGB8_ETC2"},
        {"negative width", with([](Header& h) { h.width = 0xFFFFFFFC; }), "[KTX] Invalid size -4x4x0 (0 elements)"},
        {"two faces", with([](Header& h) { h.faces = 2; }), "[KTX] numberOfFaces must be either 1 or 6"},
        {"no faces", with([](Header& h) { h.faces = 0; }), "[KTX] numberOfFaces must be either 1 or 6"},
        {"six 3D faces", with([](Header& h) { h.faces = 6, h.depth = 2; }), "[KTX] cubemap needs 2D faces."},
        {"six 1D faces", with([](Header& h) { h.faces = 6, h.height = 0; }), "[KTX] cubemap needs 2D faces."},
        {"six 2D faces", with([](Header& h) { h.faces = 6; }), "GL_COMPRESSED_RGB8_ETC2"},
        {"levels beyond any size", with([](Header& h) { h.levels = 0x7FFFFFFF; }),
         "[KTX] Unsupported numberOfMipmapLevels 2147483647"},
    };
    // The label c.what names the row in a failure, since the expected texts repeat between rows.
    for (const Case& c : cases) EXPECT_EQ(outcome(oneBlockFile(c.h)), c.want) << c.what;
}

TEST(KtxParse, AnyIdentifierByteOffGivesNull) {
    auto good = oneBlockFile({});
    // The identifier is 12 bytes long. Flipping the lowest bit is sure to change the byte,
    // whatever its value.
    for (int i = 0; i < 12; i++) {
        auto file = good;
        file[size_t(i)] ^= 0x01;
        EXPECT_EQ(outcome(file), "null") << "byte " << i;
    }
    // Refused before any header field is looked at.
    auto bad = good;
    // glTypeSize sits at byte 20, after the identifier, the endianness word and glType. A 3 there
    // has its own error message, so getting "null" proves that the identifier is checked first.
    bad[0] = 0;
    bad[20] = 3;  // glTypeSize
    EXPECT_EQ(outcome(bad), "null");
}

TEST(KtxParse, TruncatedAndLyingFilesEndAtTheEndOfInput) {
    auto good = oneBlockFile({});
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    // Overwrites one 32-bit header field in little-endian order, the order in which build writes
    // it. at() throws on a position past the end, so a wrong offset cannot pass unnoticed.
    auto patched = [&](size_t at, uint32_t v) {
        auto f = good;
        for (int i = 0; i < 4; i++) f.at(at + size_t(i)) = uint8_t(v >> (8 * i));
        return f;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // Offsets used here: faces at 52, levels at 56, key/value length at 60, first imageSize at 64.
    // A key/value block of 16 passes the end because 12 bytes follow the header, and an imageSize
    // of 12 because 8 follow it. 0xFFFFFFFF also tests the rounding to 4 bytes: adding 3 in 32
    // bits wraps to 2, which rounds down to 0 and would look like an empty image. An input too
    // short for its identifier is "Eof", not "null".
    const Case cases[] = {
        {"empty", {}},
        {"half an identifier", cut(6)},
        {"header cut", cut(40)},
        {"no level", cut(64)},
        {"imageSize cut", cut(66)},
        {"image cut", cut(good.size() - 1)},
        {"key/value block past the end", patched(60, 16)},
        {"key/value length 0xFFFFFFFF", patched(60, 0xFFFFFFFF)},
        {"imageSize past the end", patched(64, 12)},
        {"imageSize 0x7FFFFFFF", patched(64, 0x7FFFFFFF)},
        {"imageSize 0xFFFFFFFF", patched(64, 0xFFFFFFFF)},
        {"more levels than written", patched(56, 3)},
        {"more faces than written", patched(52, 6)},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.file), "Eof") << c.what;
    // Null bytes give the same failure as an empty file, so callers have one case to handle.
    EXPECT_EQ(test::failure([] { ktx::parse(nullptr); }), "Eof");
}

TEST(KtxParse, LevelSizesHalveDownToOne) {
    // Nine levels are the full chain for a width of 256, from 256 down to 1.
    auto k = ktx::parse(bytesOf(etc2File(256, 128, 9)));
    ASSERT_TRUE(k);
    ASSERT_EQ(k->levels.size(), 9u);
    // The height reaches 1 one level before the width does and must stay there: 128 >> 8 is 0,
    // which is raised to 1.
    const int want[9][2] = {{256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
    for (int i = 0; i < 9; i++) {
        const auto& l = k->levels[size_t(i)];
        EXPECT_EQ(l.width, want[i][0]) << i;
        EXPECT_EQ(l.height, want[i][1]) << i;
        EXPECT_EQ(l.depth, 1);
        // Sizes count whole 4 x 4 blocks, so the first level takes 64 * 32 * 8 = 16384 bytes and
        // each of the last three still takes one full block of 8.
        EXPECT_EQ(l.imageSize, int(etcSize(want[i][0], want[i][1])));
        ASSERT_EQ(l.faces.size(), 1u);
        EXPECT_EQ(size_t(l.faces[0]->length()), etcSize(want[i][0], want[i][1]));
    }
    // A level count of 0 is read as one level.
    k = ktx::parse(bytesOf(etc2File(8, 8, 0)));
    ASSERT_TRUE(k);
    // The field keeps the 0 from the file, so code that walks the levels should use levels.size()
    // and not this count.
    EXPECT_EQ(k->numberOfMipmapLevels, 0);
    EXPECT_EQ(k->levels.size(), 1u);
}

TEST(KtxParse, FacesArePaddedToFourBytesAndKeyValueDataSkipped) {
    Header h;
    h.levels = 2;
    h.faces = 6;
    // If these bytes were not skipped, 0x55555555 would be read as the first imageSize and run
    // past the end of the file.
    h.keyValue.assign(16, 0x55);
    std::vector<std::vector<uint8_t>> level0, level1;
    // The first byte differs for each face and level, so a face stored in the wrong place shows
    // up.
    for (uint8_t f = 0; f < 6; f++) {
        level0.push_back({f, f, f, f, f, f});  // imageSize 6, read as 8
        level1.push_back({uint8_t(0x10 + f), 0, 0});
    }
    auto file = build(h, {level0, level1});
    // The first imageSize sits at 64 + 16.
    ASSERT_EQ(file[80], 6);
    auto k = ktx::parse(bytesOf(file));
    ASSERT_TRUE(k);
    ASSERT_EQ(k->levels.size(), 2u);
    // imageSize stays as written, 6 and 3, while the stored faces below are 8 and 4 bytes long.
    // Each face carries its own padding, so the reader has to round up after every face and not
    // once per level.
    EXPECT_EQ(k->levels[0].imageSize, 6);
    EXPECT_EQ(k->levels[1].imageSize, 3);
    for (uint8_t f = 0; f < 6; f++) {
        // 0xEE is the filler that build appends. It remains in the face data, so a face's length
        // can exceed imageSize.
        std::vector<uint8_t> want0 = {f, f, f, f, f, f, 0xEE, 0xEE}, want1 = {uint8_t(0x10 + f), 0, 0, 0xEE};
        EXPECT_EQ(k->levels[0].faces.at(f)->data, want0) << int(f);
        EXPECT_EQ(k->levels[1].faces.at(f)->data, want1) << int(f);
    }
}

TEST(KtxParse, ArrayElementsReplaceHeightOrDepth) {
    Header h;
    // With depth 0 the element count takes the place of the height, which goes from 4 to 3, and
    // depth is reported as 1.
    h.arrayElements = 3;
    auto k = ktx::parse(bytesOf(oneBlockFile(h)));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->levels[0].height, 3);
    EXPECT_EQ(k->levels[0].depth, 1);
    // arrayElements is still 3. Now that the depth is non-zero, the count replaces it instead, 2
    // becoming 3, and the height keeps its 4.
    h.depth = 2;
    k = ktx::parse(bytesOf(oneBlockFile(h)));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->levels[0].height, 4);
    EXPECT_EQ(k->levels[0].depth, 3);
}

}  // namespace ktx_parse_test
