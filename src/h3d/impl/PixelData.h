// What textures exchange with CPU pixel buffers: a byte block with a size, a pixel format and a
// row order. The pixel-buffer class (hxd.Pixels) and its format enumeration live with the image
// code; the driver needs only the format's numbers (its constructor positions) and the bytes.
#pragma once

#include "rt/Bytes.h"

namespace hxd {
enum class PixelFormat;  // constructor positions: ARGB 0 ... GL_COMPRESSED_RGBA_ASTC_6x6 12
}

namespace h3d::impl {

namespace fmt {
inline constexpr hxd::PixelFormat ARGB = hxd::PixelFormat(0);
inline constexpr hxd::PixelFormat BGRA = hxd::PixelFormat(1);
inline constexpr hxd::PixelFormat RGBA = hxd::PixelFormat(2);
inline constexpr hxd::PixelFormat RGBA16F = hxd::PixelFormat(3);
inline constexpr hxd::PixelFormat RGBA32F = hxd::PixelFormat(4);
inline constexpr hxd::PixelFormat ALPHA8 = hxd::PixelFormat(5);
inline constexpr hxd::PixelFormat ALPHA16F = hxd::PixelFormat(6);
inline constexpr hxd::PixelFormat ALPHA32F = hxd::PixelFormat(7);
inline constexpr hxd::PixelFormat PVRTC_4BPP = hxd::PixelFormat(8);
inline constexpr hxd::PixelFormat ETC1 = hxd::PixelFormat(9);
inline constexpr hxd::PixelFormat ETC2 = hxd::PixelFormat(10);
inline constexpr hxd::PixelFormat ASTC_5x5 = hxd::PixelFormat(11);
inline constexpr hxd::PixelFormat ASTC_6x6 = hxd::PixelFormat(12);
}  // namespace fmt

// The format's constructor name, as error messages print it.
rt::String formatName(hxd::PixelFormat f);
int bytesPerPixel(hxd::PixelFormat f);

// Byte positions of alpha, red, green and blue in the 4-byte layouts ARGB, BGRA and RGBA.
inline constexpr int kChannelOrder[3][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {3, 0, 1, 2}};

// Pixels handed to a texture upload or returned by a capture. Rows are tightly packed; flipY
// means the bottom row is stored first.
struct TexturePixels {
    rt::Ref<rt::Bytes> bytes;
    int offset = 0;
    int width = 0, height = 0;
    hxd::PixelFormat format = fmt::RGBA;
    bool flipY = false;

    static TexturePixels alloc(int width, int height, hxd::PixelFormat format);
    // The pixel at (x, y) counted from the top row, as 0xAARRGGBB (4-byte formats only).
    uint32_t getPixel(int x, int y) const;
    void setPixel(int x, int y, uint32_t argb);
};

}  // namespace h3d::impl
