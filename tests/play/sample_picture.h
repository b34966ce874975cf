// Play-tests' reading of the content generator's pictures, to compare a frame with the colours
// they were drawn in.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "hxd/Pixels.h"
#include "hxd/res/Image.h"
#include "play/harness.h"
#include "rt/Bytes.h"

namespace play {

// A picture the content generator made (the tests run in the build folder), as RGBA.
struct SamplePng {
    int w = 0, h = 0;
    rt::Ref<hxd::Pixels> px;
    explicit SamplePng(const std::string& path) {
        std::ifstream in("samples-gen/" + path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < 24) return;
        auto be = [&](int o) {
            return int(uint32_t(uint8_t(bytes[size_t(o)])) << 24 | uint32_t(uint8_t(bytes[size_t(o + 1)])) << 16 |
                       uint32_t(uint8_t(bytes[size_t(o + 2)])) << 8 | uint8_t(bytes[size_t(o + 3)]));
        };
        w = be(16), h = be(20);
        auto b = rt::create<rt::Bytes>();
        b->data.assign(bytes.begin(), bytes.end());
        px = hxd::res::image::decodePNG(*b, w, h, hxd::PixelFormat::RGBA, false);
    }
    // 0xRRGGBBAA, as the report's pictures give it.
    uint32_t at(int x, int y) const {
        const uint8_t* p = &px->bytes->data[(size_t(y) * size_t(w) + size_t(x)) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
};

// The frame's pixel at a HUD pixel, the HUD being `hudW` pixels wide.
inline uint32_t hudPixel(const Report::Picture& p, int hudW, double x, double y) {
    double s = double(p.width) / hudW;
    return p.at(int((x + 0.5) * s), int((y + 0.5) * s));
}

}  // namespace play
