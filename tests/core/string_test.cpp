// Strings of 16-bit units and their UTF-8 boundary.
#include <gtest/gtest.h>

#include "rt/rt.h"

namespace string_test {

using namespace rt;

namespace {

TEST(String, Utf8RoundTrips) {
    struct Row {
        const char* utf8;
        std::u16string units;
    };
    // The rows cover UTF-8 sequences of one to four bytes. U+10000 is the first code point that
    // needs two units.
    const Row rows[] = {
        {"", u""},
        {"abc", u"abc"},
        {"é", u"\u00e9"},
        {"€", u"\u20ac"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a pair of surrogates
        {"a\xF0\x90\x80\x80z", u"a\U00010000z"},
    };
    for (auto& r : rows) {
        String s(r.utf8);
        EXPECT_EQ(std::u16string(s.view()), r.units) << r.utf8;
        EXPECT_EQ(s.utf8(), r.utf8);
    }
    // Length counts 16-bit units, not characters, so this one symbol has length 2.
    EXPECT_EQ(String("\xF0\x9F\x98\x80").length(), 2);
    // A lone surrogate survives the trip through UTF-8.
    char16_t lone[] = {u'a', 0xD800, u'b'};
    // Strict UTF-8 has no form for a lone surrogate, so the encoder and the decoder must agree on
    // one; replacing it with U+FFFD on either side would break the equality below.
    String l = String::fromUnits(lone, 3);
    EXPECT_EQ(String(l.utf8()), l);
    // Invalid bytes become U+FFFD.
    EXPECT_EQ(std::u16string(String("a\xFFz").view()), u"a\uFFFDz");
    // These are the first two bytes of a three-byte sequence. The cut sequence yields one U+FFFD
    // per byte, not one for the whole.
    EXPECT_EQ(std::u16string(String("\xE2\x82").view()), u"\uFFFD\uFFFD");
    // A code above 0xFFFF is split into a pair: 0x1F600 becomes 0xD83D and 0xDE00.
    EXPECT_EQ(String::fromCharCode(0x1F600), String("\xF0\x9F\x98\x80"));
}

TEST(String, NullDiffersFromEmpty) {
    EXPECT_TRUE(String().isNull());
    EXPECT_FALSE(String("").isNull());
    EXPECT_FALSE(String() == String(""));
    // Joining a null string does not throw; it contributes the word "null".
    EXPECT_EQ((String("a") + String()).utf8(), "anull");
}

// Comparing with UTF-8 text: ASCII is widened straight into units, other text decoded.
TEST(String, EqualsUtf8Text) {
    struct Row {
        String s;
        const char* utf8;
        bool equal;
    };
    // The "collid" rows run both ways, so neither side may match as a mere prefix of the other.
    // With "a\0b" the text ends after one unit while the string has three, so the string's length
    // has to count too. A null pointer equals only a null string.
    const Row rows[] = {
        {String("collide"), "collide", true},
        {String("collide"), "collid", false},
        {String("collid"), "collide", false},
        {String("Collide"), "collide", false},
        {String(""), "", true},
        {String(), "", false},
        {String(""), nullptr, false},
        {String(), nullptr, true},
        {String(std::string_view("a\0b", 3)), "a", false},  // a unit 0 inside the string
        {String("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9", true},
        {String("\xC3\xA9t\xC3\xA9"), "ete", false},
        {String("ete"), "\xC3\xA9t\xC3\xA9", false},
        {String("a\xFFz"), "a\xFFz", true},  // both sides read the invalid byte as U+FFFD
    };
    for (auto& r : rows) {
        EXPECT_EQ(r.s == r.utf8, r.equal) << (r.utf8 ? r.utf8 : "(null)");
        // The direct comparison must agree with first building a String from the text, null
        // pointer and invalid bytes included.
        EXPECT_EQ(r.s == r.utf8, r.s == String(r.utf8)) << (r.utf8 ? r.utf8 : "(null)");
    }
}

TEST(String, Operations) {
    String s("hello world");
    EXPECT_EQ(s.indexOf("o"), 4);
    // Searching from 5 passes over the "o" at 4 and finds the one at 7.
    EXPECT_EQ(s.indexOf("o", 5), 7);
    EXPECT_EQ(s.lastIndexOf("o"), 7);
    EXPECT_EQ(s.indexOf("zz"), -1);
    EXPECT_EQ(s.substr(6), String("world"));
    // A negative start counts back from the end: 11 - 5 = 6, then two units are taken.
    EXPECT_EQ(s.substr(-5, 2), String("wo"));
    // Ends given in the wrong order are swapped, so (5, 0) reads units 0 to 4.
    EXPECT_EQ(s.substring(5, 0), String("hello"));
    EXPECT_EQ(s.charCodeAt(0), 'h');
    // An index past the end gives -1 and no error, so callers can scan until they see it.
    EXPECT_EQ(s.charCodeAt(99), -1);
    // The separator at the end leaves an empty last piece.
    EXPECT_EQ(String("a::b::").split("::"), (std::vector<String>{"a", "b", ""}));
    EXPECT_EQ(String("Éa").toUpperCase(), String("ÉA"));
    EXPECT_EQ(String("x-y-z").replace("-", "+"), String("x+y+z"));
    EXPECT_TRUE(String("abc") < String("abd"));
    EXPECT_TRUE(String("ab") < String("abc"));
    EXPECT_TRUE(s.startsWith("hell"));
    EXPECT_TRUE(s.endsWith("rld"));
}

TEST(String, BuffersAreSharedAndFreed) {
    // Strings held elsewhere count as well, so the checks use the difference from this starting
    // figure.
    long before = String::liveBuffers();
    {
        String a("shared text");
        String b = a;
        String c = b;
        // Copies share the buffer: three strings add one, not three.
        EXPECT_EQ(String::liveBuffers(), before + 1);
        // Only c lets go of the shared text here; a and b hold it until the scope closes.
        c = String("other");
    }
    EXPECT_EQ(String::liveBuffers(), before);
}

}  // namespace

namespace {
TEST(Digest, KnownVectors) {
    EXPECT_EQ(rt::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(rt::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(rt::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(rt::sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // Lengths around the padding's block boundary: the length field fits in the last block up to 55
    // bytes, and a second padding block follows from 56.
    struct Case {
        std::string text;
        const char* md5;
        const char* sha1;
    } cases[] = {
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65", "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218", "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5", "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367", "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435", "11655326c708d70319be2610e8a57d9a5b959d3b"},
        {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613", "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
        {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537", "f34c1488385346a55709ba056ddd08280dd4c6d6"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
         "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    };
    // 64 fills a block exactly, so its padding needs a block of its own. 119 and 120 are 64 + 55
    // and 64 + 56, repeating the same boundary after a full first block.
    for (const Case& c : cases) {
        EXPECT_EQ(rt::md5Hex(c.text), c.md5) << c.text.size();
        EXPECT_EQ(rt::sha1Hex(c.text), c.sha1) << c.text.size();
    }
    // Bytes above 127 are taken unsigned.
    EXPECT_EQ(rt::md5Hex("\xff\x80"), "8a72eb04e26e12be58f5dee1e5280efd");
}
}  // namespace

}  // namespace string_test
