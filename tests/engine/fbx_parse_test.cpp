// FBX text parser and node access: every property kind, arrays with their counts, nested nodes
// under the made-up root, malformed texts failing with their line, and the typed reads by path.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "failure.h"
#include "hxd/fmt/fbx/FbxTools.h"
#include "hxd/fmt/fbx/Parser.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace fbx_parse_test {

using hxd::fmt::fbx::FbxNode;
using hxd::fmt::fbx::FbxProp;
using hxd::fmt::fbx::FbxTools;
using hxd::fmt::fbx::Parser;
using test::failure;

namespace {

rt::Ref<FbxNode> parse(const std::string& text) { return Parser::parse(rt::String(text)); }

// The printed properties of the first top-level node of text.
std::string propsOf(const std::string& text) {
    auto root = parse(text);
    if (root->childs.empty()) return "(no node)";
    return hxd::fmt::fbx::propsToString(root->childs[0]->props).utf8();
}

// A compact outline of a tree: name(props count){children}.
std::string outline(const rt::Ref<FbxNode>& n) {
    std::string out = n->name.utf8() + "/" + std::to_string(n->props.size());
    if (!n->childs.empty()) {
        out += "{";
        for (size_t k = 0; k < n->childs.size(); k++) out += (k ? " " : "") + outline(n->childs[k]);
        out += "}";
    }
    return out;
}

TEST(FbxParser, EveryPropertyKind) {
    struct Case {
        const char* text;
        const char* props;
    } cases[] = {
        {"N: 1, -2, 0 {}", "[PInt(1),PInt(-2),PInt(0)]"},
        {"N: 1.5, -0.25, 2e3, 2.5E-1, 1e+2, -.5 {}", "[PFloat(1.5),PFloat(-0.25),PFloat(2000),PFloat(0.25),PFloat(100),PFloat(-0.5)]"},
        // Eight characters are still an int; nine (the long object ids) are floats.
        {"N: 12345678, -1234567, 123456789, -12345678 {}", "[PInt(12345678),PInt(-1234567),PFloat(123456789),PFloat(-12345678)]"},
        {"N: \"Model::Box\", \"\", \"a;b,c{}\" {}", "[PString(Model::Box),PString(),PString(a;b,c{})]"},
        {"N: Y, T, W_2, a-b {}", "[PIdent(Y),PIdent(T),PIdent(W_2),PIdent(a-b)]"},
        // A lone minus reads as 0.
        {"N: - {}", "[PInt(0)]"},
        {"N: 1, \"x\", Z, 2.5 {}", "[PInt(1),PString(x),PIdent(Z),PFloat(2.5)]"},
        // A comma before the block or the next node is accepted.
        {"N: 1, {}", "[PInt(1)]"},
        {"N: 1,\nM: 2 {}", "[PInt(1)]"},
        {"N: {}", "[]"},
        {"N:\nM: {}", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(propsOf(c.text), c.props);
    }
}

TEST(FbxParser, ArraysKeepTheirValuesAndCount) {
    struct Case {
        const char* text;
        const char* props;
    } cases[] = {
        {"V: *3 {\n a: 1,2,3\n}", "[PInts([1,2,3])]"},
        {"V: *3 { a: 1,2.5,3 }", "[PFloats([1,2.5,3])]"},
        {"V: *4 { a: 1.5,2,-3,4 }", "[PFloats([1.5,2,-3,4])]"},
        {"V: *2 { a: 7,8, }", "[PInts([7,8])]"},
        {"V: *0 { a: }", "[PInts([])]"},
        {"V: *3 { a: 1\n,2\n,123456789 }", "[PFloats([1,2,123456789])]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(propsOf(c.text), c.props);
    }
    // The node ends at the array: the next node is a sibling.
    EXPECT_EQ(outline(parse("P: { V: *1 { a: 5 } W: 1 {} }")), "Root/3{P/0{V/1 W/1}}");
}

TEST(FbxParser, NestedNodesUnderTheMadeUpRoot) {
    auto root = parse(
        "; header comment\n"
        "FBXHeaderExtension:  {\n"
        "\tFBXVersion: 7400\n"
        "}\n"
        "Objects:  {\n"
        "\tModel: 100, \"Model::Box\", \"Mesh\" {\n"
        "\t\tVersion: 232\n"
        "\t\tProperties70:  {\n"
        "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,2,3\n"
        "\t\t}\n"
        "\t}\n"
        "\tGeometry: 200, \"Geometry::\", \"Mesh\" {\n"
        "\t}\n"
        "}\n");
    EXPECT_EQ(outline(root), "Root/3{FBXHeaderExtension/0{FBXVersion/1} Objects/0{Model/3{Version/1 Properties70/0{P/7}} Geometry/3}}");
    EXPECT_EQ(hxd::fmt::fbx::propsToString(root->props).utf8(), "[PInt(0),PString(Root),PString(Root)]");
    // The root answers the object reads like any object node.
    EXPECT_EQ(FbxTools::getId(root), 0);
    EXPECT_EQ(FbxTools::getName(root).utf8(), "Root");
    EXPECT_EQ(FbxTools::getType(root).utf8(), "Root");
    EXPECT_EQ(parse("")->childs.size(), 0u);
    EXPECT_EQ(parse("; only a comment")->childs.size(), 0u);
}

TEST(FbxParser, MalformedTextFailsWithItsLine) {
    std::string deep;
    for (int k = 0; k < Parser::MAX_DEPTH + 1; k++) deep += "A: {\n";
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        // Two ints as the very last thing: the property loop needs a separator or a block.
        {"N: 1, 2", "Unexpected <eof> (line 1)"},
        {"N: 1 2 {}", "Unexpected 2 (line 1)"},
        {"\nN: 1 \"s\" {}", "Unexpected \"s\" (line 2)"},
        {"N: \"abc\n\" {}", "Unclosed string (line 1)"},
        {"N: \"abc", "Unclosed string (line 1)"},
        {"\n\nN: .5 {}", "Unexpected char '.' (line 3)"},
        {"; one\n; two\nN: 1 2 {}", "Unexpected 2 (line 3)"},
        {"N: 1 {", "Unexpected '<eof>' (} expected) (line 1)"},
        {"N: 1 {\n M: 2 {}\n", "Unexpected '<eof>' (} expected) (line 3)"},
        {"1: 2", "Unexpected 1 (line 1)"},
        {"N: ,", "Unexpected , (line 1)"},
        {"N: *2 { b: 1,2 }", "Unexpected 'b:' (a: expected) (line 1)"},
        {"N: *2 a: 1,2 }", "Unexpected 'a:' ({ expected) (line 1)"},
        {"N: *3 { a: 1,2 }", "Unexpected } (line 1)"},
        {"N: *1 { a: 1,2 }", "Unexpected '2' (} expected) (line 1)"},
        {"N: *2 { a: 1,\"x\" }", "Unexpected \"x\" (line 1)"},
        {"N: #", "Unexpected char '#' (line 1)"},
        {"N: {}\n}\nM: {}", "Unexpected } (line 2)"},
        {deep, "Too many nested nodes (line 257)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(failure([&] { parse(c.text); }), c.message);
    }
    // Code unit 0 ends the text: what follows it is not read.
    std::u16string withNul = u"N: 1 {}";
    withNul.push_back(0);
    withNul += u"garbage";
    EXPECT_EQ(Parser::parse(rt::String(std::u16string_view(withNul)))->childs.size(), 1u);
}

TEST(FbxTools, PathsAndTypedReads) {
    auto root = parse(
        "Objects: {\n"
        "  Model: 2000000000, \"Model::Arm::Left\", \"LimbNode\" { Version: 1 }\n"
        "  Model: 5, \"Box\", \"Mesh\" { Version: 2 }\n"
        "  Geometry: 7, \"Geometry::\", \"Mesh\" { V: *2 { a: 1,2 } F: *2 { a: 1.5,2 } S: \"s\" }\n"
        "  Odd: 1, 2\n {}"
        "}\n");
    auto objects = FbxTools::get(root, "Objects");
    EXPECT_EQ(FbxTools::get(root, "Objects.Model.Version")->props[0].i, 1);  // the first match
    EXPECT_EQ(FbxTools::get(root, "Objects.Nope", true), nullptr);
    EXPECT_EQ(failure([&] { FbxTools::get(root, "Objects.Model.Nope"); }),
              "Root does not have Objects.Model.Nope (Nope not found)");
    EXPECT_EQ(FbxTools::getAll(root, "Objects.Model.Version").size(), 2u);
    EXPECT_EQ(FbxTools::getAll(root, "Objects.Model").size(), 2u);
    EXPECT_TRUE(FbxTools::getAll(root, "Objects.Nope.Version").empty());

    auto arm = objects->childs[0];
    EXPECT_EQ(FbxTools::getId(arm), 2000000000);
    EXPECT_EQ(FbxTools::getName(arm).utf8(), "Left");
    EXPECT_EQ(FbxTools::getName(objects->childs[1]).utf8(), "Box");
    EXPECT_EQ(FbxTools::getType(arm).utf8(), "LimbNode");
    EXPECT_EQ(failure([&] { FbxTools::getName(objects->childs[3]); }), "Odd is not an object");
    EXPECT_EQ(failure([&] { FbxTools::getId(FbxTools::get(root, "Objects.Geometry.S")); }), "S is not an object");

    // Ints turn into floats in place: the same list afterwards, and no longer ints.
    auto v = FbxTools::get(root, "Objects.Geometry.V");
    std::vector<int32_t>& ints = FbxTools::getInts(v);
    EXPECT_EQ(ints, (std::vector<int32_t>{1, 2}));
    std::vector<double>& floats = FbxTools::getFloats(v);
    EXPECT_EQ(floats, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(&FbxTools::getFloats(v), &floats);
    EXPECT_EQ(failure([&] { FbxTools::getInts(v); }), "V has [PFloats([1,2])] props");
    EXPECT_EQ(failure([&] { FbxTools::getFloats(FbxTools::get(root, "Objects.Geometry.S")); }), "S has [PString(s)] props");
    EXPECT_EQ(failure([&] { FbxTools::getInts(objects->childs[3]); }), "Odd has [PInt(1),PInt(2)] props");
}

TEST(FbxTools, PropertyConversions) {
    using P = FbxProp;
    // Long ids come as floats and wrap to 32 bits, sign included.
    struct IntCase {
        double v;
        int32_t want;
    } ints[] = {
        {4294967296.0 + 5, 5},       {2147483648.0, -2147483647 - 1}, {-2147483649.0, 2147483647},
        {-4294967301.0, -5},         {1234567890123.0, 1912276171},   {-1.9, -1},
        {std::nan(""), 0},
    };
    for (auto& c : ints) {
        SCOPED_TRACE(c.v);
        P p = P::makeFloat(c.v);
        EXPECT_EQ(FbxTools::toInt(&p), c.want);
    }
    P i = P::makeInt(-3), s = P::makeString(rt::String("x")), id = P::makeIdent(rt::String("Y"));
    EXPECT_EQ(FbxTools::toFloat(&i), -3.0);
    EXPECT_EQ(FbxTools::toString(&s).utf8(), "x");
    EXPECT_EQ(failure([&] { FbxTools::toString(&id); }), "Invalid prop PIdent(Y)");
    EXPECT_EQ(failure([&] { FbxTools::toInt(&s); }), "Invalid prop PString(x)");
    EXPECT_EQ(failure([&] { FbxTools::toFloat(nullptr); }), "null prop");
    EXPECT_EQ(failure([&] { FbxTools::toString(&i); }), "Invalid prop PInt(-3)");
}

}  // namespace
}  // namespace fbx_parse_test
