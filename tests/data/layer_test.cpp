// Layer texts: Base64, raw cell bytes and LZ4 frames, including hostile frames.
#include <gtest/gtest.h>

#include "failure.h"

#include <lz4frame.h>

#include "cdb/Index.h"
#include "cdb/Json.h"
#include "cdb/Lz4Reader.h"
#include "cdb/Parser.h"
#include "cdb/Types.h"

namespace layer_test {

using namespace rt;

namespace {

using test::failure;

String base64(const std::vector<uint8_t>& b) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    size_t i = 0;
    for (; i + 2 < b.size(); i += 3) {
        uint32_t v = b[i] << 16 | b[i + 1] << 8 | b[i + 2];
        for (int k = 18; k >= 0; k -= 6) s += a[(v >> k) & 63];
    }
    if (b.size() - i == 1) {
        uint32_t v = b[i] << 16;
        s += a[v >> 18];
        s += a[(v >> 12) & 63];
        s += "==";
    } else if (b.size() - i == 2) {
        uint32_t v = b[i] << 16 | b[i + 1] << 8;
        s += a[v >> 18];
        s += a[(v >> 12) & 63];
        s += a[(v >> 6) & 63];
        s += "=";
    }
    return String(s);
}

std::vector<uint8_t> lz4Frame(const std::vector<uint8_t>& data, bool contentSize, bool blockChecksum) {
    LZ4F_preferences_t prefs{};
    prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
    prefs.frameInfo.contentSize = contentSize ? data.size() : 0;
    prefs.frameInfo.blockChecksumFlag = blockChecksum ? LZ4F_blockChecksumEnabled : LZ4F_noBlockChecksum;
    std::vector<uint8_t> out(LZ4F_compressFrameBound(data.size(), &prefs));
    size_t n = LZ4F_compressFrame(out.data(), out.size(), data.data(), data.size(), &prefs);
    out.resize(n);
    return out;
}

// A frame header (version 1, no options, 64 KB blocks) followed by the given blocks and an end mark.
std::vector<uint8_t> handFrame(std::vector<uint8_t> blocks, uint8_t flg = 0x40, uint8_t bd = 0x40) {
    std::vector<uint8_t> f = {0x04, 0x22, 0x4D, 0x18, flg, bd, 0x00};
    f.insert(f.end(), blocks.begin(), blocks.end());
    f.insert(f.end(), {0, 0, 0, 0});
    return f;
}

std::vector<uint8_t> word(uint32_t w) { return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)}; }

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> decode(const std::vector<uint8_t>& frame) {
    return cdb::Lz4Reader::decodeString(base64(frame))->data;
}

TEST(LayerText, RawBytesAndBase64Rules) {
    EXPECT_TRUE(cdb::Types::decodeTileLayer("").empty());
    EXPECT_TRUE(cdb::Types::decodeLayer("", {Value(1)}).empty());
    EXPECT_EQ(cdb::Types::decodeTileLayer(base64({1, 0, 2, 0})), (std::vector<int>{1, 2}));
    EXPECT_EQ(cdb::Types::decodeTileLayer("AQACAA=="), cdb::Types::decodeTileLayer("AQACAA"));
    EXPECT_EQ(cdb::Types::decodeTileLayer(base64({1, 1, 9})), (std::vector<int>{257}));  // odd byte ignored
    auto cells = cdb::Types::decodeLayer(base64({0, 2, 1, 7}), {Value("a"), Value("b"), Value("c")});
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[1].toString(), String("c"));
    EXPECT_TRUE(cells[3].isNull());
    EXPECT_EQ(failure([] { cdb::Types::decodeTileLayer("AQ!A"); }), "Invalid Base64 character !");
}

TEST(LayerText, Lz4FramesFromTheLibrary) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 5000; i++) data.push_back(uint8_t((i * 7) % 13 + (i / 100)));
    for (bool size : {false, true})
        for (bool sums : {false, true}) EXPECT_EQ(decode(lz4Frame(data, size, sums)), data) << size << sums;
}

