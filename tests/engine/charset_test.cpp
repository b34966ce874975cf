// Character classes: replacements for missing glyphs, spaces and line-break points.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hxd/Charset.h"

namespace charset_test {

using hxd::Charset;

namespace {
// A font with only printable ASCII: each glyph named by its character.
std::map<int, std::string> asciiFont() {
    std::map<int, std::string> g;
    // The keys run from 32 to 126, since 127 is a control character. A code above that range can
    // get a glyph from this font only by way of a replacement.
    for (int c = 32; c < 127; c++) g[c] = std::string(1, char(c));
    return g;
}
}  // namespace

// The first case finds its glyph directly. 0xE9 is not in the font, so it is mapped to 'e' and
// that glyph is returned. A code with neither a glyph nor a replacement must compare equal to the
// empty string, and -1 is handled like that too.
TEST(Charset, MissingGlyphsFallBackToTheirPlainCharacter) {
    auto font = asciiFont();
    auto& cs = Charset::getDefault();
    struct Case {
        int code;
        const char* glyph;  // "" for none
    } cases[] = {
        {'e', "e"},    {0xE9, "e"},   {0xC0, "A"},   {0xC6, "A"},  {0xFF21, "A"}, {0xFF01, "!"}, {0xFF5E, "~"},
        {0x3000, " "}, {0xA0, " "},   {0x20AC, "E"}, {0xDE, "d"},  {0xFF, "y"},   {0xAB, "\""},  {0x201D, "\""},
        {0x2019, "'"}, {0xB4, "'"},   {0x2039, "<"}, {0x203A, ">"}, {0x2013, "-"},
        // Outside the table: no glyph at all.
        {0xDF, ""},    {0xD7, ""},    {0xF7, ""},    {0xD8, ""},   {0xF8, ""},    {0xF0, ""},    {0xFF00, ""},
        {0xFF5F, ""},  {0xBF, ""}, {0x4E00, ""}, {-1, ""},
    };
    for (auto& c : cases) EXPECT_EQ(cs.resolveChar(c.code, font), c.glyph) << std::hex << c.code;
}

TEST(Charset, AGlyphOfItsOwnWinsOverTheReplacement) {
    auto font = asciiFont();
    // The added key covers one code, so 0xE8 next to it still falls back to "e".
    font[0xE9] = "e-acute";
    EXPECT_EQ(Charset::getDefault().resolveChar(0xE9, font), "e-acute");
    EXPECT_EQ(Charset::getDefault().resolveChar(0xE8, font), "e");
}

TEST(Charset, EveryReplacementIsPlainAsciiWithoutOneOfItsOwn) {
    auto& cs = Charset::getDefault();
    EXPECT_EQ(&cs, &Charset::getDefault());
    // Adding or removing a replacement means changing this count. 94 of the entries are the
    // full-width forms checked below.
    EXPECT_EQ(cs.map.size(), 164u);
    for (auto [from, to] : cs.map) {
        EXPECT_TRUE(to >= 32 && to < 127) << std::hex << from;
        // No target is itself a key, so one lookup is always enough and replacements cannot form a
        // chain or a loop.
        EXPECT_EQ(cs.map.count(to), 0u) << std::hex << from;
    }
    // The full-width block lies at a fixed distance from ASCII: 0xFF01 - 0xFEE0 = 0x21, which is
    // '!'. A missing entry makes at() throw.
    for (int c = 0xFF01; c <= 0xFF5E; c++) EXPECT_EQ(cs.map.at(c), c - 0xFEE0);
}

// The cases sit on both sides of the range limits: 0x4E00 and 0x9FFF are inside, 0x4DFF and 0xA000
// outside. 0xA0 draws as a space but is no space here, so a line does not break at it.
TEST(Charset, SpacesAndBreakPoints) {
    struct Case {
        int code;
        bool space, cjk;
    } cases[] = {
        {32, true, false},      {0x3000, true, false},  {0xA0, false, false},   {'\t', false, false},
        {0x4E00, false, true},  {0x9FFF, false, true},  {0x4DFF, false, false}, {0xA000, false, false},
        {0x3040, false, false}, {-1, false, false},     {0x7FFFFFFF, false, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Charset::isSpace(c.code), c.space) << std::hex << c.code;
        EXPECT_EQ(Charset::isCJK(c.code), c.cjk) << std::hex << c.code;
        EXPECT_EQ(Charset::isBreakChar(c.code), c.space || c.cjk) << std::hex << c.code;
    }
}

}  // namespace charset_test
