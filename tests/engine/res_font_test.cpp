// Bitmap font descriptions in both dialects: glyph rectangles, advances, kerning, the space glyph,
// the base line and the fallback glyph, and their failures.
#include <gtest/gtest.h>

#include "hxd/File.h"
#include "hxd/res/BitmapFont.h"
#include "res_fixtures.h"
#include "tool_run.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace res_font_test {

using namespace restest;
using hxd::res::BitmapFont;

namespace {

// Loads path as a font from files, with a plain atlas tile instead of a decoded image.
struct FontFixture {
    rt::Ref<MapFileSystem> fs = rt::create<MapFileSystem>();
    // The loader reads through fs, so fs has to stay declared above it: members are initialised in
    // declaration order.
    rt::Ref<hxd::res::Loader> loader = rt::create<hxd::res::Loader>(fs);
    int atlasSide = 256;  // of the description's atlas (the engine's own font's is 128)
    FontFixture() {
        // The hook is a static shared by the whole process and captures this, so it serves one
        // living fixture at a time. The image's entry becomes the tile's texture object, which
        // lets a test read back which atlas file was asked for.
        BitmapFont::atlasTile = [this](const rt::Ref<hxd::res::Any>& a) {
            // The engine's own font keeps its side of 128 whatever atlasSide says, so a row that
            // shrinks the page to 1 changes the font under test and not the one standing in for
            // it.
            int side = a->entry->get_path().utf8() == "hxd/res/defaultFont.png" ? 128 : atlasSide;
            return rt::create<h2d::Tile>(rt::Ref<rt::Object>(a->entry), 0, 0, side, side);
        };
    }
    ~FontFixture() {
        // The lambda would otherwise stay behind with a dangling this.
        BitmapFont::atlasTile = nullptr;
        loader->dispose();
    }
    // The path must end in a three-letter extension: its last three characters are swapped for
    // "png", so "f/a.fnt" also registers "f/a.png". Both files are in place before the load,
    // because toFont asks for the atlas. The loader caches by path, which is why the tables below
    // build a new fixture for each row.
    rt::Ref<h2d::Font> font(const std::string& description, const std::string& path = "f/a.fnt") {
        fs->files[path] = description;
        fs->files[path.substr(0, path.size() - 3) + "png"] = "atlas";
        return loader->loadCache<BitmapFont>(rt::String(path))->toFont();
    }
};

// Starts with the XML declaration and a capitalised Font root, where dialect2 starts directly with
// a lower-case font. The root's attributes are a parameter, so that a row can leave out family or
// give sizes out of range.
std::string dialect1(const std::string& glyphs, const std::string& root = R"(size="12" height="14" family="Sans")") {
    return "<?xml version=\"1.0\"?>\n<Font " + root + ">" + glyphs + "</Font>";
}

// Kernings default to an empty element and not to nothing, since a description with glyphs fails
// without that element; passing "" leaves it out. The line height is fixed at 18, which the base
// line rows count from.
std::string dialect2(const std::string& chars, const std::string& kernings = "<kernings/>", int size = 16) {
    return "<font><info face=\"Mono\" size=\"" + std::to_string(size) + "\"/><common lineHeight=\"18\"/><chars>" + chars +
           "</chars>" + kernings + "</font>";
}

// The xadvance of 99 matches no expected advance, so a reader that used it would be caught: a
// glyph 7 wide has to advance by 6.
std::string char2(int id, int x, int y, int w, int h, int xo = 0, int yo = 0) {
    return "<char id=\"" + std::to_string(id) + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" xoffset=\"" + std::to_string(xo) +
           "\" yoffset=\"" + std::to_string(yo) + "\" xadvance=\"99\"/>";
}

TEST(BitmapFont, FirstDialectGlyphsKerningAndEntities) {
    FontFixture fx;
    // The rect holds x, y, width and height, the offset dx and dy, and each k names the character
    // that comes before the glyph.
    auto f = fx.font(dialect1(R"(<c rect="10 20 7 9" offset="1 -2" width="7" code="A"><k id="V" advance="-1"/><k id="W" advance="-2"/></c>)"
                              R"(<c rect="30 0 5 5" offset="0 0" width="6" code="&#9633;"/>)"
                              R"(<c rect="1 2" offset="3" width="0x10" code="&amp;"/>)"));
    EXPECT_EQ(f->name.utf8(), "Sans");
    EXPECT_EQ(f->size, 12);
    EXPECT_EQ(f->initSize, 12);
    EXPECT_EQ(f->lineHeight, 14);
    auto a = f->getChar('A');
    ASSERT_TRUE(a);
    // The advance is one less than the width attribute: 7 gives 6 here, and 0x10 gives 16 - 1 = 15
    // below.
    EXPECT_EQ(a->width, 6);
    EXPECT_EQ(a->t->x, 10);
    EXPECT_EQ(a->t->y, 20);
    EXPECT_EQ(a->t->width, 7);
    EXPECT_EQ(a->t->height, 9);
    EXPECT_EQ(a->t->dx, 1);
    EXPECT_EQ(a->t->dy, -2);
    // Newest pair first.
    ASSERT_TRUE(a->kerning);
    EXPECT_EQ(a->kerning->prevChar, 'W');
    EXPECT_EQ(a->kerning->next->prevChar, 'V');
    EXPECT_EQ(a->getKerningOffset('V'), -1);
    // The square, written as a character reference, becomes the fallback glyph.
    ASSERT_TRUE(f->hasChar(9633));
    EXPECT_EQ(f->defaultChar, f->getChar(9633));
    // Missing rect and offset pieces read as 0; hexadecimal width.
    auto amp = f->getChar('&');
    ASSERT_TRUE(amp);
    EXPECT_EQ(amp->width, 15);
    EXPECT_EQ(amp->t->width, 0);
    EXPECT_EQ(amp->t->dy, 0);
    EXPECT_EQ(amp->t->dx, 3);
    // Space added: empty tile, half the size; base line from "A": dy + height - padding.
    EXPECT_EQ(f->getChar(32)->width, 6);
    EXPECT_EQ(f->getChar(32)->t->height, 0);
    EXPECT_EQ(f->baseLine, -2 + 9 - 0);
    EXPECT_EQ(f->tile->width, 256);
}

TEST(BitmapFont, SecondDialectGlyphsAndKerningByIdText) {
    FontFixture fx;
    // In a kerning element, first is the preceding character and second the glyph that holds the
    // pair: 86 and 65 put a pair with prevChar 86 on glyph 65.
    auto f = fx.font(dialect2(char2(65, 1, 2, 7, 9, 0, 3) + char2(66, 10, 2, 5, 9) + char2(67, 20, 2, 4, 4),
                              R"(<kernings><kerning first="86" second="65" amount="-1"/>)"
                              R"(<kerning first="87" second="065" amount="-2"/><kerning first="65" second="67" amount="2"/></kernings>)"));
    EXPECT_EQ(f->name.utf8(), "Mono");
    EXPECT_EQ(f->size, 16);
    EXPECT_EQ(f->lineHeight, 18);
    auto a = f->getChar(65);
    EXPECT_EQ(a->width, 6);  // width - 1, xadvance ignored
    EXPECT_EQ(a->t->y, 2);
    EXPECT_EQ(a->t->dy, 3);
    // "065" is not the text "65": only the first pair belongs to A.
    ASSERT_TRUE(a->kerning);
    EXPECT_EQ(a->kerning->prevChar, 86);
    EXPECT_FALSE(a->kerning->next);
    EXPECT_FALSE(f->getChar(66)->kerning);
    EXPECT_EQ(f->getChar(67)->getKerningOffset(65), 2);
    // Space of half the size with an empty tile, so padding 0; base line from A.
    EXPECT_EQ(f->getChar(32)->width, 8);
    EXPECT_EQ(f->baseLine, 3 + 9);
    EXPECT_EQ(f->defaultChar->width, 0);  // neither U+FFFD nor the square: the empty glyph
    EXPECT_EQ(f->defaultChar->t->width, 0);
}

TEST(BitmapFont, BaseLineReferenceGlyphAndPadding) {
    // The base line is dy + height of a reference glyph, looked for in the order A, a, 0, less
    // half the space glyph's height. "a without A" gives 4 + 6 = 10, "digits only" gives 2 + 8 =
    // 10. With no reference it is the line height 18 less 2; a space 7 high still takes off 3, as
    // the half is rounded down, which leaves 13.
    struct Row {
        const char* what;
        std::string chars;
        int baseLine;
    } rows[] = {
        {"A first", char2('A', 0, 0, 5, 10, 0, 1) + char2('a', 0, 0, 5, 6, 0, 4) + char2('0', 0, 0, 5, 8), 11},
        {"a without A", char2('a', 0, 0, 5, 6, 0, 4) + char2('0', 0, 0, 5, 8), 10},
        {"digits only", char2('0', 0, 0, 5, 8, 0, 2) + char2('1', 0, 0, 5, 3), 10},
        {"none of the three", char2('x', 0, 0, 5, 8), 18 - 2},
        // A space glyph 6 high gives a padding of 3.
        {"space padding", char2(' ', 0, 0, 4, 6) + char2('A', 0, 0, 5, 10, 0, 1), 11 - 3},
        {"space padding, no reference", char2(' ', 0, 0, 4, 7), 18 - 2 - 3},
    };
    for (auto& r : rows) {
        FontFixture fx;
        EXPECT_EQ(fx.font(dialect2(r.chars))->baseLine, r.baseLine) << r.what;
    }
}

TEST(BitmapFont, ReplacementCharacterWinsAsFallback) {
    FontFixture fx;
    // The square comes first in the description, so U+FFFD has to win by rank and not by place.
    auto f = fx.font(dialect2(char2(0x25A1, 0, 0, 3, 3) + char2(0xFFFD, 0, 0, 4, 4)));
    EXPECT_EQ(f->defaultChar, f->getChar(0xFFFD));
}

TEST(BitmapFont, BuiltOnceAndFoundThroughTheLoadingLoader) {
    FontFixture fx;
    fx.fs->files["f/a.fnt"] = dialect2(char2('A', 0, 0, 1, 1));
    fx.fs->files["f/a.png"] = "atlas";
    auto r = fx.loader->loadCache<BitmapFont>("f/a.fnt");
    EXPECT_EQ(r->loader, fx.loader);
    // Both calls must hand out the same object: the font is built at the first one and kept.
    EXPECT_EQ(r->toFont(), r->toFont());
    // The fixture's hook stored the atlas entry as innerTex, so its path shows that the atlas is
    // looked up beside the description, with the extension changed to png.
    EXPECT_EQ(r->toFont()->tile->innerTex.cast<hxd::fs::FileEntry>()->get_path().utf8(), "f/a.png");
}

TEST(BitmapFont, Failures) {
    // The signature is the first four bytes read as a little-endian number in hexadecimal: EF BB
    // BF 3C gives 3CBFBBEF, and the two bytes of "<f" are filled up with zeros to 0000663C. The
    // kernings element is asked for only when there is a glyph, so the row with neither gets
    // through.
    struct Row {
        const char* what;
        std::string description;
        std::string failure;
    } rows[] = {
        {"byte-order mark", "\xEF\xBB\xBF<font/>", "Unknown font signature 3CBFBBEF"},
        {"blank before <", " <font></font>", "Unknown font signature 6F663C20"},
        {"short file", "<f", "Unknown font signature 0000663C"},
        {"no kernings element", dialect2(char2('A', 0, 0, 1, 1), ""), "font is missing element kernings"},
        {"no kernings, no glyph", dialect2("", ""), "(no failure)"},
        {"no info", "<font><common lineHeight=\"1\"/><chars/></font>", "font is missing element info"},
        {"no common", "<font><info face=\"x\" size=\"1\"/><chars/></font>", "font is missing element common"},
        {"no chars", "<font><info face=\"x\" size=\"1\"/><common lineHeight=\"1\"/></font>", "font is missing element chars"},
        {"glyph without x", "<font><info face=\"x\" size=\"1\"/><common lineHeight=\"1\"/><chars><char id=\"1\"/></chars></font>",
         "char is missing attribute x"},
        {"root without family", dialect1("", "size=\"1\" height=\"2\""), "Font is missing attribute family"},
        {"glyph without code", dialect1("<c rect=\"0 0 1 1\" offset=\"0 0\" width=\"2\"/>"), "c is missing attribute code"},
        {"kerning without advance", dialect1("<c rect=\"0 0 1 1\" offset=\"0 0\" width=\"2\" code=\"a\"><k id=\"b\"/></c>"),
         "k is missing attribute advance"},
        {"root is a comment", "<?xml version=\"1.0\"?><!-- x --><Font/>", "(parsed)"},
        {"no root element", "<?xml version=\"1.0\"?>", "Invalid nodeType Document"},
        {"broken XML", "<font><info>", "XML error: Start-end tags mismatch at byte 11"},
    };
    for (auto& r : rows) {
        FontFixture fx;
        std::string got = failure([&] { fx.font(r.description); });
        if (r.failure == "(parsed)") continue;  // the reader drops comments: either outcome is clean
        // A failure names the description's file.
        EXPECT_EQ(got, r.failure == "(no failure)" ? r.failure : r.failure + " in f/a.fnt") << r.what;
    }
}

// A font that reads but could not draw its texts is named once with why, and the engine's own
// font stands in for it, its glyphs readable.
TEST(BitmapFont, AFontThatCannotDrawItsTextsIsNamedAndTheEnginesFontStandsIn) {
    // Five by seven at the origin fits a page of 256 and overruns one of 1 x 1. Rows that use it
    // on the large page therefore fail for their size or height, not for the glyph.
    const std::string glyphA = R"(<c rect="0 0 5 7" offset="0 0" width="6" code="A"/>)";
    struct Row {
        const char* what;
        std::string description;
        int atlasSide;
        std::string said;  // after "f/a.fnt: "
    } rows[] = {
        {"no glyph", dialect1(""), 256, "no glyph"},
        {"only empty glyphs", dialect1(R"(<c rect="0 0 0 0" offset="0 0" width="6" code="A"/>)"), 256, "no glyph"},
        {"a 1 x 1 page", dialect1(glyphA), 1, "glyph 65 at 0 0 5 x 7 lies outside its 1 x 1 atlas"},
        {"a glyph past the page", dialect2(char2('B', 250, 2000000000, 9, 9)), 256,
         "glyph 66 at 250 2000000000 9 x 9 lies outside its 256 x 256 atlas"},
        {"size 0", dialect1(glyphA, R"(size="0" height="14" family="Sans")"), 256, "size 0 is outside 1 to 4096"},
        {"a height of 2e9", dialect1(glyphA, R"(size="12" height="2000000000" family="Sans")"), 256,
         "line height 2000000000 is outside 1 to 4096"},
        {"an empty code", dialect1(R"(<c rect="0 0 5 7" offset="0 0" width="6" code=""/>)"), 256, "glyph code 0 is no character"},
        {"a control code", dialect2(char2(7, 0, 0, 5, 5)), 256, "glyph code 7 is no character"},
        {"a code past Unicode", dialect2(char2(0x110000, 0, 0, 5, 5)), 256, "glyph code 1114112 is no character"},
        {"a lone surrogate", dialect2(char2(0xD800, 0, 0, 5, 5)), 256, "glyph code 55296 is no character"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        FontFixture fx;
        // Set before the load, since the hook reads it when the atlas is asked for.
        fx.atlasSide = r.atlasSide;
        // The capture spans both requests for the font, so the exact comparison below also fails
        // if the second one repeats the message.
        testing::internal::CaptureStderr();
        auto f = fx.font(r.description);
        auto again = fx.loader->loadCache<BitmapFont>("f/a.fnt")->toFont();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "f/a.fnt: " + r.said + "; its texts are drawn in the engine's font\n");
        EXPECT_EQ(f->name.utf8(), "default");
        EXPECT_EQ(again, f);
        ASSERT_TRUE(f->getChar('A'));
        EXPECT_EQ(f->getChar('A')->t->width, 5);
    }
    // A font whose glyphs all lie on their page, with sizes in range, is itself.
    FontFixture fx;
    testing::internal::CaptureStderr();
    EXPECT_EQ(fx.font(dialect1(glyphA))->name.utf8(), "Sans");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(BitmapFont, MissingAtlasIsTheLoadersFailureAndNothingIsKept) {
    FontFixture fx;
    // Only the description is registered; fx.font would add the atlas as well.
    fx.fs->files["lone.fnt"] = dialect2(char2('A', 0, 0, 1, 1));
    auto r = fx.loader->loadCache<BitmapFont>("lone.fnt");
    // The message is the file system's own and does not end in " in lone.fnt", unlike the failures
    // of a description.
    EXPECT_EQ(failure([&] { r->toFont(); }), "Resource file not found 'lone.png'");
    // The font field has to stay null after the failure, so that the same resource can build its
    // font once the atlas is there.
    EXPECT_FALSE(r->font);
    fx.fs->files["lone.png"] = "atlas";
    EXPECT_TRUE(r->toFont());
}

TEST(BitmapFont, SmallFontOfTheFixtures) {
    const char* src = std::getenv("QV_SOURCE");
    // FAIL returns from the test. That must happen before src is made into a std::string, which
    // does not accept a null pointer.
    if (!src) FAIL() << test::kNeedsEnv;
    FontFixture fx;
    // The description comes from disk but is loaded through the map file system under its own
    // path, with the plain atlas tile.
    auto bytes = hxd::File::getBytes(rt::String(std::string(src) + "/tests/fixtures/extra/font/small.fnt"));
    auto f = fx.font(bytes->getString(0, bytes->length()).utf8(), "extra/font/small.fnt");
    EXPECT_EQ(f->name.utf8(), "Small");
    EXPECT_EQ(f->getChar('A')->width, 6);
    // The argument is the preceding character: V after A moves by -1.
    EXPECT_EQ(f->getChar('V')->getKerningOffset('A'), -1);
}

}  // namespace

}  // namespace res_font_test
