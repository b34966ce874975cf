#include "Picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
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
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) set(i, j, argb);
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

std::vector<uint8_t> Picture::png() const {
    std::vector<uint8_t> rgba(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); i++) {
        uint32_t p = pixels[i];
        rgba[i * 4] = uint8_t(p >> 16), rgba[i * 4 + 1] = uint8_t(p >> 8), rgba[i * 4 + 2] = uint8_t(p);
        rgba[i * 4 + 3] = uint8_t(p >> 24);
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(width);
    img.height = png_uint_32(height);
    img.format = PNG_FORMAT_RGBA;
    // Encoded once into a buffer that drawn sheets fit; a larger result is encoded again at its size.
    std::vector<uint8_t> out(rgba.size() / 4 + 4096);
    png_alloc_size_t size = out.size();
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        if (size <= out.size()) throw std::runtime_error(std::string("can't encode a PNG: ") + img.message);
        out.resize(size);
        img.warning_or_error = 0;
        if (!png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr))
            throw std::runtime_error(std::string("can't encode a PNG: ") + img.message);
    }
    out.resize(size);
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
