/*
 * Lays out a text with simple markup in two walks over the parsed tree. The first, buildSizes,
 * notes how much width follows before the next possible line break; the second, addNode, moves a
 * cursor through the lines and places glyphs and images. Both visit nodes in the same order, and
 * sizePos keeps the second walk in step with the list from the first. Runs in the base font share
 * one glyph group, while images and runs in another face become child sprites. Without
 * rebuildGlyphs the same walks only measure.
 */
#include "h2d/HtmlText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <string>

#include "h2d/Bitmap.h"
#include "h2d/TileGroup.h"
#include "h3d/Matrix.h"
#include "h3d/shader/ColorMatrix.h"
#include "hxd/Charset.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace h2d {

namespace {
namespace htmltext_detail {

// Names compared ignoring case, ASCII only.
bool sameName(const char* a, const char* b) {
    // Setting bit 0x20 makes ASCII letters lower case. The loop stops at the shorter name, and the
    // names match only if both end there.
    for (; *a && *b; a++, b++)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    return *a == *b;
}

bool isAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "#rrggbb" or "#rgb" (the first character is dropped whatever it is); black when not hexadecimal.
int parseColor(const std::string& v) {
    std::string s = v.empty() ? v : v.substr(1);
    // Doubles the digits of the short form: "#f80" becomes ff8800. Up to eight digits are
    // accepted, but the caller reads only the low 24 bits.
    if (s.size() == 3) s = std::string{s[0], s[0], s[1], s[1], s[2], s[2]};
    if (s.empty() || s.size() > 8) return 0;
    unsigned c = 0;
    for (char ch : s) {
        int d = rt::hexDigit(ch);
        if (d < 0) return 0;
        c = c * 16 + unsigned(d);
    }
    return int(c);
}

rt::String attrText(const pugi::xml_attribute& a) { return rt::String(std::string_view(a.value())); }

pugi::xml_attribute findAttr(const pugi::xml_node& e, const char* name) {
    for (auto a : e.attributes())
        if (sameName(a.name(), name)) return a;
    // An empty attribute tests as false, which the callers use to tell a missing one.
    return {};
}

}  // namespace htmltext_detail
}  // namespace

// The glyph group and colour runs are placed with.
struct HtmlText::Pen {
    TileGroup* group = nullptr;
    double r = 1, g = 1, b = 1, a = 1;
};

void HtmlText::construct(rt::Ref<Font> f, const rt::Ref<Sprite>& parent) {
    // Loaders that are already set are kept; the default finds no image, which leads to the
    // placeholder.
    if (!loadImage) loadImage = [](rt::String) { return rt::Ref<Tile>(); };
    if (!loadFont) {
        HtmlText* self = this;  // the text's own font, whatever the face
        // Reads the font at the time of the call, so a later change of font is followed. The raw
        // pointer keeps the text from holding a reference to itself.
        loadFont = [self](rt::String) { return self->font; };
    }
    elements.clear();
    Super::construct(std::move(f), parent);
}

HtmlText::HtmlText() = default;
HtmlText::~HtmlText() = default;

void HtmlText::set_text(const rt::String& s) {
    Super::set_text(s);
    if (text.empty() && allocated) clearElements();  // an emptied text keeps no images either
}

void HtmlText::set_textColor(int c) {
    if (c == textColor) return;
    textColor = c;
    // The colour is written into the glyphs as they are placed, so a new one needs a new layout.
    rebuild();
}

// Blanks are joined before entities are replaced, so a no-break space written as an entity is
// never merged with its neighbours. For example, "a", two blanks, a line feed and "&LT;" become "a
// <". No line feed from the source survives, which lets addNode treat the ones it meets as wraps.
std::u16string HtmlText::htmlToText(std::u16string_view s) {
    using htmltext_detail::isAsciiLetter;
    std::u16string spaced;
    spaced.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char16_t c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) i++;
            spaced += u' ';
        } else {
            spaced += c;
            i++;
        }
    }
    std::u16string out;
    out.reserve(spaced.size());
    for (size_t i = 0; i < spaced.size();) {
        if (spaced[i] == '&') {
            size_t k = i + 1;
            while (k < spaced.size() && isAsciiLetter(spaced[k])) k++;
            // Needs at least one letter and the semicolon. Otherwise the ampersand is copied as
            // plain text, as in "&#65;" or "a & b".
            if (k > i + 1 && k < spaced.size() && spaced[k] == ';') {
                std::string name;
                for (size_t j = i + 1; j < k; j++) name += char(spaced[j] | 0x20);
                const char16_t* rep = name == "lt" ? u"<" : name == "gt" ? u">" : name == "nbsp" ? u"\u00A0"
                                    : name == "amp" ? u"&" : nullptr;
                if (rep) {
                    out += rep;
                    // Continues after the entity without reading the result again, so "&amp;lt;"
                    // gives "&lt;" and not "<".
                    i = k + 1;
                    continue;
                }
                out.append(spaced, i, k + 1 - i);  // an unknown entity stays as written
                i = k + 1;
                continue;
            }
        }
        out += spaced[i++];
    }
    return out;
}

