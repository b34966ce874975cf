/*
 * Turns a string into positioned glyph quads and into the measurements that bounds and size
 * getters need. Setters that affect the layout return early on an equal value and otherwise reach
 * rebuild, which drops the cached measurements and lays out glyphs only while the object is
 * allocated. initGlyphs does both jobs, taking its line breaks from splitText, and first calls
 * itself as a pure measurement when the lines are not left aligned. Getters and bounds fill the
 * cache on demand, and draw renders the hidden glyph group with this object's transform and
 * colour.
 */
#include "h2d/Text.h"

#include <algorithm>

#include "h2d/RenderContext.h"
#include "h2d/col/Bounds.h"
#include "hxd/Charset.h"
#include "rt/Reflect.h"

QV_ENUM_IMPL(h2d::Align, "h2d.Align", Left, Right, Center, MultilineRight, MultilineCenter);

namespace h2d {

void Text::construct(rt::Ref<Font> f, const rt::Ref<Sprite>& parent) {
    // Set ahead of the setters below so that no layout sees the member default of 0, which would
    // wrap at width zero instead of not at all.
    constraintWidth = -1;
    realMaxWidth = -1;
    Super::construct(parent);
    set_font(std::move(f));
    textAlign = Align::Left;
    letterSpacing = 1;
    lineSpacing = 0;
    set_text(rt::String(""));
    set_textColor(0xFFFFFF);
}

void Text::set_font(rt::Ref<Font> f) {
    // A null font equals the still empty member on the first call; the glyphs test is what lets
    // the group be created even then.
    if (f == font && glyphs) return;
    font = std::move(f);
    if (glyphs) glyphs->remove();
    glyphs = rt::create<TileGroup>(font ? font->tile : nullptr, rt::Ref<Sprite>(this));
    // Hidden so that it is not drawn a second time as an ordinary child; draw renders it
    // explicitly.
    glyphs->visible = false;
    rebuild();
}

void Text::set_text(const rt::String& s0) {
    rt::String s = s0.isNull() ? rt::String("null") : s0;
    if (!text.isNull() && s == text) return;
    text = s;
    rebuild();
}

void Text::set_textAlign(Align a) {
    if (a == textAlign) return;
    textAlign = a;
    rebuild();
}

void Text::set_letterSpacing(int v) {
    if (v == letterSpacing) return;
    letterSpacing = v;
    rebuild();
}

void Text::set_lineSpacing(int v) {
    if (v == lineSpacing) return;
    lineSpacing = v;
    rebuild();
}

void Text::set_textColor(int c) {
    if (c == textColor) return;
    textColor = c;
    // 0xFF8000 gives 1, about 0.502 and 0. The alpha in color->w is left as it was.
    color->x = ((c >> 16) & 0xFF) / 255.0;
    color->y = ((c >> 8) & 0xFF) / 255.0;
    color->z = (c & 0xFF) / 255.0;
}

void Text::set_maxWidth(std::optional<double> w) {
    if (w == maxWidth) return;
    maxWidth = w;
    updateConstraint();
}

void Text::setConstraintWidth(double w) {
    constraintWidth = w;
    updateConstraint();
}

void Text::updateConstraint() {
    double old = realMaxWidth;
    // A negative constraintWidth means no constraint: maxWidth 200 with constraint 150 gives 150,
    // with constraint -1 it gives 200.
    if (!maxWidth)
        realMaxWidth = constraintWidth;
    else if (constraintWidth < 0)
        realMaxWidth = *maxWidth;
    else
        realMaxWidth = std::min(*maxWidth, constraintWidth);
    if (realMaxWidth != old) rebuild();
}

void Text::rebuild() {
    // Cleared before the container is told, so that a size it asks for in contentChanged is not
    // the old one.
    calcDone = false;
    if (allocated && font) {
        if (!text.empty())
            initGlyphs(text.view());
        else if (glyphs)
            glyphs->clear();  // an emptied text shows nothing, not its former glyphs
    }
    if (parentContainer) parentContainer->contentChanged(this);
}

void Text::onAdd() {
    Super::onAdd();
    // Text set before this point was stored without building glyphs, so the layout has to run
    // again here.
    rebuild();
}

// Greedy wrapping: at each break character it looks ahead to the next one and breaks here if the
// word between does not fit. A word with no break character is never cut, even when wider than the
// limit. With glyphs 9 wide, spacing 1, no kerning and a limit of 50, "abc def" reaches the space
// at x 30, grows to 40, 50, then 60 at "e", and becomes "abc" and "def" on two lines.
std::u16string Text::splitText(std::u16string_view t, int leftMargin, int afterData) const {
    if (realMaxWidth < 0 || !font) return std::u16string(t);
    const Font& f = *font;
    std::vector<std::u16string_view> lines;
    bool emptyFirst = false;  // an empty line was finished before any other
    size_t restPos = 0;
    double x = leftMargin;
    int prevChar = -1;
    const size_t len = t.size();
    for (size_t i = 0; i < len; i++) {
        int cc = t[i];
        FontChar* e = f.getGlyph(cc);
        bool newline = cc == '\n';
        int esize = e->width + e->getKerningOffset(prevChar);
        bool broke = false;
        if (hxd::Charset::isBreakChar(cc)) {
            // The first word began after leftMargin and already overran, so an empty line is put
            // before it and x is moved back by the margin.
            if (lines.empty() && !emptyFirst && leftMargin > 0 && x > realMaxWidth) {
                lines.emplace_back();
                emptyFirst = true;
                x -= leftMargin;
            }
            double size = x + esize + letterSpacing;
            size_t k = i + 1;
            bool breakFound = false;
            int kprev = prevChar;
            while (size <= realMaxWidth && k < len) {
                int c = t[k++];
                if (hxd::Charset::isSpace(c) || c == '\n') {
                    breakFound = true;
                    break;
                }
                FontChar* g = f.getGlyph(c);
                size += g->width + letterSpacing + g->getKerningOffset(kprev);
                kprev = c;
                if (hxd::Charset::isBreakChar(c)) {
                    breakFound = true;
                    break;
                }
            }
            // Without breakFound the look-ahead ran to the end of the text, and what follows it,
            // afterData wide, must fit on the line too.
            if (size > realMaxWidth || (!breakFound && size + afterData > realMaxWidth)) {
                broke = true;
                if (hxd::Charset::isSpace(cc))
                    lines.push_back(t.substr(restPos, i - restPos));  // the space is dropped
                else
                    lines.push_back(t.substr(restPos, i + 1 - restPos));
                restPos = i + 1;
                // Makes the code below restart x and kerning, as after a real newline. Real
                // newlines are not cut out here; they stay inside the pieces.
                newline = true;
            }
        }
        if (!broke) x += esize + letterSpacing;
        if (newline) {
            x = 0;
            prevChar = -1;
        } else {
            prevChar = cc;
        }
    }
    if (restPos < len) {
        // The spacing after the last glyph does not count against the limit.
        if (lines.empty() && leftMargin > 0 && x + afterData - letterSpacing > realMaxWidth) lines.emplace_back();
        lines.push_back(t.substr(restPos));
    }
    std::u16string out;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i) out += u'\n';
        out += lines[i];
    }
    return out;
}

