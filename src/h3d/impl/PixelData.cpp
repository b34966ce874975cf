/*
 * Looks up format properties by constructor number and reads or writes single pixels in a
 * TexturePixels block. Pixel access maps top-down coordinates to a byte position, then uses the
 * channel order of the format to pack or unpack 0xAARRGGBB.
 */
#include "h3d/impl/PixelData.h"

#include "rt/Error.h"

namespace h3d::impl {

// Indexed by constructor number, so the order must match the constants in the header.
static const char* const kFormatNames[] = {
    "ARGB",     "BGRA",     "RGBA", "RGBA16F", "RGBA32F", "ALPHA8", "ALPHA16F", "ALPHA32F",
    "GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG", "GL_COMPRESSED_RGB8_ETC1", "GL_COMPRESSED_RGB8_ETC2",
    "GL_COMPRESSED_RGBA_ASTC_5x5", "GL_COMPRESSED_RGBA_ASTC_6x6"};

rt::String formatName(hxd::PixelFormat f) {
    int i = int(f);
    return i >= 0 && i < 13 ? rt::String(kFormatNames[i]) : rt::String("null");
}

int bytesPerPixel(hxd::PixelFormat f) {
    static const int bpp[] = {4, 4, 4, 8, 16, 1, 2, 4, 1, 1, 1, 1, 1};
    int i = int(f);
    // A number outside the table counts as 4 bytes per pixel.
    return i >= 0 && i < 13 ? bpp[i] : 4;
}

TexturePixels TexturePixels::alloc(int width, int height, hxd::PixelFormat format) {
    TexturePixels p;
    // Widening each factor first keeps the product from overflowing int.
    p.bytes = rt::Bytes::alloc(size_t(width) * size_t(height) * size_t(bytesPerPixel(format)));
    p.width = width;
    p.height = height;
    p.format = format;
    return p;
}

uint32_t TexturePixels::getPixel(int x, int y) const {
    int f = int(format);
    if (f > 2 || x < 0 || y < 0 || x >= width || y >= height) rt::throwError("Outside pixel buffer");
    // With flipY and height 4, y = 0 is stored row 3; at width 10, x = 2 then starts 128 bytes
    // after offset.
    int row = flipY ? height - 1 - y : y;
    int p = offset + (row * width + x) * 4;
    const int* c = kChannelOrder[f];
    return uint32_t(bytes->get(p + c[0])) << 24 | uint32_t(bytes->get(p + c[1])) << 16 |
           uint32_t(bytes->get(p + c[2])) << 8 | uint32_t(bytes->get(p + c[3]));
}

// Exact inverse of getPixel, with the same bounds and format check.
void TexturePixels::setPixel(int x, int y, uint32_t argb) {
    int f = int(format);
    if (f > 2 || x < 0 || y < 0 || x >= width || y >= height) rt::throwError("Outside pixel buffer");
    int row = flipY ? height - 1 - y : y;
    int p = offset + (row * width + x) * 4;
    const int* c = kChannelOrder[f];
    bytes->set(p + c[0], int(argb >> 24));
    bytes->set(p + c[1], int(argb >> 16 & 0xFF));
    bytes->set(p + c[2], int(argb >> 8 & 0xFF));
    bytes->set(p + c[3], int(argb & 0xFF));
}

}  // namespace h3d::impl
