// Bitmap-font text without drawing: wrapping, alignment, kerning and measurement on a font made
// here (every glyph 10 wide unless said otherwise), and tile-group content.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/col/Bounds.h"
#include "h2d/Text.h"
#include "h2d/TileGroup.h"
#include "scene2d_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_text_test {

using rt::Ref;

namespace {

// Glyphs for a..z, space, and two ideographs; 'i' is 4 wide; "AV" kerns by -3. Line height 12,
// base line 9; glyph tiles sit 1 unit below the line top except 'T' (-2).
Ref<h2d::Font> testFont() {
    auto f = rt::create<h2d::Font>(rt::String("test"), 12);
    f->lineHeight = 12;
    f->baseLine = 9;
    auto add = [&](int code, int w, int dy = 1) {
        f->glyphs[code] = rt::create<h2d::FontChar>(rt::create<h2d::Tile>(nullptr, 0, 0, w, 10, 0, dy), w);
    };
    for (int c = 'a'; c <= 'z'; c++) add(c, c == 'i' ? 4 : 10);
    add(' ', 10);
    add('A', 10);
    add('V', 10);
    add('T', 10, -2);
    add(0x4E00, 10);
    add(0x4E8C, 10);
    f->glyphs['V']->addKerning('A', -2);
    f->glyphs['V']->addKerning('A', -3);  // the later entry wins
    return f;
}

Ref<h2d::Text> text(const char* s, std::optional<double> maxWidth = std::nullopt, h2d::Align a = h2d::Align::Left) {
    auto t = rt::create<h2d::Text>(testFont());
    t->set_maxWidth(maxWidth);
    t->set_textAlign(a);
    t->set_text(rt::String(s));
    return t;
}

std::string split(h2d::Text& t) { return rt::String(t.splitText(t.text.view())).utf8(); }

}  // namespace

