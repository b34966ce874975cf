#include "Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "Picture.h"
#include "Source.h"

namespace samplegen {

namespace fonts_detail {
namespace {

const char* const FACES = "/usr/share/fonts/truetype/dejavu";

// Code points of UTF-8 text; a malformed sequence counts as U+FFFD.
void addCharacters(const std::vector<uint8_t>& b, std::set<char32_t>& out) {
    size_t i = 0;
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) i = 3;  // byte order mark
    while (i < b.size()) {
        uint32_t c = b[i];
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0) {
            out.insert(0xFFFD);
            i++;
            continue;
        }
        if (more) c &= 0x3F >> more;
        bool ok = true;
        for (int k = 1; k <= more; k++) {
            if (i + k >= b.size() || (b[i + k] & 0xC0) != 0x80) ok = false;
            else c = c << 6 | (b[i + k] & 0x3F);
        }
        if (!ok) {
            out.insert(0xFFFD);
            i++;
            continue;
        }
        i += more + 1;
        if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) out.insert(char32_t(c));
    }
}

bool isText(const std::filesystem::path& p) {
    static const char* const exts[] = {".xml", ".csv", ".cdb", ".js", ".txt", ".json"};
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (auto x : exts)
        if (e == x) return true;
    return false;
}

std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | c >> 6), s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | c >> 12), s += char(0x80 | (c >> 6 & 0x3F)), s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | c >> 18), s += char(0x80 | (c >> 12 & 0x3F)), s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

std::string xmlChar(char32_t c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return utf8(c);
    }
}

struct Library {
    FT_Library lib = nullptr;
    Library() {
        if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType does not start");
    }
    ~Library() { FT_Done_FreeType(lib); }
};

struct Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

struct Glyph {
    char32_t code;
    int w, h, left, top, advance;
    std::vector<uint8_t> alpha;  // w x h
    int x = 0, y = 0;            // in the atlas
};