void Text::initGlyphs(std::u16string_view t, bool rebuildGlyphs, bool handleAlign, std::vector<int>* lines) {
    if (!font) return;
    const Font& f = *font;
    if (rebuildGlyphs && glyphs) glyphs->clear();
    Align align = handleAlign ? textAlign : Align::Left;
    int x = 0, xMin = 0, xMax = 0, y = 0, yMin = 0, prevChar = -1;
    std::vector<int> starts;
    size_t nextStart = 0;
    if (align != Align::Left) {
        // Measuring pass: starts receives the end x of each line and calcWidth the widest extent,
        // both needed before any glyph can be placed.
        initGlyphs(t, false, false, &starts);
        int ref = (align == Align::MultilineCenter || align == Align::MultilineRight)
                      ? calcWidth
                      : (realMaxWidth < 0 ? 0 : int(realMaxWidth));
        int shift = (align == Align::Center || align == Align::MultilineCenter) ? 1 : 0;
        // Turns line ends into line starts. With ref 100 and a line of 60, right alignment starts
        // at 40 and centring at 20; without a maximum width ref is 0 for Right and Center, so
        // starts are negative and the text lies left of, or around, the origin.
        for (int& e : starts) e = (ref - e) >> shift;
        x = starts.empty() ? 0 : starts[nextStart++];
        xMin = x;
    }
    const int dl = f.lineHeight + lineSpacing;
    const bool record = !rebuildGlyphs && !handleAlign && lines;
    std::u16string split = splitText(t);
    for (char16_t cu : split) {
        int cc = cu;
        FontChar* e = f.getGlyph(cc);
        int k = e->getKerningOffset(prevChar);
        if (rebuildGlyphs && glyphs && e->t) glyphs->add(x + k, y, *e->t);
        // Just the first row can rise above the top, so only its glyph offsets lower yMin.
        if (y == 0 && e->t && e->t->dy < yMin) yMin = e->t->dy;
        x += k + e->width + letterSpacing;
        if (cc == '\n') {
            xMax = std::max(xMax, x);
            if (record) lines->push_back(x);
            if (align == Align::Left) {
                x = 0;
            } else {
                x = nextStart < starts.size() ? starts[nextStart++] : 0;
                xMin = std::min(xMin, x);
            }
            y += dl;
            prevChar = -1;
        } else {
            prevChar = cc;
        }
    }
    if (record) lines->push_back(x);
    calcXMin = xMin;
    calcYMin = yMin;
    calcWidth = std::max(xMax, x) - xMin;
    calcHeight = y + f.lineHeight;
    // Counts the last row down to its baseline when the font has one. Two rows with line height
    // 20, spacing 2 and baseline 16 give y 22, calcHeight 42 and calcSizeHeight 38.
    calcSizeHeight = y + (f.baseLine > 0 ? f.baseLine : f.lineHeight);
    calcDone = true;
}

