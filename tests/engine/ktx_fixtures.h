// Hand-built KTX 1.1 files for the KTX tests and benchmark: a header of chosen fields and the
// images of each level (every face gets the same image unless given per face).
#pragma once

#include <cstdint>
#include <vector>

namespace ktxtest {

constexpr uint32_t ETC1 = 0x8D64, ETC2 = 0x9274, PVRTC = 0x8C00, ASTC5 = 0x93B2, ASTC6 = 0x93B4;

struct Header {
    uint32_t glType = 0, glTypeSize = 1, glFormat = 0, glInternalFormat = ETC2, glBaseInternalFormat = 0x1907;
    uint32_t width = 4, height = 4, depth = 0, arrayElements = 0, faces = 1, levels = 1;
    std::vector<uint8_t> keyValue;
};

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
}

// images[level][face]; a level with a single image repeats it for every face. Each image is
// written with its own length as imageSize and padded to a multiple of 4.
inline std::vector<uint8_t> build(const Header& h, const std::vector<std::vector<std::vector<uint8_t>>>& images) {
    std::vector<uint8_t> out = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
    for (uint32_t v : {0x04030201u, h.glType, h.glTypeSize, h.glFormat, h.glInternalFormat, h.glBaseInternalFormat,
                       h.width, h.height, h.depth, h.arrayElements, h.faces, h.levels, uint32_t(h.keyValue.size())})
        put32(out, v);
    out.insert(out.end(), h.keyValue.begin(), h.keyValue.end());
    for (const auto& level : images) {
        put32(out, uint32_t(level.at(0).size()));
        for (uint32_t f = 0; f < h.faces; f++) {
            const auto& img = level.size() == 1 ? level[0] : level.at(f);
            out.insert(out.end(), img.begin(), img.end());
            out.resize((out.size() + 3) & ~size_t(3), 0xEE);
        }
    }
    return out;
}

// Size of an ETC image: 8 bytes per 4x4 block.
inline size_t etcSize(int w, int h) { return size_t((w + 3) / 4) * size_t((h + 3) / 4) * 8; }

// One ETC1/ETC2 block in individual mode with all texel indices 0 (modifier +2 of table 0):
// 4-bit colours a (left two columns) and b (right two columns), each 0xRGB.
inline std::vector<uint8_t> etcBlock(int a, int b) {
    auto nib = [](int c, int shift) { return (c >> shift) & 0xF; };
    return {uint8_t(nib(a, 8) << 4 | nib(b, 8)), uint8_t(nib(a, 4) << 4 | nib(b, 4)), uint8_t(nib(a, 0) << 4 | nib(b, 0)),
            0x00, 0, 0, 0, 0};
}

// Every level of a w x h ETC2 file with the given level count, images filled with one block.
inline std::vector<uint8_t> etc2File(int w, int h, int levels, const std::vector<uint8_t>& block = etcBlock(0xF00, 0x00F)) {
    Header hd;
    hd.width = uint32_t(w), hd.height = uint32_t(h), hd.levels = uint32_t(levels);
    std::vector<std::vector<std::vector<uint8_t>>> images;
    for (int i = 0; i < (levels ? levels : 1); i++) {
        int lw = w >> i > 0 ? w >> i : 1, lh = h >> i > 0 ? h >> i : 1;
        std::vector<uint8_t> img;
        for (size_t n = 0; n < etcSize(lw, lh) / 8; n++) img.insert(img.end(), block.begin(), block.end());
        images.push_back({img});
    }
    return build(hd, images);
}

}  // namespace ktxtest
