// HTML text without drawing: the markup's layout (tags, nesting, line breaks, unknown tags,
// wrapping with glued images), entities and blanks, colours and opacity, font faces, images and
// placeholders, and the parse error, on fonts made here.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/TileGroup.h"
#include "rt/Error.h"
#include "scene2d_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_htmltext_test {

using rt::Ref;

namespace {

// Printable ASCII and U+00A0, each 5 wide (6 with the letter spacing), tiles without pivot.
Ref<h2d::Font> font(int lineHeight, int baseLine) {
    auto f = rt::create<h2d::Font>(rt::String("html"), lineHeight);
    f->lineHeight = lineHeight;
    f->baseLine = baseLine;
    auto add = [&](int code) {
        f->glyphs[code] = rt::create<h2d::FontChar>(rt::create<h2d::Tile>(nullptr, 0, 0, 5, 8), 5);
    };
    for (int c = 32; c < 127; c++) add(c);
    add(0xA0);
    return f;
}

struct Html {
    Ref<h2d::Scene> scene;
    Ref<h2d::HtmlText> t;
    Ref<h2d::Font> big = font(20, 15);

    explicit Html(std::optional<double> maxWidth = std::nullopt) {
        scene2dtest::nullEngine();
        scene = rt::create<h2d::Scene>();
        scene->ctx->engine = nullptr;  // glyphs are built, nothing is uploaded
        t = rt::create<h2d::HtmlText>(font(12, 9), scene);
        t->set_maxWidth(maxWidth);
        t->loadImage = [](rt::String src) -> Ref<h2d::Tile> {
            if (src == "icon") return rt::create<h2d::Tile>(nullptr, 0, 0, 10, 6);
            if (src == "wide") return rt::create<h2d::Tile>(nullptr, 0, 0, 50, 6);
            if (src == "tall") return rt::create<h2d::Tile>(nullptr, 0, 0, 10, 30);
            return nullptr;
        };
        auto b = big;
        t->loadFont = [b](rt::String face) { return face == "big" ? b : Ref<h2d::Font>(); };
        scene->ctx->frame++;
        scene->sync(*scene->ctx);
    }
    ~Html() { scene->dispose(); }
    void set(const char* markup) { t->set_text(rt::String(markup)); }
    // Glyph counts per line top of the main glyph group, "3|2" for three glyphs at the smallest
    // y and two at the next.
    std::string lines() const {
        std::map<float, int> perY;
        const auto& v = t->glyphs->content->tmp;
        for (size_t q = 0; q + 32 <= v.size(); q += 32) perY[v[q + 1]]++;
        std::string s;
        for (auto& [y, n] : perY) s += (s.empty() ? "" : "|") + std::to_string(n);
        return s;
    }
    // The images the layout made, as "x,y,w,h" each.
    std::string images() const {
        std::string s;
        for (auto& e : t->elements)
            if (auto* b = dynamic_cast<h2d::Bitmap*>(e.get()))
                s += (s.empty() ? "" : " ") + std::to_string(int(b->x)) + "," + std::to_string(int(b->y)) + "," +
                     std::to_string(b->tile->width) + "," + std::to_string(b->tile->height);
        return s;
    }
};

}  // namespace

