// The shader source language: canonical text read and printed back, positions, the types the
// checker gives and its errors with their file:line:column.
#include <gtest/gtest.h>

#include "failure.h"
#include "hxsl/Checker.h"
#include "hxsl/Parser.h"
#include "hxsl/Printer.h"
#include "hxsl/Tools.h"

namespace hxsl_lang_test {

using namespace hxsl;

namespace {

// The declarations every snippet below can use.
const char* const LANG_DECLS =
    "@global var global : {var time : Float, @const var on : Bool};\n"
    "@input var input : {var position : Vec2, var uv : Vec2};\n"
    "@output var output : {var position : Vec4, var color : Vec4};\n"
    "@param var f : Float;\n"
    "@param var i : Int;\n"
    "@const @param var flag : Bool;\n"
    "@param var v2 : Vec2;\n"
    "@param var v3 : Vec3;\n"
    "@param var v4 : Vec4;\n"
    "@param var m3 : Mat3;\n"
    "@param var m4 : Mat4;\n"
    "@param var m34 : Mat3x4;\n"
    "@param var tex : Sampler2D;\n"
    "@param var cube : SamplerCube;\n"
    "@param var arr : Float[4];\n"
    "@global var ch : Channel;\n"
    "@local var l4 : Vec4;\n"
    "var out3 : Vec3;\n";

// The checker works on the parsed source in place, filling in types and converting literals, so
// the returned tree is the checked one. A failure leaves as an exception; tests that want its text
// use langErrorOf instead.
ShaderSource langParseChecked(const std::string& text) {
    auto s = Parser::parse(text, "test.hxsl");
    Checker::check(s);
    return s;
}

// The error of a source as the check tool prints it, or "(no error)".
std::string langErrorOf(const std::string& text) {
    // A syntax error is thrown by the parser, while type errors come back as a list from checkAll.
    // Both ways end in the same described form, so a caller need not know which stage refused the
    // text.
    try {
        auto s = Parser::parse(text, "test.hxsl");
        auto errors = Checker::checkAll(s);
        if (errors.empty()) return "(no error)";
        // The first error alone is reported, even when the checker collected several.
        return Parser::describe(*errors[0], text);
    } catch (const rt::Error& e) {
        // An exception that carries an hxsl error has a position to print; another runtime error
        // has just its message.
        if (auto he = e.as<Error>()) return Parser::describe(*he, text);
        return e.message().utf8();
    }
}

}  // namespace

// Every statement and expression form, written as the printer writes it, reads back to the same text.
TEST(HxslParser, CanonicalTextRoundTrips) {
    // The text has to match the printer to the last blank: tabs for nesting, a semicolon after a
    // closing brace inside a block, and an empty line after each function. A new form added here
    // must be written the same way or the comparison fails on layout alone.
    const std::string text = std::string(LANG_DECLS) +
        "@lowp @name('albedo') @param var named : Sampler2D;\n"
        "@range(0,1.5) @param var ranged : Float;\n"
        "@const(7) @param var mode : Int;\n"
        "@private var shared : Vec4;\n"
        "@param var sized : Float[mode];\n"
        "\n"
        "function helper( var x : Float, var y : Vec2 ) : Float {\n"
        "\tif( x > 0.5 ) return x;\n"
        "\treturn y.x * (x + 1);\n"
        "}\n"
        "\n"
        "function effect() : Void {\n"
        "\tif( !flag ) return;\n"
        "\tdiscard;\n"
        "}\n"
        "\n"
        "function fragment() : Void {\n"
        "\tvar c : Vec4 = vec4(f, f * 2, (f + 1) / 3, 1);\n"
        "\tvar n : Int;\n"
        "\tn = i % 3 + (i << 2) - (i >> 1) + (i >>> 4) & 255 | 1 ^ ~i;\n"
        "\tc.xy = input.uv.yx;\n"
        "\tc += l4;\n"
        "\tc *= -c;\n"
        "\tn -= 1;\n"
        "\t++n;\n"
        "\t--n;\n"
        "\tif( f < 1 && f >= 0 || !(i != 2) ) c.w = helper(f, v2) else {\n"
        "\t\tc.z = arr[i];\n"
        "\t\teffect();\n"
        "\t};\n"
        "\tfor( k in 0 ... 4 ) {\n"
        "\t\tif( k == 2 ) continue;\n"
        "\t\tif( k >= 3 ) break;\n"
        "\t\tc.x += arr[k];\n"
        "\t};\n"
        "\tunroll for( j in 0 ... 2 ) c.y -= arr[j];\n"
        "\tvar a : Float[3] = [1.5, 2, f];\n"
        "\tswitch( i) {\n"
        "\tcase 1, 2:\n"
        "\t\tc.x = a[0]\n"
        "\tcase 3:\n"
        "\t\t{\n"
        "\t\t\tc.y = a[1];\n"
        "\t\t\tc.z = a[2];\n"
        "\t\t}\n"
        "\tdefault:\n"
        "\t\tc.w = 0\n"
        "\t};\n"
        "\twhile( n > 0 ) {\n"
        "\t\tn--1\n"
        "\t};\n"
        "\tdo {\n"
        "\t\t{\n"
        "\t\t\tn += 2;\n"
        "\t\t\tc.x += 0.25;\n"
        "\t\t}\n"
        "\t} while( n < 10 );\n"
        "\ttrace(\"value\", c, null, true);\n"
        "\tout3 = v3 * m3 + v3 * m34;\n"
        "\toutput.color = c * m4 + texture2D(tex, input.uv) + textureCube(cube, v3) + vec4(channelRead(ch, v2));\n"
        "}\n"
        "\n";
    // "n--1" is n - -1 written without blanks by nobody; the printer writes "n - -1".
    std::string source = text;
    // The placeholder is swapped before parsing, because "n--1" is not a form the printer gives
    // back. If it ever vanished from the text, find would return npos and replace would throw
    // instead of testing something else.
    source.replace(source.find("n--1"), 4, "n = n - -1");
    std::string canonical = source;
    // Checking comes before printing on purpose of the comparison below: it turns the 2 of "f * 2"
    // into a float constant, and the printed text must still say 2.
    auto s = langParseChecked(source);
    EXPECT_EQ(Parser::print(s), canonical);
    // The tree on its own prints to the same text here, since this source has no class line and no
    // initial values for the parser's own print to add.
    EXPECT_EQ(Printer::shaderToString(*s.tree).utf8(), canonical);
    // Printed twice, read twice: the same text.
    auto again = langParseChecked(Parser::print(s));
    EXPECT_EQ(Parser::print(again), canonical);
}

TEST(HxslParser, ClassLineAndInitialValuesPrintBack) {
    const std::string text =
        "class test.shader.Line;\n\n"
        "@param var c : Vec4 = vec4(1, 0.5, 0.25, 1);\n"
        "@param var k : Float = -2;\n\n"
        "function fragment() : Void {\n\tc.x = k;\n}\n\n";
    // This source is parsed without being checked, so the names, the initial values and the
    // printed text all come from the parser alone.
    auto s = Parser::parse(text, "Line.hxsl");
    // The name comes from the class line and not from the file name passed to the parser, and the
    // tree takes it over as well.
    EXPECT_EQ(s.className.utf8(), "test.shader.Line");
    EXPECT_TRUE(s.baseName.isNull());
    EXPECT_EQ(s.tree->name.utf8(), "test.shader.Line");
    // The initial values of c and k are kept beside the tree, one entry each, and printing puts
    // them back after the types.
    EXPECT_EQ(s.defaults.size(), 2u);
    EXPECT_EQ(Parser::print(s), text);
}

TEST(HxslParser, PositionsAndVariablesShared) {
    std::string text = "@param var a : Float;\n@output var o : {var x : Float};\n\nfunction fragment() : Void {\n\to.x = a * 2;\n}\n";
    auto s = langParseChecked(text);
    auto& body = *s.tree->funs[0]->expr;
    // The assignment is the first statement of the body: e1 is the target o.x and e2 the product,
    // whose own e1 and e2 are a and 2.
    auto& assign = *body.list[0];
    // Byte offsets of the first character and just past the last one.
    auto at = [&](const ShaderExpr& e) { return text.substr(size_t(e.p.min), size_t(e.p.max - e.p.min)); };
    // A block's range takes in both braces, while a statement's range stops before its semicolon.
    EXPECT_EQ(at(body), "{\n\to.x = a * 2;\n}");
    EXPECT_EQ(at(assign), "o.x = a * 2");
    EXPECT_EQ(at(*assign.e1), "o.x");
    // The checker has made this literal a float by now, yet it still points at the characters it
    // was read from.
    EXPECT_EQ(at(*assign.e2->e2), "2");
    EXPECT_EQ(assign.p.file.utf8(), "test.hxsl");
    // A read is the declared variable itself; a field read is the field's own variable.
    EXPECT_EQ(assign.e2->e1->v, s.tree->vars[0]);
    // The read holds the same object as the declaration, not a copy with an equal name, so a
    // change to the declared variable shows in its reads.
    EXPECT_EQ(assign.e1->v, s.tree->vars[1]->type.fields()[0]);
    EXPECT_EQ(assign.e1->v->parent, s.tree->vars[1].get());
    // Negative ids, one per variable.
    EXPECT_LT(s.tree->vars[0]->id, 0);
    EXPECT_NE(s.tree->vars[0]->id, s.tree->vars[1]->id);
    // The source has no keyword for the stage; the kind follows from the function being called
    // fragment.
    EXPECT_EQ(s.tree->funs[0]->kind, FunctionKind::Fragment);
}

TEST(HxslChecker, TypesOfExpressions) {
    struct Row { const char* expr; const char* type; };
    // Some results need care. Integer operands stay Int through arithmetic, clamp and mod, but one
    // float makes the whole expression Float. A scalar spreads over a vector, as in min(v2, 1).
    // Comparing two Vec4 gives Vec4 and not a boolean vector. A single Float can be swizzled, and
    // a Vec3 times a Mat3x4 stays a Vec3.
    const Row rows[] = {
        {"f + 1", "Float"},           {"i + 1", "Int"},             {"i / 2 * 3", "Int"},
        {"v3 * m3", "Vec3"},          {"v3 * m34", "Vec3"},         {"v4 * m4", "Vec4"},
        {"m4 * m4", "Mat4"},          {"f * v3", "Vec3"},           {"v2 - 1", "Vec2"},
        {"v4.xy", "Vec2"},            {"v4.x", "Float"},            {"f.xxx", "Vec3"},
        {"v4 < v4", "Vec4"},          {"f < 1", "Bool"},            {"i == 2", "Bool"},
        {"flag && !flag", "Bool"},    {"dot(v3, v3)", "Float"},     {"cross(v3, v3)", "Vec3"},
        {"mix(v3, v3, 0.5)", "Vec3"}, {"clamp(f, 0, 1)", "Float"},  {"clamp(i, 0, 3)", "Int"},
        {"min(v2, 1)", "Vec2"},       {"mod(f, 2)", "Float"},       {"mod(i, 2)", "Int"},
        {"pow(v3, v3)", "Vec3"},      {"step(0.5, v4)", "Vec4"},    {"smoothstep(0, 1, v2)", "Vec2"},
        {"length(v2)", "Float"},      {"normalize(v3)", "Vec3"},    {"reflect(v3, v3)", "Vec3"},
        {"texture2D(tex, v2)", "Vec4"}, {"textureCube(cube, v3)", "Vec4"}, {"texture2DLod(tex, v2, 0)", "Vec4"},
        {"vec4(v3, 1)", "Vec4"},      {"vec4(v2, v2)", "Vec4"},     {"vec3(1)", "Vec3"},
        {"ivec2(1, 2)", "IVec2"},     {"bVec2(flag, true)", "BVec2"},   {"ivec3(1, 2, 3)", "IVec3"}, {"mat3(m4)", "Mat3"},
        {"mat3x4(m4)", "Mat3x4"},     {"toInt(f)", "Int"},          {"toFloat(i)", "Float"},
        {"pack(f)", "Vec4"},          {"unpack(v4)", "Float"},      {"unpackNormal(v4)", "Vec3"},
        {"packNormal(v3)", "Vec4"},   {"channelRead(ch, v2)", "Float"}, {"saturate(v4)", "Vec4"},
        {"m4[2]", "Vec4"},            {"m34[1]", "Vec4"},           {"arr[i]", "Float"},
        {"v3[0]", "Float"},           {"-i", "Int"},                {"(f)", "Float"},
        {"[1, 2.5, f]", "Float[3]"},  {"global.time * 2", "Float"},
    };
    for (auto& r : rows) {
        // The variable is declared without a type, so it has to take the one the checker finds for
        // the expression.
        std::string text = std::string(LANG_DECLS) + "function fragment() : Void {\n\tvar x = " + r.expr + ";\n}\n";
        try {
            auto s = langParseChecked(text);
            auto& decl = *s.tree->funs[0]->expr->list[0];
            // The type is looked at twice, on the initial expression and on the variable that
            // inferred its type from it.
            EXPECT_EQ(Tools::toString(decl.e1->t).utf8(), r.type) << r.expr;
            EXPECT_EQ(Tools::toString(decl.v->type).utf8(), r.type) << r.expr;
        } catch (const rt::Error& e) {
            // A row that fails is caught here so the later rows still run; the text is read a
            // second time to get the message with its position.
            ADD_FAILURE() << r.expr << ": " << langErrorOf(text);
        }
    }
}

TEST(HxslChecker, IntLiteralsBecomeFloatsWhereFloatsAreWanted) {
    auto s = langParseChecked(std::string(LANG_DECLS) + "function fragment() : Void {\n\tl4 = vec4(v2, 0, -1) * 2;\n}\n");
    auto& assign = *s.tree->funs[0]->expr->list[0];
    // The product's left side is the vec4 call, whose list holds v2, 0 and -1 at indexes 0, 1 and
    // 2.
    auto& vec = *assign.e2->e1;
    EXPECT_TRUE(vec.list[1]->c == Const::cfloat(0));
    // The -1 is a minus applied to the literal 1, so the conversion has to reach both: the outer
    // node becomes Float and the inner constant becomes 1.0.
    EXPECT_EQ(vec.list[2]->t.kind, TypeKind::TFloat);
    EXPECT_TRUE(vec.list[2]->e1->c == Const::cfloat(1));
    EXPECT_TRUE(assign.e2->e2->c == Const::cfloat(2));
    // Whole floats print without a decimal point, so the conversion leaves no trace in the text.
    EXPECT_EQ(Printer::toString(assign).utf8(), "l4 = vec4(v2, 0, -1) * 2");
}

// Errors point at the text: file:line:column (the statement under test is on line 20).
TEST(HxslChecker, ErrorsWithTheirPositions) {
    struct Row { const char* stmt; const char* error; };
    // A tab counts as one column, so a statement starts at column 2 and in "l4 = foo" the unknown
    // name is at 7. A wrong field is reported at the field's name, a forbidden write at its
    // target, and a type mismatch at the value that has the wrong type.
    const Row rows[] = {
        {"l4 = foo", "test.hxsl:20:7: Unknown variable foo"},
        {"l4 = output.colour", "test.hxsl:20:14: output has no field colour"},
        {"var x = dot(v3, v2)", "test.hxsl:20:10: Invalid arguments for dot(Vec3, Vec2)"},
        {"input.uv = v2", "test.hxsl:20:2: Cannot write to input input.uv"},
        {"f = 1", "test.hxsl:20:2: Cannot write to parameter f"},
        {"l4.xy = v2.zz", "test.hxsl:20:10: Swizzle .zz is out of range for Vec2"},
        {"l4.xx = v2", "test.hxsl:20:2: Invalid write mask .xx"},
        {"var k : Int = f", "test.hxsl:20:16: Float should be Int"},
        {"l4 = v3", "test.hxsl:20:7: Vec3 should be Vec4"},
        {"out3 = v3 * m4", "test.hxsl:20:9: Cannot apply * to Vec3 and Mat4"},
        {"if( f ) discard", "test.hxsl:20:6: Float should be Bool"},
        {"var x = arr[4]", "test.hxsl:20:10: Index 4 is out of range for Float[4]"},
        {"break", "test.hxsl:20:2: break outside a loop"},
        {"return 1", "test.hxsl:20:2: Function fragment returns no value"},
        {"l4 = texture2D(tex)", "test.hxsl:20:7: Invalid arguments for texture2D(Sampler2D)"},
        {"undefinedFunction(1)", "test.hxsl:20:2: Unknown function undefinedFunction"},
        {"var x = 1 +", "test.hxsl:20:13: Unexpected ';'"},
        {"var x : Vec5", "test.hxsl:20:10: Unknown type Vec5"},
        {"l4 = v4.q", "test.hxsl:20:10: Invalid swizzle .q"},
        {"l4 = vec4(v3)", "test.hxsl:20:7: Invalid arguments for vec4(Vec3)"},
    };
    for (auto& r : rows) {
        std::string text = std::string(LANG_DECLS) + "function fragment() : Void {\n\t" + r.stmt + ";\n}\n";
        EXPECT_EQ(langErrorOf(text), r.error) << r.stmt;
    }
    // Several statements: every error, in source order.
    std::string text = std::string(LANG_DECLS) + "function fragment() : Void {\n\tf = 1;\n\tl4 = v3;\n}\n";
    auto s = Parser::parse(text, "test.hxsl");
    // The checker goes on after the bad write in the first statement, so the second statement is
    // still examined.
    auto errors = Checker::checkAll(s);
    // The count must hold before the second error is read by index, so a mismatch ends the test
    // here.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(Parser::describe(*errors[1], text), "test.hxsl:21:7: Vec3 should be Vec4");
}

}  // namespace hxsl_lang_test