void bake(const Line& line, FT_Library lib, const std::string& name, const std::string& faceFile, int size, bool mono,
          bool autohint, int magnify, const std::set<char32_t>& chars, const std::filesystem::path& outDir) {
    Face f;
    std::string path = std::string(FACES) + "/" + faceFile;
    if (FT_New_Face(lib, path.c_str(), 0, &f.face)) line.fail("can't open the face " + path);
    if (FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(size))) line.fail("the face has no size " + std::to_string(size));
    int ascender = int(f.face->size->metrics.ascender >> 6);
    int lineHeight = int(f.face->size->metrics.height >> 6);
    std::vector<Glyph> glyphs;
    for (char32_t c : chars) {
        FT_UInt index = FT_Get_Char_Index(f.face, c);
        if (!index) {
            if (mayBeMissing(c)) continue;
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
            line.fail("the face " + faceFile + " has no glyph for " + hex + " (\"" + utf8(c) + "\"), which a packed text uses");
        }
        FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        // A face's own hints can break glyphs at the smallest pixel sizes (a mono face's digits at
        // 8 pixels: an 8 with a flat foot, a 6 and a 9 cut open); the auto-hinter keeps them whole.
        if (autohint) flags |= FT_LOAD_FORCE_AUTOHINT;
        if (FT_Load_Glyph(f.face, index, flags)) line.fail("can't render a glyph of " + faceFile);
        FT_GlyphSlot g = f.face->glyph;
        FT_Bitmap& bm = g->bitmap;
        Glyph out{c, int(bm.width), int(bm.rows), g->bitmap_left, g->bitmap_top, int((g->advance.x + 32) >> 6), {}};
        out.alpha.resize(size_t(out.w) * out.h);
        for (int y = 0; y < out.h; y++)
            for (int x = 0; x < out.w; x++) {
                const uint8_t* row = bm.buffer + y * bm.pitch;
                uint8_t a = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
                out.alpha[size_t(y) * out.w + x] = a;
            }
        // At the smallest pixel sizes the dot of an "i" or a "j" lands on the stem's top row and
        // the letter reads as an "l"; a row is opened under the dot, which moves a pixel up.
        if (mono && (c == 'i' || c == 'j') && out.h > 2 && ascender - out.top >= 1) {
            auto emptyRow = [&](int y) {
                for (int x = 0; x < out.w; x++)
                    if (out.alpha[size_t(y) * out.w + x]) return false;
                return true;
            };
            bool gap = false;
            for (int y = 1; y < out.h - 1; y++) gap |= emptyRow(y);
            if (!gap) {
                out.alpha.insert(out.alpha.begin() + out.w, size_t(out.w), uint8_t(0));
                out.h++, out.top++;
            }
        }
        // Magnified: each of the face's pixels a square of magnify x magnify (a pixel face drawn
        // large, as the game shows its sprites).
        if (magnify > 1 && out.w > 0) {
            std::vector<uint8_t> big(size_t(out.w) * out.h * magnify * magnify);
            for (int y = 0; y < out.h * magnify; y++)
                for (int x = 0; x < out.w * magnify; x++)
                    big[size_t(y) * out.w * magnify + x] = out.alpha[size_t(y / magnify) * out.w + x / magnify];
            out.alpha = std::move(big);
            out.w *= magnify, out.h *= magnify;
        }
        // A glyph without ink (the space) takes no room in the atlas.
        if (std::all_of(out.alpha.begin(), out.alpha.end(), [](uint8_t a) { return a == 0; })) out.w = out.h = 0, out.alpha.clear();
        glyphs.push_back(std::move(out));
    }
    // A line holds its descenders: where the face's line height ends above the lowest glyph
    // (a "g" of the small pixel faces), the line reaches a pixel below it, so that a box sized to
    // the text keeps every glyph inside.
    int bottom = 0;
    for (auto& g : glyphs)
        if (g.h > 0) bottom = std::max(bottom, ascender - g.top + g.h / magnify);
    if (bottom > lineHeight) lineHeight = bottom + 1;
    // Rows of glyphs, one pixel apart, in an atlas as wide as a power of two that keeps it about square.
    long area = 0;
    for (auto& g : glyphs) area += long(g.w + 1) * (g.h + 1);
    int width = 64;
    while (long(width) * width < area * 2) width *= 2;
    int x = 1, y = 1, rowH = 0;
    for (auto& g : glyphs) {
        if (x + g.w + 1 > width) x = 1, y += rowH + 1, rowH = 0;
        g.x = x, g.y = y;
        x += g.w + 1;
        rowH = std::max(rowH, g.h);
    }
    int height = 1;
    while (height < y + rowH + 1) height *= 2;
    Picture atlas(width, height);
    for (auto& g : glyphs)
        for (int j = 0; j < g.h; j++)
            for (int i = 0; i < g.w; i++) {
                uint8_t a = g.alpha[size_t(j) * g.w + i];
                if (a) atlas.set(g.x + i, g.y + j, uint32_t(a) << 24 | 0xFFFFFF);
            }
    std::string fnt = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Font size=\"" + std::to_string(size * magnify) + "\" family=\"" +
                      name + "\" height=\"" + std::to_string(lineHeight * magnify) + "\">\n";
    bool kerning = FT_HAS_KERNING(f.face);
    for (auto& g : glyphs) {
        fnt += "\t<c rect=\"" + std::to_string(g.x) + " " + std::to_string(g.y) + " " + std::to_string(g.w) + " " +
               std::to_string(g.h) + "\" offset=\"" + std::to_string(g.left * magnify) + " " +
               std::to_string((ascender - g.top) * magnify) + "\" width=\"" + std::to_string((g.advance + 1) * magnify) +
               "\" code=\"" + xmlChar(g.code) + "\"";
        std::string pairs;
        // Kerning with the letters before it, where the face gives one of at least a pixel.
        if (kerning && g.code < 0x80)
            for (char32_t prev = 'A'; prev <= 'z'; prev++) {
                FT_Vector k;
                if (!std::isalpha(int(prev))) continue;
                if (FT_Get_Kerning(f.face, FT_Get_Char_Index(f.face, prev), FT_Get_Char_Index(f.face, g.code), FT_KERNING_DEFAULT, &k))
                    continue;
                int amount = int(k.x >> 6) * magnify;
                if (amount) pairs += "\t\t<k id=\"" + xmlChar(prev) + "\" advance=\"" + std::to_string(amount) + "\"/>\n";
            }
        fnt += pairs.empty() ? "/>\n" : ">\n" + pairs + "\t</c>\n";
    }
    fnt += "</Font>\n";
    writeOutput(outDir, "extra/font/" + name + ".fnt", std::vector<uint8_t>(fnt.begin(), fnt.end()));
    writeOutput(outDir, "extra/font/" + name + ".png", atlas.png());
}

}  // namespace
}  // namespace fonts_detail

bool mayBeMissing(char32_t c) { return c >= 0x2E80; }

std::set<char32_t> packedCharacters(const std::vector<std::filesystem::path>& folders) {
    std::set<char32_t> out;
    for (char32_t c = 0x20; c < 0x7F; c++) out.insert(c);
    out.insert(0x25A1);  // the square that stands for a missing character
    for (auto& folder : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) continue;
        std::vector<std::filesystem::path> files;
        for (auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file() && fonts_detail::isText(e.path())) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (auto& f : files) fonts_detail::addCharacters(readBytes(f), out);
    }
    return out;
}

void makeFonts(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir) {
    auto chars = packedCharacters({outDir, samplesDir / "res"});
    fonts_detail::Library lib;
    for (auto& file : sourcesIn(samplesDir / "content/fonts", ".fonts")) {
        for (auto& line : readSource(file)) {
            auto w = line.words();
            bool autohint = false;
            int magnify = 1;
            bool ok = w.size() >= 4 && (w[3] == "mono" || w[3] == "smooth");
            for (size_t i = 4; ok && i < w.size(); i++) {
                if (w[i] == "autohint" && !autohint) autohint = true;
                else if (w[i].size() >= 2 && w[i][0] == 'x' && magnify == 1) magnify = line.toInt(w[i].substr(1));
                else ok = false;
            }
            if (!ok) line.fail("expected: NAME FACE SIZE mono|smooth [autohint] [xN]");
            int size = line.toInt(w[2]);
            if (size < 4 || size > 96) line.fail("font size out of range 4..96");
            if (magnify < 1 || magnify > 8) line.fail("magnification out of range x1..x8");
            fonts_detail::bake(line, lib.lib, w[0], w[1], size, w[3] == "mono", autohint, magnify, chars, outDir);
        }
    }
}

}  // namespace samplegen