TEST(Scene2dText, WrapsAtSpacesAndIdeographs) {
    struct Case {
        const char* what;
        const char* text;
        double maxWidth;
        const char* expect;
    } cases[] = {
        {"the third word moves; the space is dropped", "aaaa bbbb cccc", 100, "aaaa bbbb\ncccc"},
        {"a word wider than the limit stays whole", "abcdefghijklmnopqrstuvwxyzabcd", 50,
         "abcdefghijklmnopqrstuvwxyzabcd"},
        {"the first word never moves", "abcdefgh ab", 50, "abcdefgh\nab"},
        {"line breaks in the text stay", "ab\ncd ef", 100, "ab\ncd ef"},
        {"an ideograph at the break stays on the upper line", "aaaa\xe4\xb8\x80" "bbbbbbbb", 60,
         "aaaa\xe4\xb8\x80\nbbbbbbbb"},
        {"no limit: unchanged", "aaaa bbbb cccc dddd", -1, "aaaa bbbb cccc dddd"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = text(c.text, c.maxWidth < 0 ? std::nullopt : std::optional<double>(c.maxWidth));
        EXPECT_EQ(split(*t), c.expect);
    }
}

TEST(Scene2dText, MeasuresWidthsHeightsAndKerning) {
    struct Case {
        const char* text;
        int width, height;
    } cases[] = {
        {"ab", 22, 12},       // two advances of 10 + 1
        {"ab\n", 23, 24},     // the line break is laid out like a glyph: one more spacing
        {"ii", 10, 12},       // narrow glyphs
        {"AV", 19, 12},       // kerning pulls V 3 units left
        {"ab\nabcd", 44, 24}, // the widest line
        {"", 0, 12},
    };
    for (auto& c : cases) {
        auto t = text(c.text);
        EXPECT_EQ(t->get_textWidth(), c.width) << c.text;
        EXPECT_EQ(t->get_textHeight(), c.height) << c.text;
    }
    // calcTextWidth leaves the current measurement alone.
    auto t = text("ab");
    EXPECT_EQ(t->get_textWidth(), 22);
    EXPECT_EQ(t->calcTextWidth(rt::String("abcdef")), 66);
    EXPECT_EQ(t->get_textWidth(), 22);
    // A glyph above the line top on the first line moves the box's top.
    auto top = text("Ta");
    auto b = top->getBounds();
    EXPECT_DOUBLE_EQ(b->yMin, -2);
    EXPECT_DOUBLE_EQ(b->yMax, 12);
    // Null shows "null"; letter and line spacing count.
    top->set_text(rt::String());
    EXPECT_EQ(top->text.utf8(), "null");
    top->set_letterSpacing(0);
    top->set_lineSpacing(3);
    top->set_text(rt::String("ab\nab"));
    EXPECT_EQ(top->get_textWidth(), 20);
    EXPECT_EQ(top->get_textHeight(), 27);
}

TEST(Scene2dText, AlignsLines) {
    struct Case {
        const char* what;
        h2d::Align align;
        std::optional<double> maxWidth;
        int xMin, width;
    } cases[] = {
        // Lines "abcd" (45 with the spacing after its line break) and "ab" (22); a limit of 100
        // wraps nothing. Halves round down.
        {"left", h2d::Align::Left, std::nullopt, 0, 45},
        {"centre without a limit centres on 0", h2d::Align::Center, std::nullopt, -23, 45},
        {"right without a limit ends at 0", h2d::Align::Right, std::nullopt, -45, 45},
        {"centre in the limit", h2d::Align::Center, 100, 27, 45},
        {"right in the limit", h2d::Align::Right, 100, 55, 45},
        {"centre in the widest line", h2d::Align::MultilineCenter, std::nullopt, 0, 45},
        {"right in the widest line", h2d::Align::MultilineRight, std::nullopt, 0, 45},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = text("abcd\nab", c.maxWidth, c.align);
        t->get_textWidth();
        EXPECT_EQ(t->calcXMin, c.xMin);
        EXPECT_EQ(t->calcWidth, c.width);
    }
}

// In a scene the glyph quads are built: one per character, placed with kerning, and rebuilt on
// each change; an emptied text keeps no old glyphs.
TEST(Scene2dText, GlyphQuadsFollowTheText) {
    scene2dtest::nullEngine();
    auto scene = rt::create<h2d::Scene>();
    scene->ctx->engine = nullptr;  // glyphs are built, nothing is uploaded
    auto t = rt::create<h2d::Text>(testFont(), scene);
    t->set_text(rt::String("AV"));
    EXPECT_EQ(t->glyphs->count(), 0);  // not yet live
    scene->ctx->frame++;
    scene->sync(*scene->ctx);
    ASSERT_EQ(t->glyphs->count(), 2);
    const auto& v = t->glyphs->content->tmp;
    EXPECT_FLOAT_EQ(v[0], 0);           // A at 0
    EXPECT_FLOAT_EQ(v[32], 11 - 3);     // V after A's advance, kerned
    EXPECT_FLOAT_EQ(v[33], 1);          // the tile's pivot
    t->set_text(rt::String(""));
    EXPECT_EQ(t->glyphs->count(), 0);
    scene->dispose();
}

TEST(Scene2dTileGroup, ContentQuadsBoundsAndColours) {
    auto c = rt::create<h2d::TileLayerContent>();
    EXPECT_TRUE(c->isEmpty());
    EXPECT_TRUE(std::isinf(c->xMin) && c->xMin > 0);
    auto t = rt::create<h2d::Tile>(nullptr, 0, 0, 16, 8, -8, -8);
    c->add(10, 5, 1, 1, 1, 1, *t);
    c->add(0, 0, 1, 1, 1, 1, *t);
    EXPECT_EQ(c->triCount(), 4);
    EXPECT_DOUBLE_EQ(c->xMin, -8);
    EXPECT_DOUBLE_EQ(c->yMin, -8);
    EXPECT_DOUBLE_EQ(c->xMax, 18);
    EXPECT_DOUBLE_EQ(c->yMax, 5);
    c->addPoint(1, 2, int(0x80FF0000));
    const float* p = &c->tmp[64];
    EXPECT_FLOAT_EQ(p[4], 1);
    EXPECT_FLOAT_EQ(p[5], 0);
    EXPECT_FLOAT_EQ(p[7], float(128 / 255.0));
    auto g = rt::create<h2d::TileGroup>();
    g->setDefaultColor(0xFF8000);
    EXPECT_NEAR(g->curColor->y, 0.50196, 1e-5);
    EXPECT_EQ(g->curColor->w, 1);
}

}  // namespace scene2d_text_test
