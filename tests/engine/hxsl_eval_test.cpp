// Specialisation: folding by the constants' values, dead branches, call expansion with returns,
// unrolled loops, switches, channel reads, sized arrays, the depth limit and the installed factory.
#include <gtest/gtest.h>

#include <map>

#include "failure.h"
#include "hxsl/Checker.h"
#include "hxsl/Eval.h"
#include "hxsl/Parser.h"
#include "hxsl/Printer.h"
#include "hxsl/Tools.h"
#include "rt/Trace.h"

namespace hxsl_eval_test {

using namespace hxsl;
using test::failure;

namespace {

// Checks specialisation by comparing printed text. Each fragment body is put after one shared set
// of declarations, parsed and checked, then evaluated with constants chosen by name, and the
// resulting fragment is printed back as source. Failures come back as text through the same
// helper, so a row can expect either a result or an error. A few tests go to the trees themselves,
// where the identity of a variable matters and text would not show it.
const char* const EVAL_DECLS =
    "@const @param var c : Bool;\n"
    "@const @param var k : Int;\n"
    "@param var p : Float;\n"
    "@param var arr : Float[3];\n"
    "@global var ch : Channel;\n"
    "@param var uv : Vec2;\n"
    "@local var x : Float;\n"
    "@local var n : Int;\n"
    "\n"
    "function f( var a : Float ) : Float {\n"
    "\tif( a > 0 ) return a;\n"
    "\treturn -a;\n"
    "}\n"
    "function early( var a : Float ) : Float {\n"
    "\treturn a;\n"
    "\tx = 2;\n"
    "}\n"
    "function looped( var a : Float ) : Float {\n"
    "\tfor( i in 0 ... 2 ) return a;\n"
    "\treturn a;\n"
    "}\n"
    "function r( var a : Float ) : Float {\n"
    "\treturn r(a);\n"
    "}\n";

using EvalConsts = std::map<std::string, Const>;

// The extra declarations go after the shared ones, so the shared variables keep indices 0 to 7 in
// the tree and the first extra one is index 8. The fragment is declared last, which lets tests
// reach it as the last function. The tree must pass the checker before it is evaluated.
ShaderSource evalSource(const std::string& body, const std::string& extraDecls = "") {
    auto s = Parser::parse(std::string(EVAL_DECLS) + extraDecls + "function fragment() : Void {\n" + body + "\n}\n", "eval.hxsl");
    Checker::check(s);
    return s;
}

// Constants have to be set before eval runs. Only the tree's top-level variables are looked up,
// and a name in the map that matches none of them is ignored.
rt::Ref<ShaderTree> evalSpecialise(const ShaderSource& s, const EvalConsts& consts) {
    Eval ev;
    ev.inlineCalls = true;
    for (auto& v : s.tree->vars) {
        auto it = consts.find(v->name.utf8());
        if (it != consts.end()) ev.setConstant(*v, it->second);
    }
    return ev.eval(*s.tree);
}

// The specialised fragment body as printed text, or the failure text (file:line:column: message
// for an error with a position).
std::string evalFragment(const std::string& body, const EvalConsts& consts) {
    std::string text = std::string(EVAL_DECLS) + "function fragment() : Void {\n" + body + "\n}\n";
    try {
        auto t = evalSpecialise(evalSource(body), consts);
        for (auto& fn : t->funs)
            if (fn->ref->name == "fragment") return Printer::toString(*fn->expr).utf8();
        return "(no fragment)";
    } catch (const rt::Error& e) {
        // Errors without a position, such as the one for an unsupported switch constant, fall
        // through to the bare message.
        if (auto he = e.as<Error>(); he && he->hasPos) return Parser::describe(*he, text);
        return e.message().utf8();
    }
}

}  // namespace

TEST(HxslEval, FoldsConstantsAndDropsDeadBranches) {
    struct Row { const char* body; EvalConsts consts; const char* result; };
    // Integer results are clamped, not wrapped: 2147483647 * 2 and 5 / 0 both give 2147483647.
    // Division truncates towards zero and a remainder takes the sign of the dividend. Shift counts
    // use their low five bits, so 1 << 33 shifts by 1 and gives 2. An index past the end of a
    // constant array, 3 in an array of three, is left as a read and not folded.
    const Row rows[] = {
        {"n = 7 / 2", {}, "n = 3"},
        {"n = -7 / 2", {}, "n = -3"},
        {"n = 7 % -2", {}, "n = 1"},
        {"n = -7 % 2", {}, "n = -1"},
        {"n = 2147483647 * 2", {}, "n = 2147483647"},
        {"n = 5 / 0", {}, "n = 2147483647"},
        {"n = 1 << 33", {}, "n = 2"},
        {"n = -1 >>> 28", {}, "n = 15"},
        {"n = k + 1", {{"k", Const::cint(4)}}, "n = 5"},
        {"x = 1.5 * 2 - 0.5", {}, "x = 2.5"},
        {"if( c ) x = p", {{"c", Const::cbool(false)}}, "{}"},
        {"if( c ) x = p else x = 1", {{"c", Const::cbool(false)}}, "x = 1"},
        {"if( c ) x = p", {{"c", Const::cbool(true)}}, "x = p"},
        {"if( p > 0 && false ) x = 1", {}, "{}"},
        {"if( true || p > 0 ) x = 1", {}, "x = 1"},
        {"if( c && p > 0 ) x = 1", {{"c", Const::cbool(true)}}, "if( p > 0 ) x = 1"},
        {"if( k == 3 && !c ) x = 1", {{"k", Const::cint(3)}, {"c", Const::cbool(false)}}, "x = 1"},
        {"x = [1.5, 2.5, 3.5][1]", {}, "x = 2.5"},
        {"x = [1.5, 2.5, 3.5][k]", {{"k", Const::cint(3)}}, "x = [1.5, 2.5, 3.5][3]"},
        {"x = toFloat(k)", {{"k", Const::cint(3)}}, "x = 3"},
        {"p; x = 1", {}, "x = 1"},
    };
    for (auto& r : rows) EXPECT_EQ(evalFragment(r.body, r.consts), r.result) << r.body;
}

TEST(HxslEval, SwitchesOnConstants) {
    // The case 2.0 is there to show that an integer constant 2 matches a float label of equal
    // value.
    const char* sw = "switch( k) {\n\tcase 1:\n\t\tx = 1\n\tcase 2.0:\n\t\tx = 2\n\t}";
    EXPECT_EQ(evalFragment(sw, {{"k", Const::cint(2)}}), "x = 2");
    EXPECT_EQ(evalFragment(sw, {{"k", Const::cint(5)}}), "{}");
    EXPECT_EQ(evalFragment("switch( k) {\n\tcase 1:\n\t\tx = 1\n\tdefault:\n\t\tx = 3\n\t}", {{"k", Const::cint(7)}}), "x = 3");
    // n is a local without a constant, so the switch has to survive with its cases.
    EXPECT_EQ(evalFragment("switch( n) {\n\tcase 1:\n\t\tx = 1\n\t}", {}),
              "switch( n) {\ncase 1:\n\tx = 1\n}");
    EXPECT_EQ(evalFragment("switch( c) {\n\tcase 1:\n\t\tx = 1\n\t}", {{"c", Const::cbool(true)}}),
              "Unsupported switch constant CBool(true)");
}

TEST(HxslEval, UnrollsLoopsOnlyInsideTheMeta) {
    EXPECT_EQ(evalFragment("unroll for( i in 0 ... 3 ) x += arr[i]", {}),
              "unroll {\n\tx += arr[0];\n\tx += arr[1];\n\tx += arr[2];\n}");
    EXPECT_EQ(evalFragment("unroll for( i in 0 ... k ) x += arr[i]", {{"k", Const::cint(0)}}), "unroll {}");
    // Outside the meta the loop stays, with a loop variable of its own.
    auto s = evalSource("for( i in 0 ... 3 ) x += arr[i]");
    auto t = evalSpecialise(s, {});
    auto& loop = *t->funs.back()->expr;
    ASSERT_EQ(loop.kind, ExprKind::TFor);
    EXPECT_EQ(Printer::toString(loop).utf8(), "for( i in 0 ... 3 ) x += arr[i]");
    // The source body is still a block, so the loop is its first entry; in the result a block of
    // one statement has become the statement itself.
    auto& srcLoop = *s.tree->funs.back()->expr->list[0];
    EXPECT_NE(loop.v.get(), srcLoop.v.get());
    // Follows the loop body, the right side of +=, then the index of arr[i]. That read must point
    // at the new loop variable; if it kept the source's, the copied loop would declare one
    // variable and read another.
    EXPECT_EQ(loop.e2->e2->e2->v, loop.v);
}

TEST(HxslEval, ExpandsCallsWithTheirReturns) {
    // A parameter argument is read directly; the if that returns takes the rest as its else.
    EXPECT_EQ(evalFragment("x = f(p)", {}), "x = {\n\tif( p > 0 ) p else {\n\t\t-p;\n\t};\n}");
    // Any other argument gets a local of its own, declared first.
    EXPECT_EQ(evalFragment("x = f(p * 2)", {}),
              "x = {\n\tvar a : Float = p * 2;\n\tif( a > 0 ) a else {\n\t\t-a;\n\t};\n}");
    // With a = 3 the test a > 0 is true, so only the first return is left, and the constant needs
    // no local.
    EXPECT_EQ(evalFragment("x = f(3)", {}), "x = {\n\t3;\n}");  // the constant decides the if
    // A return ends the body: what follows it is dropped.
    EXPECT_EQ(evalFragment("x = early(p)", {}), "x = {\n\tp;\n}");
    // A return becomes the value of the expanded block, which cannot be done for one inside a
    // loop. The position is that of the return in the helper, not of the call.
    EXPECT_EQ(evalFragment("x = looped(p)", {}), "eval.hxsl:19:22: Cannot inline not final return");
    EXPECT_EQ(evalFragment("x = r(p)", {}), "eval.hxsl:23:9: Cannot inline r: calls nest deeper than 64");
    // Helpers are not kept in the instance: their calls are expanded.
    auto t = evalSpecialise(evalSource("x = f(p)"), {});
    ASSERT_EQ(t->funs.size(), 1u);
    EXPECT_EQ(t->funs[0]->kind, FunctionKind::Fragment);
}

TEST(HxslEval, ChannelReadsAndSizedArrays) {
    struct Row { int value; const char* result; };
    // A channel constant packs two numbers: the index times 8 plus the selection. The index
    // becomes the third argument of the read and the selection picks the component, so 1 * 8 + G
    // reads index 1 and takes y. Unknown gives 0 whatever the index.
    const Row rows[] = {
        {1 * 8 + int(Channel::G), "x = channelRead(ch, uv, 1).y"},
        {0 * 8 + int(Channel::R), "x = channelRead(ch, uv, 0).x"},
        {2 * 8 + int(Channel::PackedFloat), "x = unpack(channelRead(ch, uv, 2))"},
        {3 * 8 + int(Channel::Unknown), "x = 0"},
    };
    for (auto& r : rows) EXPECT_EQ(evalFragment("x = channelRead(ch, uv)", {{"ch", Const::cint(r.value)}}), r.result) << r.value;
    std::string complex = evalFragment("x = channelRead(ch, uv)", {});
    // Without a constant the read cannot be resolved. Only the first 50 characters are compared,
    // up to the variable's name and id.
    EXPECT_EQ(complex.substr(0, 50), "eval.hxsl:26:5: Cannot eval complex channel ch@-5 ");
    // The channel's copy keeps its id, so later specialisations of the description find it.
    auto s = evalSource("x = channelRead(ch, uv)");
    auto t = evalSpecialise(s, {{"ch", Const::cint(9)}});
    EXPECT_EQ(t->vars[4]->id, s.tree->vars[4]->id);
    EXPECT_NE(t->vars[4].get(), s.tree->vars[4].get());

    auto sized = evalSource("x = 1", "@param var sized : Float[k];\n@param var bad : Float[c];\n");
    Eval ev;
    ev.setConstant(*sized.tree->vars[1], Const::cint(4));  // k
    // copyVar replaces the size variable by its constant, so Float[k] with k = 4 becomes Float[4].
    // The second case uses a Bool as the size, which is refused.
    auto copy = ev.copyVar(sized.tree->vars[8]);
    EXPECT_EQ(Tools::toString(copy->type).utf8(), "Float[4]");
    ev.setConstant(*sized.tree->vars[0], Const::cbool(true));  // c
    EXPECT_EQ(failure([&] { ev.copyVar(sized.tree->vars[9]); }),
              "Error(Integer value expected for array size constant c)@null");
}

TEST(HxslEval, TraceWritesOnceAndLeavesNothing) {
    std::vector<std::string> lines;
    // The handler holds a reference to the local lines, so it must be removed before the test
    // ends. evalFragment turns an rt::Error into text, so such a failure still reaches the reset.
    rt::setTraceHandler([&](const rt::String& text, const rt::TracePos& pos) {
        lines.push_back(std::string(pos.file) + ":" + std::to_string(pos.line) + ": " + text.utf8());
    });
    std::string r = evalFragment("trace(p, k); x = 1", {{"k", Const::cint(2)}});
    rt::setTraceHandler(nullptr);
    // The trace call leaves an empty block in its place. Each argument is written on its own: p as
    // its source text, k as its constant 2.
    EXPECT_EQ(r, "{\n\t{};\n\tx = 1;\n}");
    EXPECT_EQ(lines, (std::vector<std::string>{"eval.hxsl:0: p", "eval.hxsl:0: 2"}));
}

// What the program installs: the specialiser is the instance factory.
TEST(HxslEval, IsTheInstalledFactory) {
    auto s = Specialiser::make();
    EXPECT_NE(dynamic_cast<Eval*>(s.get()), nullptr);
}

}  // namespace hxsl_eval_test
