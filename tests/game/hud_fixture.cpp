/*
 * Builds the HUD's test resources in memory: flat-coloured pictures, a sheet painted from the
 * rectangle table, one block font and the sounds, all added to a pack writer. Pixels are painted
 * into an RGBA buffer, encoded through a scratch file and read back as PNG bytes. The colour
 * function is shared with the callers, so a rectangle's index in the parsed table tells which
 * colour to expect on the sheet.
 */
#include "hud_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

#include "game_fixture.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Pixels.h"
#include "hxd/fmt/pak/Writer.h"

namespace gametest {

namespace hud_fixture {
namespace {

// The encoder writes to a path, so the bytes take a detour through one fixed file in tmp. The
// folder must exist beforehand, and each call overwrites the last picture, so calls sharing a
// folder must not overlap. A file that can't be opened gives an empty vector.
std::vector<uint8_t> png(const hxd::Pixels& px, const std::string& tmp) {
    std::string file = tmp + "/hud_fixture.png";
    h3d::impl::FrameCapture::writePng(px, file);
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

rt::Ref<hxd::Pixels> blank(int w, int h, uint32_t rgb) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    for (int i = 0; i < w * h; i++) {
        auto* p = &px->bytes->data[size_t(i) * 4];
        p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb), p[3] = 255;
    }
    return px;
}

// Clips at the right and bottom edges only, so x and y must not be negative. On a 460 wide sheet,
// a rectangle at x 450 with width 20 paints columns 450 to 459.
void fill(hxd::Pixels& px, int x, int y, int w, int h, uint32_t rgb) {
    for (int j = y; j < y + h && j < px.height; j++)
        for (int i = x; i < x + w && i < px.width; i++) {
            auto* p = &px.bytes->data[(size_t(j) * px.width + i) * 4];
            p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb), p[3] = 255;
        }
}

// A font of opaque 5 x 7 blocks, every glyph advancing FIXED_ADVANCE pixels (its width).
std::string fontText() {
    std::ostringstream s;
    s << "<font>\n<info face=\"Fixed\" size=\"8\"/>\n<common lineHeight=\"" << FIXED_LINE << "\" base=\"7\"/>\n<chars>\n";
    // Cells are 8 pixels square, 16 to a row: 'A' (65) is cell 33, so x = 8 and y = 16.
    auto ch = [&](int id, int cell) {
        s << "<char id=\"" << id << "\" x=\"" << (cell % 16) * 8 << "\" y=\"" << (cell / 16) * 8
          << "\" width=\"" << FIXED_ADVANCE << "\" height=\"7\" xoffset=\"0\" yoffset=\"0\" xadvance=\"" << FIXED_ADVANCE << "\"/>\n";
    };
    for (int c = 32; c < 127; c++) ch(c, c - 32);
    // Characters 32 to 126 take cells 0 to 94; the replacement character takes the next one.
    ch(0xFFFD, 95);
    s << "</chars>\n<kernings/>\n</font>\n";
    return s.str();
}

}  // namespace
}  // namespace hud_fixture

// Without QV_SOURCE the path is relative to the working directory. A table that can't be opened
// gives an empty list, not an error.
std::vector<HudRect> hudRects() {
    const char* src = std::getenv("QV_SOURCE");
    std::ifstream in(std::string(src ? src : ".") + "/samples/content/sheets/hud.rects");
    std::vector<HudRect> out;
    std::string line, image;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        if (line.rfind("image ", 0) == 0) {
            size_t a = line.find('"'), b = line.find('"', a + 1);
            image = line.substr(a + 1, b - a - 1);
            continue;
        }
        HudRect r;
        r.image = image;
        if (!(ls >> r.x >> r.y >> r.w >> r.h)) continue;  // grids, paints, arrows
        // The name is the rest of the line, so it may contain spaces; it stays empty when nothing
        // follows the numbers.
        std::getline(ls >> std::ws, r.name);
        out.push_back(r);
    }
    return out;
}