// The width that must stay on the same line as the current node's end. A negative entry holds a
// width up to a break as -width - 1, so that a width of 0 can be told apart from no break: the
// entries 12 and -31 give 12 + 30 = 42.
int HtmlText::remainingSize(const std::vector<int>& sizes) const {
    int total = 0;
    for (size_t i = size_t(std::max(0, sizePos)); i < sizes.size(); i++) {
        int e = sizes[i];
        if (e < 0) return total - e - 1;
        total += e;
    }
    return total;
}

// Must add exactly one entry per visited node, containers and comments included, because addNode
// advances sizePos once per node. An entry too many or too few would shift the lookahead for the
// rest of the text.
void HtmlText::buildSizes(const pugi::xml_node& e, Font* f, std::vector<int>& sizes) {
    using htmltext_detail::findAttr;
    using htmltext_detail::sameName;
    if (e.type() == pugi::node_element) {
        const char* n = e.name();
        if (sameName(n, "br")) {
            sizes.push_back(-1);
            return;
        }
        if (sameName(n, "img")) {
            auto a = findAttr(e, "src");
            rt::Ref<Tile> t = loadImage ? loadImage(a ? htmltext_detail::attrText(a) : rt::String()) : nullptr;
            // 8 is the width of the placeholder that addNode shows for a missing image. The loader
            // is asked again there, so it must give the same size both times for the wrapping to
            // fit.
            sizes.push_back((t ? t->width : 8) + letterSpacing);
            return;
        }
        sizes.push_back(0);
        Font* childFont = f;
        rt::Ref<Font> faceFont;
        if (sameName(n, "font"))
            if (auto a = findAttr(e, "face"); a && loadFont) {
                faceFont = loadFont(htmltext_detail::attrText(a));
                if (faceFont) childFont = faceFont.get();
            }
        for (auto c : e.children()) buildSizes(c, childFont, sizes);
        return;
    }
    if (e.type() != pugi::node_pcdata && e.type() != pugi::node_cdata) {
        sizes.push_back(0);  // comments and the like: nothing to show
        return;
    }
    std::u16string t = htmlToText(rt::utf8ToUtf16(e.value()));
    int sum = 0;
    for (char16_t cu : t) {
        int cc = cu;
        FontChar* g = f ? f->getGlyph(cc) : nullptr;
        if (cc == '\n' || hxd::Charset::isBreakChar(cc)) {
            if (hxd::Charset::isCJK(cc) && g) sum += g->width;
            // Only the width before the first break matters to what comes earlier, so the rest of
            // the node is not measured. With glyphs 6 wide and a spacing of 1, two letters before
            // the break give 14, stored as -15.
            sizes.push_back(-sum - 1);
            return;
        }
        if (g) sum += g->width + letterSpacing;
    }
    sizes.push_back(sum);
}

void HtmlText::nextLine(const Font& f) {
    // The width of the finished line has to be recorded before the cursor returns to 0.
    xMax = std::max(xMax, xPos);
    xPos = 0;
    yPos += f.lineHeight + lineSpacing;
}

