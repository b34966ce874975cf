// A bitmap font: glyphs by character code, line metrics and the fallback glyph. The resource side
// fills it from a font description (hxd.res.BitmapFont); text drawing comes with the 2D scene graph.
#pragma once

#include <unordered_map>

#include "h2d/Tile.h"
#include "hxd/Charset.h"

namespace h2d {

// One kerning pair of a glyph, in a list of the glyph's pairs (newest first).
class Kerning : public rt::Object {
    QV_CLASS(Kerning, rt::Object)
public:
    int prevChar = 0;
    int offset = 0;
    rt::Ref<Kerning> next;

    void construct(int prevChar, int offset) {
        this->prevChar = prevChar;
        this->offset = offset;
    }
};

class FontChar : public rt::Object {
    QV_CLASS(FontChar, rt::Object)
public:
    rt::Ref<Tile> t;
    // The advance in pixels.
    int width = 0;
    rt::Ref<Kerning> kerning;

    void construct(rt::Ref<Tile> t, int width) {
        this->t = std::move(t);
        this->width = width;
    }
    // Puts a new pair at the front of the list.
    void addKerning(int prevChar, int offset);
    // The offset after prevChar, 0 without a pair.
    int getKerningOffset(int prevChar) const;
};

class Font : public rt::Object {
    QV_CLASS(Font, rt::Object)
public:
    rt::String name;
    int size = 0;
    int baseLine = 0;
    int lineHeight = 0;
    rt::Ref<Tile> tile;
    std::unordered_map<int, rt::Ref<FontChar>> glyphs;
    // Drawn for characters without a glyph: an empty tile and no advance unless a font sets one.
    rt::Ref<FontChar> defaultChar;
    // What a line break without a glyph of its own is laid out with: an empty tile and no advance,
    // also when the default glyph draws something (a font's square for a missing character).
    rt::Ref<FontChar> lineBreak;
    int initSize = 0;
    // Character classes and substitutes used by text layout (the shared default charset).
    hxd::Charset* charset = nullptr;

    void construct(const rt::String& name, int size);
    bool hasChar(int code) const { return glyphs.count(code) != 0; }
    // The glyph of code, or null.
    rt::Ref<FontChar> getChar(int code) const;
    // The glyph layout uses for code: its own, else its charset substitute's, else the default glyph
    // (the empty line-break glyph for a line break).
    FontChar* getGlyph(int code) const;
};

}  // namespace h2d
