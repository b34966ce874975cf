// What the HUD reads, for the headless game fixture: its pictures (flat colours, the HUD sheet
// painted from the sample content's rectangle table), a fixed-advance font under every font path
// the HUD names, and its sounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hxd::fmt::pak {
class Writer;
}

namespace gametest {

// Every character from 32 to 126 (and U+FFFD) advances this many pixels; lines are 9 high.
constexpr int FIXED_ADVANCE = 5;
constexpr int FIXED_LINE = 9;

// One rectangle of the sample content's HUD table ("samples/content/sheets/hud.rects").
struct HudRect {
    std::string image;
    int x = 0, y = 0, w = 0, h = 0;
    std::string name;
};
// The rectangles of the table, each image's in order (the source tree through QV_SOURCE).
std::vector<HudRect> hudRects();
// A distinct opaque colour per rectangle index, 0xRRGGBB.
uint32_t hudColour(size_t index);

// A picture of one opaque colour (0xRRGGBB) as PNG bytes.
std::vector<uint8_t> flatPng(int w, int h, uint32_t rgb);

// Adds the HUD's files to a fixture pack; `tmp` is a scratch folder for the PNG encoder.
void addHudResources(hxd::fmt::pak::Writer& w, const std::string& tmp);

}  // namespace gametest
