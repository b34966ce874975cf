// Image fixtures made by the tests themselves: PNG through libpng's simplified writer, JPEG through
// TurboJPEG's compressor, GIF assembled byte by byte with a small LZW packer.
#pragma once

#include <png.h>
#include <turbojpeg.h>

#include <stdexcept>
#include <vector>

#include "res_fixtures.h"
#include "rt/Bytes.h"
#include "rt/Object.h"

namespace imgtest {

using restest::failure;  // the text of the failure a call raises

using ByteVec = std::vector<uint8_t>;

inline rt::Ref<rt::Bytes> bytesOf(const ByteVec& v) { return rt::Bytes::of(v); }

// A w × h RGBA picture whose every pixel differs: r = x, g = y, b = x ^ y, a = 255 - x.
inline ByteVec gradientRGBA(int w, int h) {
    ByteVec px(size_t(w) * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x ^ y);
            p[3] = uint8_t(255 - x);
        }
    return px;
}

inline ByteVec writePNG(const ByteVec& rgba, int w, int h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(w);
    img.height = png_uint_32(h);
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error(img.message);
    ByteVec out(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error(img.message);
    out.resize(size);
    return out;
}

// Quality 100 without chroma subsampling, so decoded colours stay within a few steps.
inline ByteVec writeJPEG(const ByteVec& rgba, int w, int h, bool progressive = false) {
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
    if (tjCompress2(tj, rgba.data(), w, w * 4, h, TJPF_RGBA, &buf, &size, TJSAMP_444, 100, flags) != 0)
        throw std::runtime_error(tjGetErrorStr2(tj));
    ByteVec out(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

// Codes packed LSB first, each with its own width, then cut into sub-blocks behind the minimum
// code size byte, ended by an empty sub-block.
inline ByteVec packLZW(int minCodeSize, const std::vector<std::pair<int, int>>& codes) {
    ByteVec data;
    uint32_t bits = 0;
    int count = 0;
    for (auto [code, width] : codes) {
        bits |= uint32_t(code) << count;
        count += width;
        while (count >= 8) {
            data.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) data.push_back(uint8_t(bits));
    ByteVec out{uint8_t(minCodeSize)};
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = std::min<size_t>(255, data.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + i, data.begin() + i + n);
    }
    out.push_back(0);
    return out;
}

// A valid LZW stream of the indices written as literal codes only, with the code width growing
// exactly as a decoder's dictionary does, and a clear code before the dictionary fills.
inline ByteVec encodeLZW(const ByteVec& indices, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    std::vector<std::pair<int, int>> codes;
    int size = minCodeSize + 1, next = clear + 2;
    bool first = true;
    codes.push_back({clear, size});
    for (uint8_t v : indices) {
        codes.push_back({v, size});
        if (!first) next++;
        first = false;
        if (size <= 11 && next == (1 << size)) size++;
        if (next >= 4000) {
            codes.push_back({clear, size});
            size = minCodeSize + 1;
            next = clear + 2;
            first = true;
        }
    }
    codes.push_back({clear + 1, size});
    return packLZW(minCodeSize, codes);
}

inline void put16(ByteVec& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Assembles a GIF file piece by piece.
struct GifBuilder {
    ByteVec out;

    // Header and logical screen; `table` (3 bytes per colour, a power of two from 2 to 256) is the
    // global colour table when not empty.
    GifBuilder(int w, int h, const ByteVec& table, const char* version = "89a", int aspect = 0) {
        for (const char* c = "GIF"; *c; c++) out.push_back(uint8_t(*c));
        for (int i = 0; i < 3; i++) out.push_back(uint8_t(version[i]));
        put16(out, w);
        put16(out, h);
        out.push_back(table.empty() ? 0 : uint8_t(0x80 | tableBits(table)));
        out.push_back(0);  // background colour index
        out.push_back(uint8_t(aspect));
        out.insert(out.end(), table.begin(), table.end());
    }
    static int tableBits(const ByteVec& table) {
        int n = int(table.size() / 3), bits = 0;
        while ((2 << bits) < n) bits++;
        return bits;
    }
    // A graphic control extension: disposal 0..7, transparent index or -1.
    GifBuilder& control(int disposal, int transparent = -1, int delay = 0) {
        out.insert(out.end(), {0x21, 0xF9, 4});
        out.push_back(uint8_t((disposal << 2) | (transparent >= 0 ? 1 : 0)));
        put16(out, delay);
        out.push_back(uint8_t(transparent >= 0 ? transparent : 0));
        out.push_back(0);
        return *this;
    }
    // A frame whose indices are LZW-encoded here (or given already encoded as `lzw`).
    GifBuilder& frame(int x, int y, int w, int h, const ByteVec& indices, const ByteVec& localTable = {},
                      bool interlaced = false, int minCodeSize = 2, const ByteVec* lzw = nullptr) {
        out.push_back(0x2C);
        put16(out, x);
        put16(out, y);
        put16(out, w);
        put16(out, h);
        int packed = (interlaced ? 0x40 : 0) | (localTable.empty() ? 0 : 0x80 | tableBits(localTable));
        out.push_back(uint8_t(packed));
        out.insert(out.end(), localTable.begin(), localTable.end());
        ByteVec data = lzw ? *lzw : encodeLZW(indices, minCodeSize);
        out.insert(out.end(), data.begin(), data.end());
        return *this;
    }
    GifBuilder& raw(const ByteVec& bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ByteVec end() {
        out.push_back(0x3B);
        return out;
    }
};

// Four colours: black, red, green, blue.
inline const ByteVec kFourColours = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

}  // namespace imgtest