void HtmlText::addNode(const pugi::xml_node& e, Font* f, bool rebuildGlyphs, std::vector<int>& sizes, Pen& pen) {
    using htmltext_detail::findAttr;
    using htmltext_detail::sameName;
    // Counted before anything else, so that sizePos already points past this node when
    // remainingSize looks ahead.
    sizePos++;
    if (!f) return;
    if (e.type() == pugi::node_element) {
        const char* n = e.name();
        if (sameName(n, "br")) {
            nextLine(*f);
            return;
        }
        if (sameName(n, "img")) {
            auto a = findAttr(e, "src");
            rt::Ref<Tile> t = loadImage ? loadImage(a ? htmltext_detail::attrText(a) : rt::String()) : nullptr;
            if (!t) t = Tile::fromColor(0xFF00FF, 8, 8);
            // Wraps the image together with the unbroken text that follows it. With a limit of
            // 100, the cursor at 80, an image of 16, a spacing of 1 and 10 to follow, 107 is too
            // much. At the start of a line it never wraps, since a new line would give no more
            // room. A negative limit means no wrapping.
            if (realMaxWidth >= 0 && xPos >= 1 && xPos + t->width + letterSpacing + remainingSize(sizes) > realMaxWidth)
                nextLine(*f);
            // The image stands on the baseline. With a baseline of 12 and a height of 20, the top
            // on the first line is -8, which calcYMin records as space needed above the text.
            const int top = yPos + f->baseLine - t->height;
            if (top + t->dy < calcYMin) calcYMin = top + t->dy;
            if (rebuildGlyphs) {
                auto b = rt::create<Bitmap>(t, rt::Ref<Sprite>(this));
                b->setPos(xPos, top);
                elements.push_back(b);
            }
            xPos += t->width + letterSpacing;
            return;
        }
        const Pen saved = pen;
        Font* childFont = f;
        rt::Ref<Font> faceFont;  // kept alive while the children are placed
        if (sameName(n, "font")) {
            // Attributes take effect in the order written: a colour sets the alpha back to 1,
            // while an opacity multiplies it, so nested opacities of 0.5 give 0.25.
            for (auto a : e.attributes()) {
                if (sameName(a.name(), "color")) {
                    int c = htmltext_detail::parseColor(a.value());
                    pen.r = ((c >> 16) & 0xFF) / 255.0, pen.g = ((c >> 8) & 0xFF) / 255.0, pen.b = (c & 0xFF) / 255.0;
                    pen.a = 1;
                } else if (sameName(a.name(), "opacity")) {
                    pen.a *= a.as_double();
                } else if (sameName(a.name(), "face") && loadFont) {
                    faceFont = loadFont(htmltext_detail::attrText(a));
                    if (!faceFont) continue;
                    childFont = faceFont.get();
                    if (rebuildGlyphs) {
                        // A group draws from one font tile, so another face needs a group of its
                        // own. The pen is pointed at it until the element ends.
                        auto g = rt::create<TileGroup>(faceFont->tile, rt::Ref<Sprite>(this));
                        g->curColor->set(pen.r, pen.g, pen.b, pen.a);
                        elements.push_back(g);
                        pen.group = g.get();
                    }
                }
            }
        }
        for (auto c : e.children()) addNode(c, childFont, rebuildGlyphs, sizes, pen);
        // Brings back the colour and the group, so text after the element goes on in the
        // surrounding style.
        pen = saved;
        return;
    }
    if (e.type() != pugi::node_pcdata && e.type() != pugi::node_cdata) return;
    std::u16string t = htmlToText(rt::utf8ToUtf16(e.value()));
    // The wrapping depends on where the cursor stands and on what follows the node without a
    // break; chosen breaks come back as line feeds.
    std::u16string split = splitText(t, xPos, remainingSize(sizes));
    // Lines up the baselines of different fonts: a face with baseline 12 inside a font with
    // baseline 20 is moved down by 8.
    const int dy = (font ? font->baseLine : f->baseLine) - f->baseLine;
    int prevChar = -1;
    for (char16_t cu : split) {
        int cc = cu;
        if (cc == '\n') {
            nextLine(*f);
            // -1 is no character code, so the first glyph of a line is not kerned against the last
            // one of the line before.
            prevChar = -1;
            continue;
        }
        FontChar* g = f->getGlyph(cc);
        xPos += g->getKerningOffset(prevChar);
        if (rebuildGlyphs && pen.group && g->t) pen.group->addColor(xPos, yPos + dy, pen.r, pen.g, pen.b, pen.a, *g->t);
        // Only glyphs on the first line can raise the top of the text.
        if (yPos == 0 && g->t && g->t->dy + dy < calcYMin) calcYMin = g->t->dy + dy;
        xPos += g->width + letterSpacing;
        prevChar = cc;
    }
}

void HtmlText::clearElements() {
    // The elements were created as children of this text, so emptying the list alone would not
    // detach them.
    for (auto& e : elements) e->remove();
    elements.clear();
}

