/*
 * Looks up glyphs and kerning for text layout. A lookup for layout goes from the font's own glyphs
 * to the charset's substitute and then to a fallback glyph, while getChar stops at the first step
 * and may return null. Construction sets up the fallbacks and the charset, so it must come before
 * any lookup.
 */
#include "h2d/Font.h"
#include "rt/Reflect.h"

namespace h2d {

// Duplicates are not checked: a second pair for the same character goes in front and hides the
// older one, since the search below stops at the first match.
void FontChar::addKerning(int prevChar, int offset) {
    auto k = rt::create<Kerning>(prevChar, offset);
    k->next = kerning;
    kerning = k;
}

int FontChar::getKerningOffset(int prevChar) const {
    for (Kerning* k = kerning.get(); k; k = k->next.get())
        if (k->prevChar == prevChar) return k->offset;
    return 0;
}

void Font::construct(const rt::String& name, int size) {
    this->name = name;
    this->size = size;
    initSize = size;
    defaultChar = rt::create<FontChar>(rt::create<Tile>(nullptr, 0, 0, 0, 0), 0);
    // Both names share one empty glyph at first. A font that assigns a new defaultChar leaves
    // lineBreak empty, but changing the shared glyph in place would change both.
    lineBreak = defaultChar;
    charset = &hxd::Charset::getDefault();
}

FontChar* Font::getGlyph(int code) const {
    auto it = glyphs.find(code);
    if (it != glyphs.end()) return it->second.get();
    if (charset) {
        // The charset searches the same glyph map, so a substitute is a glyph this font already
        // has.
        if (auto g = charset->resolveChar(code, glyphs)) return g.get();
    }
    // The breaks that wrapping inserts are no characters of the text: they draw nothing.
    return code == '\n' ? lineBreak.get() : defaultChar.get();
}

rt::Ref<FontChar> Font::getChar(int code) const {
    auto it = glyphs.find(code);
    return it == glyphs.end() ? nullptr : it->second;
}

}  // namespace h2d

QV_REFLECT(h2d::Kerning, "h2d.Kerning") {
    b.constructor<int, int>();
    b.field("prevChar", &h2d::Kerning::prevChar);
    b.field("offset", &h2d::Kerning::offset);
    b.field("next", &h2d::Kerning::next);
}

QV_REFLECT(h2d::FontChar, "h2d.FontChar") {
    b.constructor<rt::Ref<h2d::Tile>, int>();
    b.field("t", &h2d::FontChar::t);
    b.field("width", &h2d::FontChar::width);
    b.field("kerning", &h2d::FontChar::kerning);
    b.method("addKerning", &h2d::FontChar::addKerning);
}

QV_REFLECT(h2d::Font, "h2d.Font") {
    b.constructor<rt::String, int>();
    b.field("name", &h2d::Font::name);
    b.field("size", &h2d::Font::size);
    b.field("baseLine", &h2d::Font::baseLine);
    b.field("lineHeight", &h2d::Font::lineHeight);
    b.field("tile", &h2d::Font::tile);
    b.field("defaultChar", &h2d::Font::defaultChar);
    b.field("initSize", &h2d::Font::initSize);
    b.method("hasChar", &h2d::Font::hasChar);
}
