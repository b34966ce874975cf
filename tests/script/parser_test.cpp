// The tokenizer and the parser: tokens and lines, precedence, every form, error texts.
#include <gtest/gtest.h>

#include <chrono>

#include "rt/Stack.h"
#include "script_helpers.h"

namespace parser_test {

using namespace hscript;
using namespace scripttest;
using rt::String;

namespace {

std::string tokens(const char* src, bool json = false) {
    Parser p;
    p.allowJSON = json;
    p.initParser();
    p.setInput(String(src));
    std::string out;
    for (int i = 0; i < 64; i++) {
        Token t = p.token();
        if (!out.empty()) out += " ";
        if (t.is(TokenKind::TConst)) out += t.c.typeName().utf8() + ":";
        out += Parser::tokenString(t).utf8();
        if (t.is(TokenKind::TEof)) break;
    }
    return out;
}

std::string parseFailure(const char* src, int* line = nullptr) {
    Parser p;
    std::string text = failure([&] { p.parseString(String(src)); });
    if (line) *line = p.line;
    return text;
}

TEST(Tokenizer, Tokens) {
    struct Row {
        const char* src;
        const char* tokens;
    } rows[] = {
        {"", "<eof>"},
        {"a+-1", "a +- Int:1 <eof>"},
        {"x+=1", "x += Int:1 <eof>"},
        {"a>>>=b", "a >>>= b <eof>"},
        {"a=>b", "a => b <eof>"},
        {"a = -1", "a = - Int:1 <eof>"},
        {"a=-1", "a = - Int:1 <eof>"},
        {"12 1.5 .25 3000000000 0x1F 0xFFFFFFFF", "Int:12 Float:1.5 Float:0.25 Float:3000000000 Int:31 Int:-1 <eof>"},
        {"1.5e3 2e5 1.5e-3", "Float:1500 Float:200000 Float:0.0015 <eof>"},
        {"0...5", "Int:0 ... Int:5 <eof>"},
        {"1.y", "Float:1 y <eof>"},
        {"'say \"hi\"' \"it's\"", "String:say \"hi\" String:it's <eof>"},
        {"a // comment\nb", "a b <eof>"},
        {"a /* x\ny */ b /**/ c", "a b c <eof>"},
        {"a // to the end", "a <eof>"},
        {"( ) { } [ ] , ; : ? .", "( ) { } [ ] , ; : ? . <eof>"},
        {"@:meta @x", "@:meta @x <eof>"},
        {"#foo", "#foo <eof>"},
        {"#if x a #else b #end c", "b c <eof>"},
        {"#if !x a #end", "a <eof>"},
        {"#if x a #elseif !x b #else c #end", "b <eof>"},
        {"#if x #if y a #end b #else c #end", "c <eof>"},
        {"#if (x || !y) a #end", "a <eof>"},
    };
    for (auto& r : rows) EXPECT_EQ(tokens(r.src), r.tokens) << r.src;
}

TEST(Tokenizer, EndOfInputRepeats) {
    Parser p;
    p.initParser();
    p.setInput(String(""));
    for (int i = 0; i < 3; i++) EXPECT_TRUE(p.token().is(TokenKind::TEof));
}

TEST(Tokenizer, Strings) {
    EXPECT_EQ(run("'a\\nb'").asString().view(), std::u16string_view(u"a\nb"));
    EXPECT_EQ(run("'\\t\\\\\\''").asString().view(), std::u16string_view(u"\t\\'"));
    EXPECT_EQ(run("'é'").asString().view(), std::u16string_view(u"é"));
    EXPECT_EQ(failure([] { tokens("'\\u0041'"); }), "EInvalidChar(117)");
    EXPECT_EQ(tokens("'\\u0041\\/'", true), "String:A/ <eof>");
}

TEST(Tokenizer, Errors) {
    struct Row {
        const char* src;
        const char* error;
        int line;
    } rows[] = {
        {"$", "EInvalidChar(36)", 1},
        {"1x", "EInvalidChar(120)", 1},
        {"1.5e+3", "EInvalidChar(101)", 1},
        {"1..5", "EInvalidChar(46)", 1},
        {"a\né", "EInvalidChar(233)", 2},
        {"\n'abc\n\n", "EUnterminatedString", 2},
        {"a\n/* x\n\n", "EUnterminatedComment", 2},
        {"'\\/'", "EInvalidChar(47)", 1},
        {"#end", "EUnexpected(#end)", 1},
        {"#if x a", "EInvalidPreprocessor(Unclosed)", 1},
        {"#if (1) a #end", "EInvalidPreprocessor(Can't eval EConst)", 1},
        {"1.x", "EInvalidChar(120)", 1},
        {"#if ; #end", "EUnexpected(;)", 1},
    };
    for (auto& r : rows) {
        int line = 0;
        EXPECT_EQ(parseFailure(r.src, &line), r.error) << r.src;
        EXPECT_EQ(line, r.line) << r.src;
    }
}

TEST(Tokenizer, ResumeErrorsEndsAtEndOfInput) {
    for (const char* src : {"$$ a", "'abc", "/* abc", "#if (1) a #end b", "1..5 $"}) {
        Parser p;
        p.resumeErrors = true;
        p.initParser();
        p.setInput(String(src));
        int n = 0;
        while (!p.token().is(TokenKind::TEof) && n < 100) n++;
        EXPECT_LT(n, 100) << src;
    }
}

TEST(Parser, Precedence) {
    struct Row {
        const char* src;
        const char* tree;
    } rows[] = {
        {"1 + 2 * 3", "EBinop(+,EConst(CInt(1)),EBinop(*,EConst(CInt(2)),EConst(CInt(3))))"},
        {"a - b - c", "EBinop(-,EBinop(-,EIdent(a),EIdent(b)),EIdent(c))"},
        {"a = b = c", "EBinop(=,EIdent(a),EBinop(=,EIdent(b),EIdent(c)))"},
        {"a * b % c", "EBinop(*,EIdent(a),EBinop(%,EIdent(b),EIdent(c)))"},
        {"x == 1 | 2", "EBinop(==,EIdent(x),EBinop(|,EConst(CInt(1)),EConst(CInt(2))))"},
        {"a && b || c", "EBinop(||,EBinop(&&,EIdent(a),EIdent(b)),EIdent(c))"},
        {"a + b ? c : d", "ETernary(EBinop(+,EIdent(a),EIdent(b)),EIdent(c),EIdent(d))"},
        {"x = c ? 1 : 2", "EBinop(=,EIdent(x),ETernary(EIdent(c),EConst(CInt(1)),EConst(CInt(2))))"},
        {"-a + b", "EBinop(+,EUnop(-,true,EIdent(a)),EIdent(b))"},
        {"-5", "EConst(CInt(-5))"},
        {"-a.b(c)", "EUnop(-,true,ECall(EField(EIdent(a),b),[EIdent(c)]))"},
        {"!a && b", "EBinop(&&,EUnop(!,true,EIdent(a)),EIdent(b))"},
        {"a++", "EUnop(++,false,EIdent(a))"},
        {"0...n + 1", "EBinop(...,EConst(CInt(0)),EBinop(+,EIdent(n),EConst(CInt(1))))"},
        {"a+-1", "EBinop(+-,EIdent(a),EConst(CInt(1)))"},
    };
    for (auto& r : rows) EXPECT_EQ(tree(r.src), r.tree) << r.src;
}

TEST(Parser, Forms) {
    struct Row {
        const char* src;
        const char* tree;
    } rows[] = {
        {"", "EBlock([])"},
        {"a; b", "EBlock([EIdent(a),EIdent(b)])"},
        {"x -> x * 2", "EFunction([{name : x, t : null, opt : null, value : null}],EReturn(EBinop(*,EIdent(x),EConst(CInt(2)))),null,null)"},
        {"(x) -> x", "EFunction([{name : x, t : null, opt : null, value : null}],EReturn(EIdent(x)),null,null)"},
        {"(a, b) -> a", "EFunction([{name : a, t : null, opt : null, value : null},{name : b, t : null, opt : null, value : null}],EReturn(EIdent(a)),null,null)"},
        {"(a : Int) -> a", "EFunction([{name : a, t : CTPath([Int],null), opt : null, value : null}],EReturn(EIdent(a)),null,null)"},
        {"(a : Array<Int>)", "ECheckType(EIdent(a),CTPath([Array],[CTPath([Int],null)]))"},
        {"(f : Int -> Int -> Bool)", "ECheckType(EIdent(f),CTFun([CTPath([Int],null),CTPath([Int],null)],CTPath([Bool],null)))"},
        {"{}", "EObject([])"},
        {"{ a : 1 }", "EObject([{name : a, e : EConst(CInt(1))}])"},
        {"{ a; }", "EBlock([EIdent(a)])"},
        {"[1 2 3]", "EArrayDecl([EConst(CInt(1)),EConst(CInt(2)),EConst(CInt(3))])"},
        {"[1, 2, 3,]", "EArrayDecl([EConst(CInt(1)),EConst(CInt(2)),EConst(CInt(3))])"},
        {"[for (i in 0...3) i]",
         "EBlock([EVar(__a_0,null,EArrayDecl([])),EFor(i,EBinop(...,EConst(CInt(0)),EConst(CInt(3))),ECall(EField(EIdent(__a_0),push),[EIdent(i)])),EIdent(__a_0)])"},
        {"[while (c) x]; [while (c) y]",
         "EBlock([EBlock([EVar(__a_0,null,EArrayDecl([])),EWhile(EParent(EIdent(c)),ECall(EField(EIdent(__a_0),push),[EIdent(x)])),EIdent(__a_0)]),EBlock([EVar(__a_1,null,EArrayDecl([])),EWhile(EParent(EIdent(c)),ECall(EField(EIdent(__a_1),push),[EIdent(y)])),EIdent(__a_1)])])"},
        {"if (c) a; else b", "EIf(EIdent(c),EIdent(a),EIdent(b))"},
        {"if (c) a; b", "EBlock([EIf(EIdent(c),EIdent(a),null),EIdent(b)])"},
        {"var a = 1, b = 2;", "EBlock([EVar(a,null,EConst(CInt(1))),EVar(b,null,EConst(CInt(2)))])"},
        {"do x while (c)", "EDoWhile(EParent(EIdent(c)),EIdent(x))"},
        {"while (c) (f)(x) y", "EWhile(ECall(ECall(EParent(EIdent(c)),[EIdent(f)]),[EIdent(x)]),EIdent(y))"},
        {"function f(a, ?b) {}", "EFunction([{name : a, t : null, opt : null, value : null},{name : b, t : null, opt : true, value : null}],EObject([]),f,null)"},
        {"inline function() return;", "EFunction([],EReturn(null),null,null)"},
        {"new a.b.C(1)", "ENew(a.b.C,[EConst(CInt(1))])"},
        {"try x catch (e : Dynamic) y", "ETry(EIdent(x),e,null,EIdent(y))"},
        {"throw x", "EThrow(EIdent(x))"},
        {"switch (x) { case 1, 2: a; b; case 3: default: c; }",
         "ESwitch(EParent(EIdent(x)),[{values : [EConst(CInt(1)),EConst(CInt(2))], expr : EBlock([EIdent(a),EIdent(b)])},{values : [EConst(CInt(3))], expr : EBlock([])}],EIdent(c))"},
        {"a[1].b(2)", "ECall(EField(EArray(EIdent(a),EConst(CInt(1))),b),[EConst(CInt(2))])"},
        {"for (i in x) { break; continue; }", "EFor(i,EIdent(x),EBlock([EBreak,EContinue]))"},
        {"f(a, b)", "ECall(EIdent(f),[EIdent(a),EIdent(b)])"},
        {"{ x; } (a)", "EBlock([EBlock([EIdent(x)]),EParent(EIdent(a))])"},
    };
    for (auto& r : rows) EXPECT_EQ(tree(r.src), r.tree) << r.src;
}

TEST(Parser, OptionsForTypesAndMetadata) {
    Parser p;
    p.allowTypes = true;
    p.allowMetadata = true;
    EXPECT_EQ(toText(p.parseString(String("@:keep(1) var a : { x : Int, var y : Float; } = 1")).get()).utf8(),
              "EMeta(:keep,[EConst(CInt(1))],EVar(a,CTAnon([{name : x, t : CTPath([Int],null)},{name : y, t : CTPath([Float],null)}]),EConst(CInt(1))))");
    EXPECT_EQ(failure([&] { p.parseString(String("(f : (a : Int = 1) -> Int)")); }),
              "ECustom(Default values not allowed in function types)");
}

TEST(Parser, Errors) {
    struct Row {
        const char* src;
        const char* error;
    } rows[] = {
        {"}", "EUnexpected(})"},
        {"f(a,)", "EUnexpected())"},
        {"var a : Int = 1", "EUnexpected(:)"},
        {"function f() { return }", "EUnexpected(})"},
        {"a\nb", "EUnexpected(b)"},
        {"try x catch (e : String) y", "EUnexpected(String)"},
        {"switch (x) { default: a; default: b }", "EUnexpected(default)"},
        {"@meta x", "EUnexpected(@meta)"},
        {"else", "EUnexpected(else)"},
        {"inline x", "EUnexpected(inline)"},
        {"(a + b, c) -> a", "EUnexpected(,)"},
        {"1 +", "EUnexpected(<eof>)"},
        {"(", "EUnexpected(<eof>)"},
    };
    for (auto& r : rows) EXPECT_EQ(parseFailure(r.src), r.error) << r.src;
}

TEST(Parser, LineOfFailure) {
    int line = 0;
    EXPECT_EQ(parseFailure("a;\nb;\nc d", &line), "EUnexpected(d)");
    EXPECT_EQ(line, 3);
    EXPECT_EQ(hscript::errorKind(makeError(ErrorKind::EUnexpected, rt::Value(String("x")))), int(ErrorKind::EUnexpected));
}

// Long operator chains parse in time linear in their length, with the usual grouping: the left
// operand of each operator is rotated into the tree to its right without walking that tree.
TEST(Parser, LongOperatorChainsParseInLinearTime) {
    // Sanitizer builds run several times slower: shorter chains there (still hours when quadratic).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int scale = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    const int scale = 5;
#else
    const int scale = 1;
#endif
#else
    const int scale = 1;
#endif
    auto chain = [](int n, const char* op, const char* operand) {
        std::string s = operand;
        for (int i = 1; i < n; i++) (s += op) += operand;
        return s;
    };
    auto parse = [](const std::string& text) {
        Parser p;
        return p.parseString(String(text.c_str()));
    };
    auto start = std::chrono::steady_clock::now();
    {
        // A million terms (release builds): equal priorities group to the left.
        const int n = 1000000 / scale;
        ExprRef e = parse(chain(n, "+", "1"));
        int depth = 0;
        for (const Expr* x = e.get(); x->kind == ExprKind::EBinop; x = x->e1.get(), depth++)
            ASSERT_EQ(x->e2->kind, ExprKind::EConst);
        EXPECT_EQ(depth, n - 1);
    }
    {
        // Assignments group to the right; mixed priorities and prefix operators keep their places.
        const int n = 100000 / scale;
        ExprRef e = parse(chain(n, " = ", "a"));
        int depth = 0;
        for (const Expr* x = e.get(); x->kind == ExprKind::EBinop; x = x->e2.get(), depth++)
            ASSERT_EQ(x->e1->kind, ExprKind::EIdent);
        EXPECT_EQ(depth, n - 1);
        e = parse(chain(n, " - ", "-a * b"));
        depth = 0;
        EXPECT_EQ(toText(e->e2.get()), String("EBinop(*,EUnop(-,true,EIdent(a)),EIdent(b))"));
        for (const Expr* x = e.get(); x->kind == ExprKind::EBinop && eqAscii(x->name, "-"); x = x->e1.get(), depth++)
            ASSERT_TRUE(eqAscii(x->e2->name, "*") && x->e2->e1->kind == ExprKind::EUnop);
        EXPECT_EQ(depth, n - 1);
        e = parse(chain(n, " ? a : ", "c + d"));
        depth = 0;
        for (const Expr* x = e.get(); x->kind == ExprKind::ETernary; x = x->e3.get(), depth++)
            ASSERT_TRUE(x->e1->kind == ExprKind::EBinop && x->e2->kind == ExprKind::EIdent);
        EXPECT_EQ(depth, n - 1);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Hours when each operator walked the tree to its right; minutes only on a machine loaded
    // by other processes.
    EXPECT_LT(seconds, 300.0);
    // Short chains mixing everything group as the operators say.
    EXPECT_EQ(tree("a = b + c * d - e ? f : g = h"),
              "EBinop(=,EIdent(a),ETernary(EBinop(-,EBinop(+,EIdent(b),EBinop(*,EIdent(c),EIdent(d))),EIdent(e)),"
              "EIdent(f),EBinop(=,EIdent(g),EIdent(h))))");
    EXPECT_EQ(tree("-a * b % c + d"),
              "EBinop(+,EBinop(*,EUnop(-,true,EIdent(a)),EBinop(%,EIdent(b),EIdent(c))),EIdent(d))");
}

TEST(Parser, DeepNestingFailsCleanly) {
    // On a small stack, so that the check of the room left is what stops it.
    std::string deep(200000, '(');
    std::string text;
    rt::runWithStack(size_t(2) << 20, [&] {
        text = parseFailure(deep.c_str());
        return 0;
    });
    EXPECT_EQ(text, "Stack overflow");
    std::string comments;
    for (int i = 0; i < 100000; i++) comments += "//\n#if x #end ";
    EXPECT_EQ(tree(comments.c_str()), "EBlock([])");
}

}  // namespace

}  // namespace parser_test