int Text::get_textWidth() {
    if (!calcDone) initGlyphs(text.view(), false);
    return calcWidth;
}

int Text::get_textHeight() {
    if (!calcDone) initGlyphs(text.view(), false);
    return calcHeight;
}

int Text::calcTextWidth(const rt::String& s) {
    if (calcDone) {
        // initGlyphs overwrites the cached measurements, so those of the current text are saved
        // and put back.
        int a = calcXMin, b = calcYMin, c = calcWidth, d = calcHeight, e = calcSizeHeight;
        initGlyphs(s.view(), false);
        int w = calcWidth;
        calcXMin = a, calcYMin = b, calcWidth = c, calcHeight = d, calcSizeHeight = e;
        calcDone = true;
        return w;
    }
    initGlyphs(s.view(), false);
    int w = calcWidth;
    // The cache now describes s, not text, so it must not pass as valid.
    calcDone = false;
    return w;
}

void Text::draw(RenderContext& ctx) {
    if (!glyphs) {
        auto t = Tile::fromColor(0xFF00FF, 16, 16);
        emitTile(ctx, t.get());
        return;
    }
    if (dropShadow) {
        const double ox = absX, oy = absY;
        const double r = color->x, g = color->y, b = color->z, a = color->w;
        // The offset goes through the matrix, so the shadow turns and scales with the text.
        // Position and colour are changed in place and must be restored before the second draw.
        absX += dropShadow->dx * matA + dropShadow->dy * matC;
        absY += dropShadow->dx * matB + dropShadow->dy * matD;
        int c = dropShadow->color;
        color->set(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, a * dropShadow->alpha);
        glyphs->drawWith(ctx, *this);
        absX = ox, absY = oy;
        color->set(r, g, b, a);
    }
    glyphs->drawWith(ctx, *this);
}

void Text::getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) {
    Super::getBoundsRec(relativeTo, out, forSize);
    if (!calcDone) initGlyphs(text.view(), false);
    if (forSize)
        addBounds(relativeTo, out, calcXMin, 0, calcWidth, calcSizeHeight);
    else if (realMaxWidth >= 0)
        addBounds(relativeTo, out, 0, calcYMin, realMaxWidth, calcHeight - calcYMin);
    else
        addBounds(relativeTo, out, calcXMin, calcYMin, calcWidth, calcHeight - calcYMin);
}

}  // namespace h2d

QV_REFLECT(h2d::Text, "h2d.Text") {
    using T = h2d::Text;
    b.constructor<rt::Ref<h2d::Font>, rt::Ref<h2d::Sprite>>();
    b.field("font", &T::font);
    b.field("text", &T::text);
    b.field("textColor", &T::textColor);
    // A pointer to a virtual method dispatches on the object, so this entry runs the override on a
    // subclass.
    b.method("set_text", &T::set_text);
    b.method("set_textColor", &T::set_textColor);
    b.method("get_textWidth", &T::get_textWidth);
    b.method("get_textHeight", &T::get_textHeight);
}
