// An RGBA picture the generator draws into: filled rectangles, arrows and small digits, written
// as PNG with fixed settings (same pixels, same bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace samplegen {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top first; all transparent at first

    Picture(int w, int h);
    void set(int x, int y, uint32_t argb);
    uint32_t get(int x, int y) const;
    void fill(int x, int y, int w, int h, uint32_t argb);
    // A filled rectangle with a border one pixel wide in a darker shade.
    void box(int x, int y, int w, int h, uint32_t argb);
    // A white arrow centred in the rectangle pointing by direction (1 up, 9 down, 4 left, 6 right);
    // any other direction draws a dot.
    void arrow(int x, int y, int w, int h, int direction, uint32_t argb);
    // Decimal digits 3 x 5 pixels each, one pixel apart, from (x, y).
    void number(int x, int y, int value, uint32_t argb);
    std::vector<uint8_t> png() const;
};

// A distinct, fully opaque colour for each index (hues spread by the golden angle) or name.
uint32_t colourOf(int index);
uint32_t colourOf(const std::string& name);
uint32_t darker(uint32_t argb);

}  // namespace samplegen
