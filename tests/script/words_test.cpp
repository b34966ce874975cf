// The failures of a script as its author reads them: at the script's line, in words that say what
// was found and, where it helps, what was expected; the error values that code catching a failure
// compares stay those of the language.
#include <gtest/gtest.h>

#include <string>

#include "hscript/Words.h"
#include "rt/Enum.h"
#include "script_helpers.h"

namespace words_test {

using namespace hscript;
using rt::String;
using rt::Value;

namespace {

// "line: words" of the failure of a script's parse or run, as the script tool tells it; the value
// raised, as code that catches it reads it, after " | ".
std::string told(const std::string& src) {
    Parser p;
    ExprRef tree;
    try {
        tree = p.parseString(String(src));
    } catch (const rt::Error& e) {
        return std::to_string(p.line) + ": " + parseFailureWords(e, p.line, src).utf8() + " | " + e.message().utf8();
    }
    auto in = rt::create<Interp>();
    std::string out = "(no failure)";
    try {
        in->execute(tree);
    } catch (const rt::Error& e) {
        out = std::to_string(in->line()) + ": " + failureWords(e).utf8() + " | " + e.message().utf8();
    }
    in->dispose();
    return out;
}

}  // namespace

TEST(FailureWords, ParseAndRunFailuresAtTheirLineInWords) {
    struct Row {
        std::string src;
        const char* told;
    };
    const Row rows[] = {
        // What the parser met, and what it wanted where one token only would do.
        {"var a = 1;\nvar b = }\n", "2: unexpected '}' | EUnexpected(})"},
        {"var a = 1;\nif (a { a = 2; }\n", "2: unexpected '{', where ')' was expected | EUnexpected({)"},
        {"var a = 1;\nvar b = 2 c;\n", "2: unexpected 'c', where ';' was expected | EUnexpected(c)"},
        {"var x = 1;\nvar = 3;\n", "2: unexpected '=', where a name was expected | EUnexpected(=)"},
        {"var s = 'a' 'b';", "1: unexpected \"b\", where ';' was expected | EUnexpected(b)"},
        {"function f() {\n  if (true) {\n    f();\n", "4: the script ends too soon: the '{' of line 2 is never closed | EUnexpected(<eof>)"},
        {"var a = ", "1: the script ends too soon | EUnexpected(<eof>)"},
        // Characters, bytes and escapes.
        {"var a = 1;\nvar b = \xff;\n", "2: a byte that is not text (0xFF) | EInvalidChar(65533)"},
        {"var a = 1;\nvar b = \xc3(;\n", "2: a byte that is not text (0xC3) | EInvalidChar(65533)"},
        {"var a = $;", "1: unexpected character '$' | EInvalidChar(36)"},
        {"var a = 1;\nvar s = 'a\\q';", "2: '\\q' is no escape of a string: \\n, \\r, \\t, \\\", \\' and \\\\ are | EInvalidChar(113)"},
        {"var a = 1;\nvar s = 'abc;\n\n", "2: a string begun here is never closed | EUnterminatedString"},
        {"var a = 1; /* note\n\n", "1: a comment begun here with '/*' is never closed by '*/' | EUnterminatedComment"},
        {"#if mobile\nvar a = 1;\n", "3: an '#if' that no '#end' closes | EInvalidPreprocessor(Unclosed)"},
        // Run failures.
        {"var a = 1;\nnoSuchApi(2);\n", "2: noSuchApi is not a name the script knows | EUnknownVariable(noSuchApi)"},
        {"var a = [1, 2, 3];\na[2000000000] = 1;\n", "2: index 2000000000 is outside the array (length 3) | OutsideBounds"},
        {"var a = [1, 2, 3];\nvar i = -1;\na[i] = 1;\n", "3: index -1 is outside the array (length 3) | OutsideBounds"},
        {"var Math = {PI: 3.14};\nMath.sin(2);\n", "2: Math has no method sin | Invalid function null"},
        {"var o = {x: 1};\no.nope(2);\n", "2: o has no method nope | Invalid function null"},
        {"var o = {x: {y: 2}};\no.x.y(2);\n", "2: o.x.y is 2, not a function | Invalid function 2"},
        {"var f = null;\nf(1);\n", "2: f is null, not a function | Invalid function null"},
        {"var o = null;\no.x = 1;\n", "2: x of null: what stands before '.x' is null | EInvalidAccess(x)"},
        {"var a = 1;\nfor (i in 5) a++;\n",
         "2: 5 is nothing a for loop can walk through (an array, a map, a range or an iterator) | EInvalidIterator(5)"},
        {"var a = 1;\n(a) = 2;\n", "2: '=' needs a variable, a field or an element to change | EInvalidOp(=)"},
        {"var a = 1;\na +- 2;\n", "2: '+-' is no operator of the language | EInvalidOp(+-)"},
        {"var a = 1 => 2;", "1: '=>' stands only between a key and its value in a map literal [key => value] | EInvalidOp(=>)"},
        {"function f(a) { return a; }\nf();\n", "2: Invalid number of parameters. Got 0, required 1 for function 'f' | ECustom(Invalid number of parameters. Got 0, required 1 for function 'f')"},
    };
    for (auto& r : rows) EXPECT_EQ(told(r.src), r.told) << r.src;
}

// A script that catches a failure still gets the language's value, whatever the words say.
TEST(FailureWords, AScriptCatchesTheValueNotTheWords) {
    EXPECT_EQ(scripttest::typed("var a = [1]; var r = null; try { a[-5] = 1; } catch (e : Dynamic) { r = e; } r"),
              "String:OutsideBounds");
    EXPECT_EQ(scripttest::typed("var o = {}; var r = null; try { o.m(); } catch (e : Dynamic) { r = e; } r"),
              "String:Invalid function null");
}

}  // namespace words_test
