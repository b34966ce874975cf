// Interface texts: records, lists, wrapped lists, blank-filling functions and their failures.
#include <gtest/gtest.h>

#include "hxd/File.h"
#include "hxd/res/DynamicText.h"
#include "res_fixtures.h"
#include "rt/Stack.h"
#include "sanitizer.h"
#include "tool_run.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace res_text_test {

using namespace restest;
using hxd::res::DynamicText;

namespace {

rt::Value field(const rt::Value& v, const char* name) { return rt::getField(v, name); }
std::string str(const rt::Value& v) { return v.toString().utf8(); }

// The expectation records a failure without ending the test, so a value that is not a function
// must yield a null value here instead of being called. The record goes in as the function's
// single argument.
rt::Value call(const rt::Value& f, const rt::Ref<rt::Anon>& vars) {
    auto fn = f.as<rt::Function>();
    EXPECT_TRUE(fn);
    return fn ? (*fn)(rt::Value(vars)) : rt::Value();
}

TEST(DynamicText, GroupWithIdsIsARecord) {
    auto r = DynamicText::parse("<texts><g id=\"menu\"><t id=\"play\">Play</t><t id=\"quit\">Quit</t></g></texts>");
    rt::Value menu = field(rt::Value(r), "menu");
    ASSERT_EQ(menu.type(), rt::Type::Anon);
    EXPECT_EQ(str(field(menu, "play")), "Play");
    EXPECT_EQ(str(field(menu, "quit")), "Quit");
    // Only "menu" is a key of the outer record; "play" and "quit" live in the record nested under
    // it.
    EXPECT_EQ(r->keys().size(), 1u);
}

// A list group changes its sibling texts: once one is present, each plain text, before or after
// it, is wrapped in a one-element array, so "a", a group of "b" and "c", then "d" gives
// [[a],[b,c],[d]]. A record group does not, which is why the last row keeps a bare "a".
TEST(DynamicText, ListsAndWrappedLists) {
    struct Row {
        const char* what;
        const char* group;
        const char* text;
    } rows[] = {
        {"texts", "<t>a</t><t>b</t><t>c</t>", "[a,b,c]"},
        {"text, list, text", "<t>a</t><g><t>b</t><t>c</t></g><t>d</t>", "[[a],[b,c],[d]]"},
        {"list first", "<g><t>b</t></g><t>d</t><t>e</t>", "[[b],[d],[e]]"},
        {"lists only", "<g><t>a</t></g><g/>", "[[a],[]]"},
        {"empty group", "", "[]"},
        {"record inside a list", "<t>a</t><g><t id=\"k\">v</t></g>", "[a,{k : v}]"},
    };
    for (auto& r : rows) {
        auto doc = DynamicText::parse(std::string("<x><g id=\"l\">") + r.group + "</g></x>");
        rt::Value l = field(rt::Value(doc), "l");
        // The type is checked apart from the printed form, because a plain text "[]" would print
        // just like an empty array.
        EXPECT_EQ(l.type(), rt::Type::Array) << r.what;
        EXPECT_EQ(str(l), r.text) << r.what;
    }
}

TEST(DynamicText, BlanksBecomeFunctions) {
    auto doc = DynamicText::parse(
        "<x><t id=\"hello\">Hello ::name::!</t><t id=\"open\">a :: b</t><t id=\"two\">::a:: and ::a:: ::b::</t></x>");
    rt::Value hello = field(rt::Value(doc), "hello");
    auto ana = rt::create<rt::Anon>();
    ana->set("name", rt::Value("Ana"));
    EXPECT_EQ(str(call(hello, ana)), "Hello Ana!");
    // A field that is absent leaves its blank in the text untouched, whereas one that is present
    // but null, as below, is filled with "null".
    EXPECT_EQ(str(call(hello, rt::create<rt::Anon>())), "Hello ::name::!");
    auto nullName = rt::create<rt::Anon>();
    nullName->set("name", rt::Value());
    EXPECT_EQ(str(call(hello, nullName)), "Hello null!");
    // An unclosed blank still makes a function, which leaves the text as it is.
    EXPECT_EQ(str(call(field(rt::Value(doc), "open"), ana)), "a :: b");
    auto ab = rt::create<rt::Anon>();
    ab->set("a", rt::Value(1));
    ab->set("b", rt::Value(2.5));
    EXPECT_EQ(str(call(field(rt::Value(doc), "two"), ab)), "1 and 1 2.5");
}

TEST(DynamicText, TextKeepsItsInnerMarkup) {
    auto doc = DynamicText::parse("<x><t id=\"a\">Tap <b>twice</b> to <i>jump</i> &amp; run</t><t id=\"s\"> <b>x</b> <b>y</b> </t></x>");
    // The value is the source markup between the tags: inner elements stay and the entity is not
    // decoded. The second text shows that leading, trailing and in-between spaces survive too.
    EXPECT_EQ(str(field(rt::Value(doc), "a")), "Tap <b>twice</b> to <i>jump</i> &amp; run");
    EXPECT_EQ(str(field(rt::Value(doc), "s")), " <b>x</b> <b>y</b> ");
}

TEST(DynamicText, RepeatedIdKeepsTheLastValue) {
    auto doc = DynamicText::parse("<x><t id=\"a\">1</t><t id=\"b\">2</t><t id=\"a\">3</t></x>");
    EXPECT_EQ(str(field(rt::Value(doc), "a")), "3");
    // The repeat replaces the value in place, so "a" keeps its position ahead of "b".
    EXPECT_EQ(doc->keys().front().utf8(), "a");
}

// Texts directly under the root need an id, and so do all texts of a group whose first one has an
// id. The unclosed source is 13 bytes long, so byte 12 is the zero-based offset of its last
// character. Input without any element fails on the document node itself.
TEST(DynamicText, Failures) {
    struct Row {
        const char* xml;
        const char* failure;
    } rows[] = {
        {"<x><x id=\"a\"/></x>", "Unknown tag x"},
        {"<x><g id=\"a\"><t>1</t><b/></g></x>", "Unknown tag b"},
        {"<x><t>no id</t></x>", "t is missing attribute id"},
        {"<x><g id=\"r\"><t id=\"a\">1</t><t>2</t></g></x>", "t is missing attribute id"},
        {"<x><t id=\"a\">", "XML error: Start-end tags mismatch at byte 12"},
        {"", "Invalid nodeType Document"},
        {"<!-- only a comment -->", "Invalid nodeType Document"},
    };
    for (auto& r : rows) EXPECT_EQ(failure([&] { DynamicText::parse(r.xml); }), r.failure) << r.xml;
}

// Nesting is capped like the tagged text reader's, so that a text tree kept until exit is freed
// without deep recursion: freeing a tree at the cap fits a small stack.
TEST(DynamicText, DeepNestingIsCapped) {
    // The group with the id counts as the first level, so both loops start at 1: a depth of 3
    // gives that group, two plain groups inside it and then the text.
    auto nested = [](int depth) {
        std::string xml = "<x><g id=\"a\">";
        for (int i = 1; i < depth; i++) xml += "<g>";
        xml += "<t>deep</t>";
        for (int i = 1; i < depth; i++) xml += "</g>";
        return xml + "</g></x>";
    };
    EXPECT_EQ(failure([&] { DynamicText::parse(nested(200000)); }), "Nesting too deep");
    // The cap is exclusive: a depth of MAX_DEPTH is refused, and one less is the deepest tree
    // accepted.
    EXPECT_EQ(failure([&] { DynamicText::parse(nested(DynamicText::MAX_DEPTH)); }), "Nesting too deep");
    rt::Ref<rt::Anon> kept = DynamicText::parse(nested(DynamicText::MAX_DEPTH - 1));
    rt::Value v = kept->get("a");
    int depth = 0;
    // Follows the first item of each array down to the text, which is no array and ends the loop,
    // so the count equals the number of nested groups.
    while (auto a = v.as<rt::Array>()) {
        v = a->items.at(0);
        depth++;
    }
    EXPECT_EQ(depth, DynamicText::MAX_DEPTH - 1);
    EXPECT_EQ(str(v), "deep");
    // From here kept is the only local still referring to the tree, so clearing it below is what
    // releases it.
    v = rt::Value();
    // Freed on a small stack; a sanitized, unoptimised build's frames are several times larger.
    rt::runWithStack(size_t(test::kAddressSanitizer ? 4096 : 512) << 10, [&] {
        kept = nullptr;
        return 0;
    });
}

TEST(DynamicText, SampleTexts) {
    const char* src = std::getenv("QV_SOURCE");
    if (!src) FAIL() << test::kNeedsEnv;
    auto b = hxd::File::getBytes(rt::String(std::string(src) + "/samples/res/extra/lang/en.xml"));
    auto doc = DynamicText::parse(b->getString(0, b->length()));
    EXPECT_EQ(str(field(field(rt::Value(doc), "title"), "quit")), "Quit");
    auto who = rt::create<rt::Anon>();
    who->set("name", rt::Value("Ana"));
    EXPECT_EQ(str(call(field(rt::Value(doc), "welcome"), who)), "Welcome, Ana!");
    EXPECT_EQ(str(field(rt::Value(doc), "tips")), "[Collect every gem.,Rest at the fountain.]");
}

}  // namespace

}  // namespace res_text_test