// The old glyphs are cleared before parsing, so markup that fails to parse leaves the text empty
// and raises the error. With rebuildGlyphs off, what is shown stays and only the sizes are
// computed again.
void HtmlText::initGlyphs(std::u16string_view t, bool rebuildGlyphs, bool, std::vector<int>*) {
    if (!font) return;
    if (rebuildGlyphs) {
        if (glyphs) glyphs->clear();
        clearElements();
    }
    if (glyphs) glyphs->setDefaultColor(textColor, 1);
    xPos = yPos = xMax = sizePos = 0;
    calcYMin = 0;
    std::string src = rt::utf16ToUtf8(t);
    pugi::xml_document doc;
    // Entities stay as written for htmlToText; blanks between elements are text.
    const unsigned flags = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_ws_pcdata | pugi::parse_fragment;
    auto res = doc.load_buffer(src.data(), src.size(), flags, pugi::encoding_utf8);
    if (!res) {
        // The sizes must not pass for valid after a failure, because the cursor has already been
        // reset.
        calcDone = false;
        rt::throwError(rt::String("Could not parse " + src + " (" + res.description() + ")"));
    }
    std::vector<int> sizes;
    // The whole list must be finished before the placing starts, since a node may look ahead into
    // its later siblings. As a fragment, the source may have several top nodes, including bare
    // text.
    for (auto c : doc.children()) buildSizes(c, font.get(), sizes);
    Pen pen;
    pen.group = glyphs.get();
    pen.r = ((textColor >> 16) & 0xFF) / 255.0, pen.g = ((textColor >> 8) & 0xFF) / 255.0;
    pen.b = (textColor & 0xFF) / 255.0, pen.a = 1;
    for (auto c : doc.children()) addNode(c, font.get(), rebuildGlyphs, sizes, pen);
    calcWidth = std::max(xMax, xPos);
    // A break at the very end does not count as another line. With line height 20, baseline 15 and
    // line spacing 2, one line and a break end at yPos 22 and give the heights 20 and 15, the same
    // as without the break.
    if (xPos == 0 && yPos >= 1) {
        calcHeight = yPos - lineSpacing;
        calcSizeHeight = yPos + font->baseLine - font->lineHeight - lineSpacing;
    } else {
        calcHeight = yPos + font->lineHeight;
        calcSizeHeight = yPos + font->baseLine;
    }
    calcDone = true;
}

void HtmlText::draw(RenderContext& ctx) {
    if (!glyphs) return;
    if (dropShadow) {
        const double ox = absX, oy = absY;
        // The shadow's offset goes through the node's matrix, so it turns and scales with the
        // text. The position is put back afterwards for the normal pass.
        absX += dropShadow->dx * matA + dropShadow->dy * matC;
        absY += dropShadow->dx * matB + dropShadow->dy * matD;
        if (!dropMatrix) dropMatrix = rt::create<h3d::shader::ColorMatrix>(nullptr);
        addShader(dropMatrix);
        h3d::Matrix& m = *dropMatrix->matrix;
        // With the other entries zero, the glyphs' own colours drop out, and runs of different
        // colours cast a shadow of one colour.
        m.zero();
        const int c = dropShadow->color;
        m._41 = ((c >> 16) & 0xFF) / 255.0;
        m._42 = ((c >> 8) & 0xFF) / 255.0;
        m._43 = (c & 0xFF) / 255.0;
        m._44 = dropShadow->alpha;
        glyphs->drawWith(ctx, *this);
        // Has to go before the second pass, or the text itself would get the shadow's colour.
        removeShader(dropMatrix.get());
        absX = ox, absY = oy;
    } else {
        dropMatrix = nullptr;
    }
    // Draws the shared glyph group only; images and runs in another face are sprites of their own.
    glyphs->drawWith(ctx, *this);
}

void HtmlText::getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) {
    if (!forSize) {
        Super::getBoundsRec(relativeTo, out, forSize);
        return;
    }
    // For a size query the images are hidden while the base method measures. Their widths are
    // already in the layout, because addNode moves the cursor past them.
    for (auto& e : elements)
        if (dynamic_cast<Bitmap*>(e.get())) e->visible = false;
    Super::getBoundsRec(relativeTo, out, forSize);
    for (auto& e : elements)
        if (dynamic_cast<Bitmap*>(e.get())) e->visible = true;
}

}  // namespace h2d

QV_REFLECT(h2d::HtmlText, "h2d.HtmlText") {
    using T = h2d::HtmlText;
    b.constructor<rt::Ref<h2d::Font>, rt::Ref<h2d::Sprite>>();
    b.field("loadImage", &T::loadImage);
    b.field("loadFont", &T::loadFont);
}
