#include "Picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <stdexcept>

namespace samplegen {

Picture::Picture(int w, int h) : width(w), height(h), pixels(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0) {}

void Picture::set(int x, int y, uint32_t argb) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * width + x] = argb;
}

uint32_t Picture::get(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[size_t(y) * width + x] : 0;
}

void Picture::fill(int x, int y, int w, int h, uint32_t argb) {
    int x0 = std::max(x, 0), x1 = std::min(x + w, width);
    if (x0 >= x1) return;
    for (int j = std::max(y, 0); j < std::min(y + h, height); j++)
        std::fill(pixels.begin() + long(size_t(j) * width + x0), pixels.begin() + long(size_t(j) * width + x1), argb);
}

void Picture::box(int x, int y, int w, int h, uint32_t argb) {
    fill(x, y, w, h, darker(argb));
    fill(x + 1, y + 1, w - 2, h - 2, argb);
}

void Picture::arrow(int x, int y, int w, int h, int direction, uint32_t argb) {
    int size = std::max(1, std::min(w, h) / 2 - 1);
    int cx = x + w / 2, cy = y + h / 2;
    if (direction != 1 && direction != 9 && direction != 4 && direction != 6) {
        fill(cx - 1, cy - 1, 2, 2, argb);
        return;
    }
    // A triangle: the tip at distance size/2 from the centre, the base size wide behind it.
    for (int d = 0; d < size; d++) {
        int half = d / 2, along = -size / 2 + d;
        for (int s = -half; s <= half; s++) {
            switch (direction) {
            case 1: set(cx + s, cy + along, argb); break;
            case 9: set(cx + s, cy - along, argb); break;
            case 4: set(cx + along, cy + s, argb); break;
            default: set(cx - along, cy + s, argb); break;
            }
        }
    }
}

void Picture::number(int x, int y, int value, uint32_t argb) {
    // Rows of each digit, three bits each, left bit first.
    static const uint16_t glyphs[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7},
                                           {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},
                                           {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
    std::string digits = std::to_string(value);
    for (char c : digits) {
        if (c >= '0' && c <= '9')
            for (int r = 0; r < 5; r++)
                for (int b = 0; b < 3; b++)
                    if (glyphs[c - '0'][r] & (4 >> b)) set(x + b, y + r, argb);
        x += 4;
    }
}

// libpng's writer into a byte vector.
namespace picture_detail {
namespace {
void appendBytes(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void noFlush(png_structp) {}
}  // namespace
}  // namespace picture_detail

// Rows unfiltered at a fast compression level: the pictures are flat boxes, and the large sheets
// would spend most of the generator's time trying filters.
std::vector<uint8_t> Picture::png() const {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(size_t(std::max(width, 0)) * 4);
    if (!info || setjmp(png_jmpbuf(png))) {  // libpng's errors come back here
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("can't encode a PNG");
    }
    png_set_write_fn(png, &out, picture_detail::appendBytes, picture_detail::noFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    // Pixels are 0xAARRGGBB words: B, G, R, A in memory on the little-endian machines built for.
    png_set_bgr(png);
    for (int y = 0; y < height; y++) {
        std::memcpy(row.data(), pixels.data() + size_t(y) * size_t(width), row.size());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

uint32_t colourOf(int index) {
    // Hue by the golden angle, two levels of lightness, so neighbours differ clearly.
    double h = std::fmod(index * 137.508, 360.0) / 60.0;
    double s = 0.75, v = index % 2 ? 0.7 : 0.95;
    double c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    auto byte = [&](double f) { return uint32_t(std::lround((f + m) * 255)); };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

uint32_t colourOf(const std::string& name) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return colourOf(int(hash % 997));
}

uint32_t darker(uint32_t argb) {
    uint32_t r = (argb >> 16 & 0xFF) / 2, g = (argb >> 8 & 0xFF) / 2, b = (argb & 0xFF) / 2;
    return (argb & 0xFF000000u) | r << 16 | g << 8 | b;
}

}  // namespace samplegen