TEST(LayerText, Lz4HandMadeBlocks) {
    // A stored block larger than the first output grows it and is copied whole.
    std::vector<uint8_t> stored(300);
    for (size_t i = 0; i < stored.size(); i++) stored[i] = uint8_t(i);
    EXPECT_EQ(decode(handFrame(cat({word(0x80000000u | 300), stored}))), stored);
    // A match with offset 1 and length 10 repeats the last literal (an overlapping copy).
    // Two literals, a match of 6 + 4 at offset 1, then an empty last sequence.
    std::vector<uint8_t> block = {0x26, 'x', 'y', 0x01, 0x00, 0x00};
    auto out = decode(handFrame(cat({word(uint32_t(block.size())), block})));
    EXPECT_EQ(std::string(out.begin(), out.end()), "xyyyyyyyyyyy");
    // A skippable stretch is skipped.
    auto skipFrame = handFrame(cat({word(0x184D2A50u), word(3), {9, 9, 9}, word(0x80000002u), {'o', 'k'}}));
    auto ok = decode(skipFrame);
    EXPECT_EQ(std::string(ok.begin(), ok.end()), "ok");
}

TEST(LayerText, Lz4HeaderFailures) {
    struct Row {
        std::vector<uint8_t> frame;
        const char* text;
    };
    const Row rows[] = {
        {handFrame({}, 0x00), "Invalid version 0"},
        {handFrame({}, 0x42), "assert"},
        {handFrame({}, 0x40, 0x30), "assert"},  // block size code 3
        {handFrame({}, 0x40, 0xC0), "assert"},
        {handFrame({}, 0x40, 0x41), "assert"},
        {handFrame({}, 0x41), "Preset dictionary not supported"},
    };
    for (auto& r : rows) EXPECT_EQ(failure([&] { decode(r.frame); }), r.text);
    EXPECT_EQ(failure([] { create<cdb::Lz4Reader>()->read(Bytes::of({1, 2, 3, 4, 5})); }), "Invalid header");
    // The content size flag skips eight bytes.
    auto sized = handFrame(cat({{1, 0, 0, 0, 0, 0, 0, 0, 0}, word(0x80000001u), {'z'}}), 0x48);
    sized.erase(sized.begin() + 6);  // the header checksum byte now follows the eight size bytes
    EXPECT_EQ(decode(sized), (std::vector<uint8_t>{'z'}));
}

TEST(LayerText, HostileFramesFailCleanly) {
    std::vector<std::vector<uint8_t>> frames = {
        {0x04, 0x22, 0x4D, 0x18, 0x40},                              // truncated header
        handFrame(word(0x80000100u)),                                // stored block past the end
        handFrame(cat({word(5), {0x10, 'a', 0x00, 0x00, 0x00}})),    // match offset 0
        handFrame(cat({word(5), {0x10, 'a', 0x09, 0x00, 0x00}})),    // offset before the output
        handFrame(cat({word(3), {0xF0, 0xFF, 0xFF}})),               // literal run past the block
        handFrame(cat({word(0x7FFFFFFFu)})),                         // block larger than the frame
        handFrame(cat({word(0x184D2A50u), word(0xFFFFFFF0u)})),     // skip past the end
        {0x04, 0x22, 0x4D, 0x18, 0x40, 0x40, 0x00, 0x01},            // block word cut short
    };
    for (auto& f : frames) EXPECT_NE(failure([&] { decode(f); }), "(no failure)");
}

TEST(LevelProps, LayerAndTilesetLookups) {
    Value root = cdb::Parser::parse(R"({"sheets": [{"name": "levelData", "columns": [], "lines": [],
        "props": {"level": {"tileSets": {"t.png": {"stride": 8}}}}}], "customTypes": []})");
    Value props = cdb::parseJson(std::string_view(R"({"layers": [{"l": "a", "p": {"alpha": 1}}, {"l": "b", "p": {"mode": "ground"}},
                                               {"l": "b", "p": {"mode": "second"}}]})"));
    EXPECT_EQ(cdb::member(cdb::Types::getLayer(props, "b"), "mode").toString(), String("ground"));
    EXPECT_TRUE(cdb::Types::getLayer(props, "c").isNull());
    EXPECT_TRUE(cdb::Types::getLayer(Value(), "a").isNull());
    auto idx = create<cdb::Index>(root, String("levelData"));
    EXPECT_EQ(cdb::member(cdb::Types::getTileset(props, *idx, "t.png"), "stride").toInt(), 8);
    EXPECT_TRUE(cdb::Types::getTileset(props, *idx, "u.png").isNull());
}

}  // namespace

}  // namespace layer_test