std::vector<uint8_t> flatPng(int w, int h, uint32_t rgb) {
    // The process id keeps test processes running side by side out of each other's folder.
    std::string tmp = "/tmp/qv-flat-png-" + std::to_string(::getpid());
    std::filesystem::create_directories(tmp);
    auto bytes = hud_fixture::png(*hud_fixture::blank(w, h, rgb), tmp);
    std::filesystem::remove_all(tmp);
    return bytes;
}

// Each channel stays within 40 to 239. Index 0 gives 40, 130, 210, which is 0x2882D2.
uint32_t hudColour(size_t i) {
    // Spread over the cube, away from black and white.
    uint32_t r = 40 + uint32_t(i * 67) % 200, g = 40 + uint32_t(i * 131 + 90) % 200, b = 40 + uint32_t(i * 29 + 170) % 200;
    return r << 16 | g << 8 | b;
}

void addHudResources(hxd::fmt::pak::Writer& w, const std::string& tmp) {
    using namespace hud_fixture;
    // The HUD sheet: every rectangle in its colour, in table order (inner ones come later).
    auto sheet = blank(460, 640, 0xFFFFFF);
    auto rects = hudRects();
    // The index counts the rectangles of every image, not just this sheet's, so it matches the
    // position in hudRects().
    for (size_t i = 0; i < rects.size(); i++)
        if (rects[i].image == "ui/HUDsheet.png") fill(*sheet, rects[i].x, rects[i].y, rects[i].w, rects[i].h, hudColour(i));
    w.add("ui/HUDsheet.png", png(*sheet, tmp));
    const std::pair<const char*, std::pair<int, int>> pictures[] = {
        {"ui/icons.png", {272, 8}},      {"ui/loading.png", {32, 32}},      {"ui/dialog.png", {48, 48}},
        {"ui/placeNameTag.png", {96, 24}}, {"ui/teamIcon.png", {64, 16}},  {"extra/items.png", {128, 832}},
        {"ui/pquest/VQhud.png", {64, 366}}, {"ui/speak.png", {250, 54}},   {"ui/skip.png", {32, 16}},
        {"ui/nameTag.png", {48, 16}},    {"ui/nextCursor.png", {8, 8}},     {"ui/portrait/def.png", {40, 40}},
        {"ui/portrait/deza.png", {48, 44}}, {"ui/portraits.png", {128, 128}}, {"ui/tacticsUI.png", {128, 128}},
        {"ui/cursor.png", {64, 16}},     {"ui/lvlup.png", {256, 16}},       {"ui/dialogRound.png", {48, 48}},
        {"ui/queue.png", {16, 16}},      {"ui/uiName.png", {304, 92}},      {"ui/moveList.png", {128, 128}},
        {"present/fx/alert.png", {256, 256}}, {"present/fx/electric1.png", {48, 16}}};
    uint32_t k = 0;
    // Colours follow the order of the list, so inserting a picture shifts the colour of those
    // after it.
    for (auto& [path, size] : pictures) w.add(path, png(*blank(size.first, size.second, hudColour(200 + k++)), tmp));
    // 16 columns by 6 rows of 8 pixel cells: exactly the 96 glyphs of fontText().
    auto atlas = blank(128, 48, 0xFFFFFF);
    std::string fnt = fontText();
    for (const char* f : {"huitBit", "small", "mini", "timer", "bonus", "Verdana24", "Verdana32", "asia_ingame"}) {
        w.add(std::string("extra/font/") + f + ".fnt", std::string_view(fnt));
        w.add(std::string("extra/font/") + f + ".png", png(*atlas, tmp));
    }
    for (const char* s : {"sfxBank/low_life.wav", "sfxBank/voices/def.wav", "sfxBank/voices/sdeza.wav",
                          "sfxBank/voices/girl.wav", "sfxBank/voices/robot.wav", "sfxBank/voices/old.wav", "sfxBank/powers/cooldown.wav", "sfxBank/tactics/pick_fame.wav",
                          "sfxBank/powers/unlock.wav", "sfxBank/alert.ogg", "sfxBank/rtc/canonMap.wav", "music/theme/boss.ogg",
                          "sfxBank/levelup.ogg", "sfxBank/ui/announce.wav"})
        w.add(s, wavBytes());
}

}  // namespace gametest
