#include "hxd/res/BitmapFont.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "hxd/res/DefaultFont.h"
#include "hxd/res/LoadFailure.h"
#include "hxd/res/XmlAccess.h"
#include "rt/Reflect.h"
#include "rt/Error.h"
#include "rt/Log.h"

namespace hxd::res {

namespace {

constexpr int32_t kSignXmlDeclaration = 0x6D783F3C;  // "<?xm"
constexpr int32_t kSignFontElement = 0x6E6F663C;     // "<fon"

int attInt(pugi::xml_node el, const char* name) { return xml::parseInt(xml::att(el, name)); }

// "a b c d" into its numbers; missing pieces read as 0.
std::vector<int> numbers(const rt::String& text, size_t count) {
    std::vector<int> out;
    for (auto& piece : text.split(" ")) out.push_back(xml::parseInt(piece));
    out.resize(count, 0);
    return out;
}

// The code of the first character; a leading surrogate pair counts as its one code point.
int firstCode(const rt::String& s) {
    int a = s.charCodeAt(0), b = s.charCodeAt(1);
    if (a >= 0xD800 && a < 0xDC00 && b >= 0xDC00 && b < 0xE000) return 0x10000 + ((a - 0xD800) << 10) + (b - 0xDC00);
    return a < 0 ? 0 : a;
}

// Whether code is a character a text can hold: no control code below the space, no lone surrogate,
// within Unicode.
bool isCharacter(int code) { return code >= 32 && code <= 0x10FFFF && !(code >= 0xD800 && code < 0xE000); }

// What keeps a font that reads from drawing its texts, or empty: no glyph, a glyph outside its
// atlas (a 1 x 1 page), a size or line height out of 1 to 4096 pixels, a code that is no character.
std::string fault(const h2d::Font& f) {
    constexpr int kMost = 4096;  // the largest texture side
    if (f.size < 1 || f.size > kMost) return "size " + std::to_string(f.size) + " is outside 1 to 4096";
    if (f.lineHeight < 1 || f.lineHeight > kMost) return "line height " + std::to_string(f.lineHeight) + " is outside 1 to 4096";
    int drawn = 0;
    std::vector<int> codes;  // the lowest fault is named
    for (auto& [code, glyph] : f.glyphs) codes.push_back(code);
    std::sort(codes.begin(), codes.end());
    for (int code : codes) {
        if (!isCharacter(code)) return "glyph code " + std::to_string(code) + " is no character";
        const h2d::Tile& t = *f.glyphs.at(code)->t;
        int64_t x = int64_t(t.x) - f.tile->x, y = int64_t(t.y) - f.tile->y;
        if (x < 0 || y < 0 || t.width < 0 || t.height < 0 || x + t.width > f.tile->width || y + t.height > f.tile->height)
            return "glyph " + std::to_string(code) + " at " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(t.width) + " x " + std::to_string(t.height) + " lies outside its " +
                   std::to_string(f.tile->width) + " x " + std::to_string(f.tile->height) + " atlas";
        if (t.width > 0 && t.height > 0) drawn++;
    }
    if (drawn == 0) return "no glyph";
    return "";
}

}  // namespace

void BitmapFont::construct(rt::Ref<fs::FileEntry> entry) {
    Super::construct(std::move(entry));
    loader = Loader::currentInstance;
}

rt::Ref<h2d::Font> BitmapFont::toFont() {
    if (font) return font;
    // A damaged description names its file (a failure of the atlas names the atlas).
    font = namingFile(entry->get_path(), [this] { return build(); });
    // One that reads but could not draw its texts (they would be invisible, garbled or boxes) is
    // named once and its texts drawn in the engine's font, which stays readable.
    // The engine's font is itself a bitmap font: one that faults (a test's own atlas tiles) is
    // kept as it is rather than standing in for itself without end.
    static bool standingIn = false;
    if (std::string why = fault(*font); !why.empty() && !standingIn) {
        rt::log::warning(entry->get_path().utf8() + ": " + why + "; its texts are drawn in the engine's font");
        standingIn = true;
        try {
            font = DefaultFont::get();
        } catch (...) {
            standingIn = false;
            throw;
        }
        standingIn = false;
    }
    return font;
}

rt::Ref<h2d::Font> BitmapFont::build() {
    rt::String path = entry->get_path();
    rt::Ref<Any> atlas = loader->load(path.substr(0, path.length() - 3) + rt::String("png"));
    rt::Ref<h2d::Tile> tile = atlasTile ? atlasTile(atlas) : rt::fromValue<rt::Ref<h2d::Tile>>(atlas->toTile());
    if (!tile) rt::throwNullAccess();

    std::unordered_map<int, rt::Ref<h2d::FontChar>> glyphs;
    rt::String name;
    int size = 0, lineHeight = 0;
    int32_t sign = entry->getSign();
    pugi::xml_document doc;
    if (sign == kSignXmlDeclaration) {
        xml::parse(doc, *entry->getBytes());
        pugi::xml_node root = xml::root(doc);
        size = attInt(root, "size");
        lineHeight = attInt(root, "height");
        name = xml::att(root, "family");
        for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            auto r = numbers(xml::att(c, "rect"), 4);
            auto o = numbers(xml::att(c, "offset"), 2);
            auto glyph = rt::create<h2d::FontChar>(tile->sub(r[0], r[1], r[2], r[3], o[0], o[1]), attInt(c, "width") - 1);
            for (pugi::xml_node k = c.first_child(); k; k = k.next_sibling()) {
                if (k.type() != pugi::node_element) continue;
                glyph->addKerning(firstCode(xml::att(k, "id")), attInt(k, "advance"));
            }
            // The reader decodes character references, so "&#9633;" arrives as the character;
            // one left undecoded keeps its number.
            rt::String code = xml::att(c, "code");
            int key = code.startsWith("&#") ? xml::parseInt(code.substring(2, code.length() - 1)) : firstCode(code);
            glyphs[key] = glyph;
        }
    } else if (sign == kSignFontElement) {
        xml::parse(doc, *entry->getBytes());
        pugi::xml_node root = xml::root(doc);
        pugi::xml_node info = xml::node(root, "info");
        size = attInt(info, "size");
        lineHeight = attInt(xml::node(root, "common"), "lineHeight");
        name = xml::att(info, "face");
        for (pugi::xml_node c = xml::node(root, "chars").first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            int x = attInt(c, "x"), y = attInt(c, "y"), w = attInt(c, "width"), h = attInt(c, "height");
            int dx = attInt(c, "xoffset"), dy = attInt(c, "yoffset");
            auto glyph = rt::create<h2d::FontChar>(tile->sub(x, y, w, h, dx, dy), w - 1);
            rt::String id = xml::att(c, "id");
            // Pairs belong to the glyph whose id is written as the pair's second, text for text.
            for (pugi::xml_node k = xml::node(root, "kernings").first_child(); k; k = k.next_sibling()) {
                if (k.type() != pugi::node_element) continue;
                if (xml::att(k, "second") == id) glyph->addKerning(attInt(k, "first"), attInt(k, "amount"));
            }
            glyphs[xml::parseInt(id)] = glyph;
        }
    } else {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", uint32_t(sign));
        rt::throwError(rt::Value(rt::String("Unknown font signature ") + rt::String(hex)));
    }

    if (!glyphs.count(32)) glyphs[32] = rt::create<h2d::FontChar>(tile->sub(0, 0, 0, 0), size >> 1);
    auto f = rt::create<h2d::Font>(name, size);
    f->glyphs = std::move(glyphs);
    f->lineHeight = lineHeight;
    f->tile = tile;
    int padding = f->glyphs[32]->t->height >> 1;
    rt::Ref<h2d::FontChar> ref;
    for (int code : {'A', 'a', '0'}) {
        if ((ref = f->getChar(code))) break;
    }
    f->baseLine = ref ? ref->t->dy + ref->t->height - padding : lineHeight - 2 - padding;
    if (auto d = f->getChar(0xFFFD))
        f->defaultChar = d;
    else if (auto sq = f->getChar(0x25A1))
        f->defaultChar = sq;
    return f;
}

}  // namespace hxd::res

QV_REFLECT(hxd::res::BitmapFont, "hxd.res.BitmapFont") {
    b.constructor<rt::Ref<hxd::fs::FileEntry>>();
    b.field("loader", &hxd::res::BitmapFont::loader);
    b.field("font", &hxd::res::BitmapFont::font);
    b.method("toFont", &hxd::res::BitmapFont::toFont);
}