TEST(Scene2dHtmlText, LaysOutTagsBreaksAndWrapping) {
    struct Case {
        const char* what;
        const char* markup;
        double maxWidth;  // negative: none
        const char* lines;
        int width, height;
        const char* images;
    } cases[] = {
        {"text, br, text: two lines", "ab<br/>cd", -1, "2|2", 12, 24, ""},
        {"a trailing br adds no line", "ab<br/>", -1, "2", 12, 12, ""},
        {"two trailing breaks", "ab<br/><br/>", -1, "2", 12, 24, ""},
        {"source line ends and tabs are single spaces", "a\n\tb   \r\nc", -1, "5", 30, 12, ""},
        {"nesting and unknown tags show their text", "<p>a<foo>b<bar/>c</foo></p>d", -1, "4", 24, 12, ""},
        {"element and attribute names in any case", "a<BR/>b<Font COLOR='#fff'>c</Font>", -1, "1|2", 12, 24, ""},
        {"the space at a wrap is dropped", "aaa bbb", 30, "3|3", 18, 24, ""},
        {"an icon moves with the word glued to it", "aaa bb<img src='icon'/>", 40, "3|2", 23, 24,
         "12,15,10,6"},
        {"an icon at a line start never breaks", "<img src='wide'/>", 5, "", 51, 12, "0,3,50,6"},
        {"a missing image is an 8 x 8 placeholder", "a<img src='nothing'/>", -1, "1", 15, 12, "6,1,8,8"},
        {"no wrap at a non-breaking space", "aa&nbsp;bb", 20, "5", 30, 12, ""},
        {"a plain space wraps there", "aa bb", 20, "2|2", 12, 24, ""},
        {"an image on the second line", "a<br/><img src='icon'/>", -1, "1", 11, 24, "0,15,10,6"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Html h(c.maxWidth < 0 ? std::nullopt : std::optional<double>(c.maxWidth));
        h.set(c.markup);
        EXPECT_EQ(h.lines(), c.lines);
        EXPECT_EQ(h.t->get_textWidth(), c.width);
        EXPECT_EQ(h.t->get_textHeight(), c.height);
        EXPECT_EQ(h.images(), c.images);
    }
}

TEST(Scene2dHtmlText, TurnsMarkupTextIntoPlainText) {
    struct Case {
        const char* in;
        const char16_t* out;
    } cases[] = {
        {"a \r\n\t b", u"a b"},
        {"&lt;b&gt;", u"<b>"},
        {"&LT;&Gt;", u"<>"},
        {"x&NBSP;y", u"x\u00A0y"},
        {"&amp;lt;", u"&lt;"},       // decoded once, not again
        {"&foo; & &; &a1;", u"&foo; & &; &a1;"},  // unknown or malformed entities stay
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(h2d::HtmlText::htmlToText(rt::String(c.in).view()), std::u16string(c.out));
    }
}

TEST(Scene2dHtmlText, ColoursOpacityAndFaces) {
    Html h;
    h.set("<font color='#f00'>a<font opacity='0.5'>b</font>c</font>d<font color='#00ff00' opacity='0.25'>e</font>"
          "<font color='#zzz'>f</font><font face='big'>g</font>");
    const auto& v = h.t->glyphs->content->tmp;
    ASSERT_EQ(v.size(), 6u * 32);
    struct Expect {
        float r, g, b, a;
    } expect[] = {{1, 0, 0, 1}, {1, 0, 0, 0.5f}, {1, 0, 0, 1}, {1, 1, 1, 1}, {0, 1, 0, 0.25f}, {0, 0, 0, 1}};
    for (size_t i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i * 32 + 4], expect[i].r);
        EXPECT_FLOAT_EQ(v[i * 32 + 5], expect[i].g);
        EXPECT_FLOAT_EQ(v[i * 32 + 6], expect[i].b);
        EXPECT_FLOAT_EQ(v[i * 32 + 7], expect[i].a);
    }
    // The face's run is a glyph group of its own, on the main font's baseline (9 - 15).
    ASSERT_EQ(h.t->elements.size(), 1u);
    auto* face = dynamic_cast<h2d::TileGroup*>(h.t->elements[0].get());
    ASSERT_TRUE(face);
    ASSERT_EQ(face->count(), 1);
    EXPECT_FLOAT_EQ(face->content->tmp[0], 36);
    EXPECT_FLOAT_EQ(face->content->tmp[1], -6);
    EXPECT_EQ(h.t->calcYMin, -6);

    // A new text colour lays the glyphs out again; the sprite's own colour stays white.
    h.set("a");
    h.t->set_textColor(0x0000FF);
    EXPECT_FLOAT_EQ(h.t->glyphs->content->tmp[4], 0);
    EXPECT_FLOAT_EQ(h.t->glyphs->content->tmp[6], 1);
    EXPECT_DOUBLE_EQ(h.t->color->x, 1);
    EXPECT_DOUBLE_EQ(h.t->color->z, 1);
    // An emptied text keeps neither glyphs nor images.
    h.set("<img src='icon'/>a");
    h.set("");
    EXPECT_EQ(h.t->glyphs->count(), 0);
    EXPECT_TRUE(h.t->elements.empty());
    EXPECT_EQ(h.t->numChildren(), 1);  // the hidden main glyph group
}

TEST(Scene2dHtmlText, SizeLeavesImagesOutAndBadMarkupFails) {
    Html h;
    h.set("<img src='tall'/>");  // its top 21 above the line
    auto size = h.t->getSize();
    EXPECT_DOUBLE_EQ(size->yMin, 0);  // the text's own box: the image is left out
    EXPECT_DOUBLE_EQ(size->xMax, 11);
    auto bounds = h.t->getBounds();
    EXPECT_DOUBLE_EQ(bounds->yMin, -21);
    for (auto& e : h.t->elements) EXPECT_TRUE(e->visible);

    std::string msg;
    try {
        h.set("a<b>c");
    } catch (const rt::Error& e) {
        msg = e.message().utf8();
    }
    EXPECT_EQ(msg.rfind("Could not parse a<b>c (", 0), 0u) << msg;
    EXPECT_EQ(msg.back(), ')');
}

}  // namespace scene2d_htmltext_test
