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
    EXPECT_EQ(String("\xF0\x9F\x98\x80").length(), 2);
    // A lone surrogate survives the trip through UTF-8.
    char16_t lone[] = {u'a', 0xD800, u'b'};
    String l = String::fromUnits(lone, 3);
    EXPECT_EQ(String(l.utf8()), l);
    // Invalid bytes become U+FFFD.
    EXPECT_EQ(std::u16string(String("a\xFFz").view()), u"a\uFFFDz");
    EXPECT_EQ(std::u16string(String("\xE2\x82").view()), u"\uFFFD\uFFFD");
    EXPECT_EQ(String::fromCharCode(0x1F600), String("\xF0\x9F\x98\x80"));
}

TEST(String, NullDiffersFromEmpty) {
    EXPECT_TRUE(String().isNull());
    EXPECT_FALSE(String("").isNull());
    EXPECT_FALSE(String() == String(""));
    EXPECT_EQ((String("a") + String()).utf8(), "anull");
}

TEST(String, Operations) {
    String s("hello world");
    EXPECT_EQ(s.indexOf("o"), 4);
    EXPECT_EQ(s.indexOf("o", 5), 7);
    EXPECT_EQ(s.lastIndexOf("o"), 7);
    EXPECT_EQ(s.indexOf("zz"), -1);
    EXPECT_EQ(s.substr(6), String("world"));
    EXPECT_EQ(s.substr(-5, 2), String("wo"));
    EXPECT_EQ(s.substring(5, 0), String("hello"));
    EXPECT_EQ(s.charCodeAt(0), 'h');
    EXPECT_EQ(s.charCodeAt(99), -1);
    EXPECT_EQ(String("a::b::").split("::"), (std::vector<String>{"a", "b", ""}));
    EXPECT_EQ(String("Éa").toUpperCase(), String("ÉA"));
    EXPECT_EQ(String("x-y-z").replace("-", "+"), String("x+y+z"));
    EXPECT_TRUE(String("abc") < String("abd"));
    EXPECT_TRUE(String("ab") < String("abc"));
    EXPECT_TRUE(s.startsWith("hell"));
    EXPECT_TRUE(s.endsWith("rld"));
}

TEST(String, BuffersAreSharedAndFreed) {
    long before = String::liveBuffers();
    {
        String a("shared text");
        String b = a;
        String c = b;
        EXPECT_EQ(String::liveBuffers(), before + 1);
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
}
}  // namespace

}  // namespace string_test
