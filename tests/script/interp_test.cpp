// The interpreter and the value rules: results with their kinds, scoping, closures and loop
// cells, functions, error values and texts, deep nesting, tree mapping.
#include <gtest/gtest.h>

#include "hscript/Tools.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Containers.h"
#include "rt/Stack.h"
#include "rt/Trace.h"
#include "script_helpers.h"

namespace interp_test {

using namespace hscript;
using namespace scripttest;
using rt::String;
using rt::Value;

namespace {

struct Row {
    const char* src;
    const char* result;  // "Kind:text", or a failure's text
};

std::string outcome(const char* src) {
    std::string r;
    std::string f = failure([&] { r = typed(src); });
    return r.empty() ? f : r;
}

void check(const std::vector<Row>& rows) {
    for (auto& r : rows) EXPECT_EQ(outcome(r.src), r.result) << r.src;
}

TEST(Values, Operators) {
    check({
        {"1 + 2", "Int:3"},
        {"1 + 2.5", "Float:3.5"},
        {"2147483647 + 1", "Int:-2147483648"},
        {"1 + 'a'", "String:1a"},
        {"'a' + null", "String:anull"},
        {"null + 5", "Int:5"},
        {"null + null", "Float:0"},
        {"true + 1", "Can't add true(Bool) and 1(Int)"},
        {"7 - 2", "Float:5"},
        {"6 / 3", "Float:2"},
        {"7 / 2", "Float:3.5"},
        {"7 % 2", "Float:1"},
        {"-4 % 2", "Float:-0"},
        {"5 % 0", "Float:NaN"},
        {"-2147483647 - 1 % -1", "Float:-2147483647"},
        {"var m = -2147483647 - 1; m % -1", "Float:-0"},
        {"7.5 % 2", "Float:1.5"},
        {"5 % -3", "Float:2"},
        {"-5 % 3", "Float:-2"},
        {"5.7 & 3", "Int:1"},
        {"-8 >> 1", "Int:-4"},
        {"-8 >>> 28", "Int:15"},
        {"1 << 33", "Int:2"},
        {"~5", "Int:-6"},
        {"-(3)", "Float:-3"},
        {"1 / 0", "Float:Infinity"},
        {"'a' - 1", "Can't cast String to Float"},
        {"1 == 1.0", "Bool:true"},
        {"'ab' == 'a' + 'b'", "Bool:true"},
        {"[] == []", "Bool:false"},
        {"null == null", "Bool:true"},
        {"null < 0", "Bool:true"},
        {"'1' == 1", "Bool:false"},
        {"'1' > 1", "Bool:false"},
        {"'1' >= 1", "Bool:false"},
        {"'1' < 1", "Bool:true"},
        {"'1' <= 1", "Bool:true"},
        {"'abc' < 'abd'", "Bool:true"},
        {"'ab' < 'abc'", "Bool:true"},
        {"false < true", "Bool:true"},
        {"if (1) 'then' else 'else'", "String:else"},
        {"!1", "Bool:true"},
        {"!null", "Bool:true"},
        {"0 || true", "Bool:true"},
        {"true && 1", "Bool:false"},
        {"var n = 0; false && (n = 1); n", "Int:0"},
        {"true ? 1 : 2", "Int:1"},
        {"a +- 1", "EInvalidOp(+-)"},
        {"1 => 2", "EInvalidOp(=>)"},
        {"3 = 4", "EInvalidOp(=)"},
        {"f() += 1", "EInvalidOp(+=)"},
        // A parenthesised target is no variable, field or element, whatever it holds.
        {"var a = 0; (a) = 1", "EInvalidOp(=)"},
        {"g = 0; ((g)) = 1", "EInvalidOp(=)"},
        {"var o = { x : 0 }; (o.x) = 1", "EInvalidOp(=)"},
        {"var a = [0]; (a[0]) = 1", "EInvalidOp(=)"},
        {"var a = 0; (a) += 1", "EInvalidOp(+=)"},
        {"var a = 0; ++(a)", "EInvalidOp(++)"},
        {"var a = 0; --(a)", "EInvalidOp(--)"},
        {"var a = 0; function f() { (a) = 2; } f()", "EInvalidOp(=)"},
        {"var a = [0]; (a)[0] = 1; a[0]", "Int:1"},
        {"var o = { x : 0 }; (o).x = 1; o.x", "Int:1"},
        {"var a = 0; a = (1); a", "Int:1"},
    });
}

TEST(Interp, StatementsAndScopes) {
    check({
        {"", "null:null"},
        {"return 5; 6", "Int:5"},
        {"break", "Invalid break"},
        {"continue", "Invalid continue"},
        {"var x = 1; { var x = 2; } x", "Int:1"},
        {"var x = 1; { x = 2; } x", "Int:2"},
        {"y = 3; y", "Int:3"},
        {"var x = 1; { var x = x + 1; x; }", "Int:2"},
        {"undefinedName", "EUnknownVariable(undefinedName)"},
        {"var null = 3; null", "Int:3"},
        {"var s = 0; var i = 0; while (i < 5) { i++; if (i == 2) continue; if (i == 4) break; s += i; } s", "Int:4"},
        {"var i = 0; do i++ while (i < 3); i", "Int:3"},
        {"var i = 10; do i++ while (false); i", "Int:11"},
        {"var s = 0; for (i in 0...4) s += i; s", "Int:6"},
        {"var n = 0; for (i in 3...3) n++; n", "Int:0"},
        {"var s = ''; for (x in ['a', 'b']) s += x; s", "String:ab"},
        {"var s = 0; for (v in [1 => 10, 2 => 20]) s += v; s", "Int:30"},
        {"it = { i : 0, hasNext : function() return it.i < 2, next : function() return it.i++ }; var s = 0; for (x in it) s += x + 10; s", "Int:21"},
        // A closure sees the locals declared before it, not those declared after.
        {"var f = function() return later; var later = 1; f()", "EUnknownVariable(later)"},
        {"for (x in 5) 1", "EInvalidIterator(5)"},
        {"for (x in { a : 1 }) 1", "EInvalidIterator({a : 1})"},
        {"for (x in null) 1", "EInvalidIterator(null)"},
        {"x++", "null:null"},
        {"x++; x", "Int:1"},
        {"var a = [1.5]; var r = a[0]++; '' + r + ',' + a[0]", "String:1,2"},
        {"var a = [1]; ++a[0]", "Int:2"},
        {"var o = { n : 1 }; o.n += 2; o.n *= 2; o.n", "Float:6"},
        {"var a = []; a[3] = 1; a", "Array:[null,null,null,1]"},
        {"var a = []; a[-1] = 1", "OutsideBounds"},
        {"var a = []; a[100000000] = 1", "OutsideBounds"},
        {"[1, 2][5]", "null:null"},
        {"null[0]", "Null access"},
        {"switch (2) { case 1, 2: 'first'; case 2: 'second'; default: 'def'; }", "String:first"},
        {"var n = 0; switch (1) { case 1: 'a'; case n = 5: 'b'; } n", "Int:0"},
        {"switch (9) { case 1: 'a'; default: 'd'; }", "String:d"},
        {"switch (9) { case 1: 'a'; }", "null:null"},
        {"try throw 'x' catch (e : Dynamic) 'caught ' + e", "String:caught x"},
        {"try undefinedName catch (e : Dynamic) '' + e", "String:EUnknownVariable(undefinedName)"},
        {"try 'a' - 1 catch (e : Dynamic) e", "String:Can't cast String to Float"},
        {"var n = 0; for (i in 0...10) { try { if (i == 3) break; } catch (e : Dynamic) {} n++; } n", "Int:3"},
        {"throw 'up'", "up"},
        {"var m = [1 => 'a', 2 => 'b']; m[2]", "String:b"},
        {"var m = ['x' => 1]; m['y'] = 2; m", "Map:{x => 1, y => 2}"},
        {"[1 => 1, 'a' => 2]", "Inconsistent key types"},
        // Strings count as objects beside other objects; they stay keys by their text.
        {"var k = [1]; var m = ['a' => 1, k => 2, 'a' => 3]; m", "Map:{a => 3, [1] => 2}"},
        {"var k = [1]; var m = [k => 2, 'a' + 'b' => 1]; m['ab'] = 5; '' + m['ab'] + m[k] + m[[1]]", "String:52null"},
        {"[{} => 1, 2 => 2]", "Inconsistent key types"},
        {"[1 => 1, 2]", "=> expected"},
        {"var o = { a : 1, b : 'x' }; o.c = true; o", "Dynamic:{a : 1, b : x, c : true}"},
        {"var o = {}; o.missing", "null:null"},
        {"var o = null; o.f", "EInvalidAccess(f)"},
        {"var o = null; o.f = 1", "EInvalidAccess(f)"},
        {"var o = null; o.f()", "EInvalidAccess(f)"},
        {"var n = 5; n()", "Invalid function 5"},
        {"[1, 2, 3].length", "Int:3"},
        {"var a = [3]; a.push(4); a.join('-')", "String:3-4"},
        {"'hello'.substr(1, 3).toUpperCase()", "String:ELL"},
        {"[for (i in 0...3) i * 2]", "Array:[0,2,4]"},
        {"[for (i in 0...4) if (i != 2) i]", "Array:[0,1,3]"},
    });
}

TEST(Interp, FunctionsAndClosures) {
    check({
        {"function f(a, ?b) return b; f(1)", "null:null"},
        {"function f(a, ?b) return '' + a + b; f(1, 2, 3)", "String:12"},
        {"function f(a, ?b, c) return '' + a + b + c; f(1, 2)", "String:1null2"},
        {"function f(a, ?b) return a; f()", "ECustom(Invalid number of parameters. Got 0, required 1 for function 'f')"},
        {"(function(a) return a)()", "ECustom(Invalid number of parameters. Got 0, required 1)"},
        {"function fact(n) return n <= 1 ? 1 : n * fact(n - 1); fact(5)", "Float:120"},
        {"function outer() { function inner(n) return n == 0 ? 'done' : inner(n - 1); return inner(3); } outer()", "String:done"},
        {"function outer() { function inner() return 1; return 0; } outer(); inner", "EUnknownVariable(inner)"},
        {"var fs = []; for (i in 0...3) fs.push(function() return i); '' + fs[0]() + fs[1]() + fs[2]()", "String:012"},
        {"var fs = []; var j = 0; for (i in 0...3) { j = i; fs.push(function() return j); } '' + fs[0]() + fs[2]()", "String:22"},
        {"var n = 1; var get = function() return n; n = 5; get()", "Int:5"},
        {"function counter() { var c = 0; return function() return ++c; } var k = counter(); k(); k()", "Int:2"},
        {"var add = (a, b) -> a + b; add(2, 3)", "Int:5"},
        {"var double = x -> x * 2; double(4)", "Float:8"},
        {"log = ''; o = { m : function(a) return a }; function f(x) { log += x; return o; } f('o').m(f('x')); log", "String:xo"},
        {"function f() { for (i in 0...10) if (i == 4) return i; return -1; } f()", "Int:4"},
        {"function f() { try throw 1 catch (e : Dynamic) return 'r'; return 'no'; } f()", "String:r"},
        // Variables a closure captures are shared cells; others are plain frame slots.
        {"function f(a) { var g = function() return a++; g(); return a; } f(5)", "Int:6"},
        {"function f() { var x = 1; var g = function() { var x = 10; return x; }; return g() + x; } f()", "Int:11"},
        {"var fs = []; for (i in 0...2) { var c = i * 10; fs.push(function() return c); } fs[0]() + fs[1]()", "Float:10"},
        {"function f() { if (false) var v = 1; var g = function() return v; v = 3; return g(); } f()", "Int:3"},
        {"function a() return function() return function(n) return n + x; x = 5; a()()(1)", "Int:6"},
        // A failing call in tail position still fails where it is.
        {"function f(n) return n > 0 ? f(n - 1) : g(); function g() return nothing; f(3)", "EUnknownVariable(nothing)"},
        {"function f(n) { try return h(n) catch (e : Dynamic) return 'caught ' + e; } function h(n) throw n; f(2)", "String:caught 2"},
    });
}

// The evaluator's shortcuts (operands read in place, conditions without a value, fields found where
// a site found them last, arguments bound in the callee's frame) keep the general rules.
TEST(Interp, ShortcutsKeepTheRules) {
    check({
        // Remainders of floats held in variables: the sign of the dividend, zero kept negative.
        {"var a = -6.0; var b = 3; a % b", "Float:-0"},
        {"var a = -0.0; a % 5", "Float:-0"},
        {"var a = 7; var b = -1.0; a % b", "Float:0"},
        {"var a = 7.5; a % 2", "Float:1.5"},
        {"var a = 3000000000.0; a % 7", "Float:4"},
        {"var a = 5.0; var z = 0.0; a % z", "Float:NaN"},
        // NaN counts as less in conditions as in values.
        {"var n = 0.0 / 0; var r = ''; if (n < 1) r += 'a'; if (n > 1) r += 'b'; if (n <= 1) r += 'c';"
         "if (n >= 1) r += 'd'; if (n == n) r += 'e'; if (n != n) r += 'f'; r + (n < 1)", "String:acftrue"},
        {"var s = 'a'; var n = 0; while (s < 'aaa') { s += 'a'; n++; } n", "Int:2"},
        {"var i = 0.5; while (i < 3) i++; i", "Float:3.5"},
        // An assignment's value, used or dropped; a compound one reads the variable first.
        {"var x = 1; var y = (x = 5); y + x", "Int:10"},
        {"var x = 1; x += (x = 10); x", "Int:11"},
        {"var x = 2; var y = (x += 3); '' + y + x", "String:55"},
        {"var x = 1; x = x + (x = 10); x", "Int:11"},
        {"var x = 1; var y = (x = x * 3); '' + y + x", "String:33"},
        {"var s = 'a'; s = s + s; s = s + 1; s", "String:aa1"},
        {"var x = 7; x = x % x; x = x - 1; x", "Float:-1"},
        {"function f() { var x = 1; x = x + (return 4); return x; } f()", "Int:4"},
        {"function f(n) return n == 0 ? 'done' : (f(n - 1)); f(3)", "String:done"},
        {"var o = { a : 1 }; var r = (o.a = 7); r + o.a", "Int:14"},
        // One site meets objects of several layouts, and a field added later.
        {"var a = { x : 1, y : 2 }; var b = { y : 3, x : 4 }; var s = 0; for (o in [a, b, a, b]) s += o.x; s", "Int:10"},
        {"var a = { x : 1, y : 2 }; var b = { y : 3, x : 4 }; for (o in [a, b]) o.y = o.x * 10; '' + a.y + b.y", "String:1040"},
        {"var o = {}; var r = []; for (i in 0...3) { r.push(o.n); o.n = i; } r", "Array:[null,0,1]"},
        {"var o = { a : 1, b : 2, c : 3, d : 4, e : 5, f : 6, g : 7, h : 8, i : 9, j : 10, k : 11, l : 12, m : 13,"
         "n : 14, p : 15, q : 16, r : 17, s : 18 }; o.s = o.r + o.a; o.t = 1; o.s + o.t", "Int:19"},
        {"var l = [{ v : 1 }, { get_v : function() return 5 }]; l[0].v + l[1].v", "Int:6"},
        // The callee is read after the arguments, which may replace it.
        {"function f(x) return 'f' + x; function g(x) return 'g' + x; f((f = g) == null ? 0 : 1)", "String:g1"},
        {"function f(a, ?b, c) return '' + a + b + c; var h = f; h(1, 2) + h(1, 2, 3) + h(1, 2, 3, 4)",
         "String:1null2123123"},
    });
}

// Arithmetic, comparisons and field updates worked out on plain numbers (operands read from
// constants, variables and fields of plain objects) keep the rules when an operand is no number,
// a field has accessors or is missing, the object is no plain object, or the tree is deep.
TEST(Interp, NumberShortcutsKeepTheRules) {
    check({
        {"var a = 3; var b = 2; var c = a * b + a % b - (a - b); c", "Float:6"},
        {"var a = 3; var b = 4; (a + b) + (a + b)", "Int:14"},
        {"var a = 2147483647; var b = 1; (a + b) + 0", "Int:-2147483648"},
        {"var a = 'x'; var b = 1; (a + b) + (b + b)", "String:x12"},
        {"var a = null; var b = 1; (a + b) * 2", "Float:2"},
        {"var a = true; var b = 1; (a & b) | (b + b)", "Int:3"},
        {"var a = 5.7; var b = -2.9; (a & 7) ^ (b | 0)", "Int:-5"},
        {"var a = 3000000000.0; (a | 0) + 0", "Int:-2147483648"},
        {"var a = 1; var b = 2; (a < b) == (b < a)", "Bool:false"},
        {"var a = 2; -a * 3", "Float:-6"},
        {"var a = 'x'; -a + 1", "Can't cast String to Float"},
        {"var a = true; -a + 1", "Float:0"},
        // Conditions: only true is true; NaN counts as less; an operand that stops being a number.
        {"var n = 0.0 / 0; var a = 1; if ((n + a) < a) 'lt' else 'ge'", "String:lt"},
        {"var x = 1; var y = 2; if (x + y) 'yes' else 'no'", "String:no"},
        {"var i = 0; var n = 3; while (i * 2 < n + n) i++; i", "Int:3"},
        {"var i = 0; var s = 0; while (i + s < 5) { i++; s = null; } i", "Int:5"},
        // Assignments of such values to variables, used or dropped.
        {"var a = 1; var b = (a = a * 2 + 1); b + a", "Float:6"},
        {"var a = 5; a %= 3; a", "Float:2"},
        {"var a = 7; a <<= 1.5; a", "Int:14"},
        {"var s = 'x'; s += 1 + 2; s", "String:x3"},
        // Fields: plain objects of several layouts, accessors, missing fields, null and numbers.
        {"var o = { x : 1, y : 2.5 }; o.x = o.x + o.y * 2; o.x", "Float:6"},
        {"var o = { x : 1 }; var p = { y : 2, x : 3 }; var s = 0; for (q in [o, p, o, p]) s = s + q.x * 2; s", "Float:16"},
        {"var o = { x : 'a' }; o.x = o.x + 1; o.x", "String:a1"},
        {"var o = { x : 1 }; o.x = o.y + 1; o.x", "Int:1"},
        {"var o = { n : 2 }; o.n = o.n * o.n; o.n = o.n + 0.5; o.n", "Float:4.5"},
        {"var o = {}; o.n = o.n + 1; o.n", "Int:1"},
        {"var o = { get_n : function() return 3 }; var r = (o.n = o.n + 1); '' + r + o.n", "String:43"},
        {"var o = { get_x : function() return 10, x : 1 }; var p = { x : 1 }; p.x = o.x + 1; p.x", "Int:11"},
        {"var log = 0; var o = { set_x : function(v) { log = v; return v + 1; } }; var r = (o.x = 2 * 3); '' + log + r",
         "String:66"},
        {"var o = null; o.x + 1", "EInvalidAccess(x)"},
        {"var o = 5; o.x + 1", "Int:1"},
        {"var o = { n : 1 }; o.n += 2; o.n *= 3; o.n -= 0.5; o.n", "Float:8.5"},
        {"var o = { s : 'a' }; o.s += 1; o.s", "String:a1"},
        {"var o = {}; o.n += 1; o.n", "Int:1"},
        {"var o = { n : 1 }; var r = (o.n += 4); r + o.n", "Int:10"},
        {"var v = 1; var o = { get_n : function() return 5, set_n : function(x) { v = x; return x; } }; o.n += 2; v",
         "Int:7"},
        {"var o = null; o.n += 1", "EInvalidAccess(n)"},
    });
    // A tree deeper than the shortcut takes: the inner part worked out so, the rest as usual.
    std::string deep = "var a = 1; var b = 0.5; ";
    for (int i = 0; i < 60; i++) deep += "a + (b * 2 + ";
    deep += "a";
    deep += std::string(60, ')');
    EXPECT_EQ(outcome(deep.c_str()), "Float:121") << deep;
}

// Objects held in captured variables and cells are read and written in place, method calls of
// plain objects run their functions directly, array elements, declarations and the logic
// operators are worked out in place: all keep the rules of the generic way.
TEST(Interp, ShortcutsOfClosuresCallsAndArraysKeepTheRules) {
    check({
        // A captured object and a cell: fields read, updated, stepped and replaced under the closure.
        {"var m = { x : 1, n : 0 }; var f = function(d) { m.x += d * 2; m.n++; return m.x > 4 || m.n < 0; };"
         "var r = '' + f(1) + f(1); m = { x : 'a', n : 1.5 }; r + f(1) + m.x + m.n", "String:falsetruefalsea22.5"},
        {"function mk() { var o = { v : 1 }; o.inc = function() { o.v++; return o.v; }; o.inc(); return o; }"
         "var a = mk(); a.inc() + a.v", "Int:6"},
        {"var c = 0; function f() { c++; c += 0.5; return c; } f(); f()", "Float:3"},
        {"var o = { x : 1 }; var g = function() return o.x; o = { x : 3 }; g()", "Int:3"},
        {"var u = null; var f = function() return u.x; f()", "EInvalidAccess(x)"},
        {"var o = { get_x : function() return 7 }; var f = function() return o.x + 1; f()", "Int:8"},
        // Method calls: a script function, a native one, one that replaces itself, missing ones,
        // arguments before the object, a call on null, an accessor, a field of the wrong kind.
        {"var o = { f : function(a, b) return a + b }; o.f(1, 2) + o.f('x', 3)", "String:3x3"},
        {"var o = { t : [1, 2] }; o.t.join('+')", "String:1+2"},
        {"var o = {}; o.f = function() { o.f = function() return 2; return 1; }; '' + o.f() + o.f()", "String:12"},
        {"var o = {}; o.f()", "Invalid function null"},
        {"var o = { f : 3 }; o.f()", "Invalid function 3"},
        {"var log = ''; var o = { f : function(x) return x }; function a() { log += 'a'; return o; }"
         "function b() { log += 'b'; return 1; } a().f(b()); log", "String:ba"},
        {"var o = null; o.f(1)", "EInvalidAccess(f)"},
        {"var o = { get_f : function() return function() return 'g' }; o.f()", "String:g"},
        {"var a = [3, 1]; a.push(2); a.join('-')", "String:3-1-2"},
        {"var k = function(x) return x * 2; var h = k; k = null; h(4)", "Float:8"},
        // Array elements: past the end, negative, float and string indexes, maps, no array, growth.
        {"var a = [1, 2]; var i = 2; var j = -1; '' + a[i] + a[j] + a[0.5] + a[1.9]", "String:nullnull12"},
        {"var a = [1, 2]; var i = 4; a[i] = 5; a", "Array:[1,2,null,null,5]"},
        {"var a = [1, 2]; var i = 1.7; a[i] = 9; var j = 0; var r = (a[j] = 'z'); '' + a + r", "String:[z,9]z"},
        {"var m = ['k' => 1]; var i = 'k'; m[i] = m[i] + 1; m[i]", "Int:2"},
        {"var a = null; var i = 0; a[i]", "Null access"},
        {"var a = 'ab'; var i = 0; a[i]", "Can't cast String to Array"},
        {"var a = [0]; var i = -1; a[i] = 1", "OutsideBounds"},
        // Indexes from other numeric nodes and fields, a captured array; an element that is the
        // last hold of its object but one, replaced and stored over itself.
        {"var a = [[1, 2], 3]; var o = { i : 1 }; var k = 0;"
         "var f = function(b, i) return a[i] + a[o.i] + a[k + 1] + a[k][1] + b[0]; '' + f([7, 8], 1) + a[o.i * 0.5]",
         "String:18[1,2]"},
        {"var a = [{ v : 1 }]; var o = { i : 0 }; var b = a[o.i]; a[o.i] = 'x'; var c = [b]; var j = 0;"
         "c[j] = c[j]; '' + b.v + a + c[j].v", "String:1[x]1"},
        // Declarations, logic and "!": values of any kind, short cuts, NaN, signals.
        {"var a = 2; var b = a * 1.5; var c; '' + b + c", "String:3null"},
        {"var a = 1; var b = 2.5; '' + (a < b && b < 3) + (a > b || b > 3) + (a || true) + (true && a) + !a + !(a < b)",
         "String:truefalsetruefalsetruefalse"},
        {"var t = true; var f = false; var n = null; '' + (t && !f) + (f || n) + !n + (t && 'x')", "String:truefalsetruefalse"},
        {"var n = 0.0 / 0; var a = 1; '' + (n < a || n > a) + (n >= a && true)", "String:truefalse"},
        {"var s = 0; var i = 0; var j = 0; while (i < 3 && j < 5) { i++; j += 2; } '' + i + j", "String:36"},
        {"var o = { v : true }; var c = 0; function f() { if (!o.v || c > 1) return c; c++; return f(); } f()", "Int:2"},
        {"function f(n) { if (n == 0) return 0; return (n > 1 && f(n - 1) > 0) ? 1 : 2; } f(3)", "Int:1"},
        // An if on a comparator's result: unordered values count as less.
        {"var c = function(a, b) return a - b; var u = function() return 'x'; var r = ''; if (c(1, 2) < 0) r += 'a';"
         "if (u() < 0) r += 'b'; if (u() > 0) r += 'x'; var z = 0; if (c(2, 2) <= z) r += 'c'; r", "String:abc"},
        {"var c = function() return 'a'; var r = ''; if (c() < 'b') r += 'y'; if (c() >= 'a') r += 'z'; r",
         "String:yz"},
        // Object literals: accessors given in the literal apply to the fields after them.
        {"var log = 0; var o = { set_v : function(x) { log = x; return x; }, v : 4 }; '' + log + o.v", "String:4null"},
    });
}

// Elements at float indexes, the members of arrays and maps called in place, map elements read
// in place, numbers in cells and captured variables, and object literals keep the rules of the
// generic way.
TEST(Interp, ShortcutsOfKindsAndLiteralsKeepTheRules) {
    check({
        // Float indexes are truncated as the array converts them, reading and writing.
        {"var a = [10, 11, 12, 13]; var w = 2; var y = 1; var x = 1; '' + a[y * w + x] + a[y * w - 0.5] + a[x * 1.9]"
         "+ a[-w * 0.4] + a[y * 1e10]", "String:13111110null"},
        {"var a = [0, 0, 0]; var w = 2; var i = 0.5; a[w * 1] = 5; a[i] = 4; a[w * 1e10] = 3", "OutsideBounds"},
        {"var a = [0, 0, 0]; var w = 2; var i = 0.5; a[w * 1] = 5; a[i] = 4; a[w - 2.5] = 7; a", "Array:[7,0,5]"},
        // push, get, set, exists and remove: of arrays and maps, of other kinds, objects whose
        // field of that name holds a function or nothing, other counts of arguments.
        {"var a = [1]; var n = a.push(a.length); var m = ['a' => 1]; m.set('b', n); m.set(7, 1)",
         "Can't cast Int to String"},
        {"var a = [1]; var r = [a.push(2), a.push()]; var m = ['a' => 1, 'b' => 2];"
         "r.push(m.exists('a')); r.push(m.remove('a')); r.push(m.remove('a')); r.push(m.exists(1)); r.push(m.get('b'));"
         "r.push(m.get('a')); r.push(m.set('c', 3)); r.push(m.get()); r.push(m.exists('c', 1)); '' + r + a + m",
         "String:[2,3,true,true,false,false,2,null,null,null,true][1,2,null]{b => 2, c => 3}"},
        {"var m = [1 => 'x']; var k = 1.0; '' + m.get(k) + m.exists(1.5) + m.remove(1.2) + m", "String:xtruetrue{}"},
        {"var o = { get : function(k) return 'o' + k, push : null }; var s = 'ab'; '' + o.get(1) + s.get(1)",
         "Invalid function null"},
        {"var o = { get : function(k) return 'o' + k }; o.get(1)", "String:o1"},
        {"var o = { push : null }; o.push(1)", "Invalid function null"},
        // Map elements under constant and variable keys; keys of another kind.
        {"var m = ['a' => 1]; var k = 'a'; var j = 2; '' + m['a'] + m[k] + m[j] + m['b']", "String:11nullnull"},
        {"var m = [2 => 'x']; var k = 2; var f = 2.7; '' + m[k] + m[f] + m[2]", "String:xxx"},
        // Numbers in cells and captured variables, and other values there.
        {"var w = 3; var s = 'a'; var o = {}; var f = function(x) return '' + (x * w + 1) + (s + w) + (o + 1); w = 0.5;"
         "f(2)", "Can't add {}(Dynamic) and 1(Int)"},
        {"var w = 3; var s = 'a'; var t = true; var f = function(x) return '' + (x * w + 1) + (s + w) + (t && w > 2) + -w;"
         "w = 4; f(2)", "String:9a4true-4"},
        {"function g() { var n = 1; var k = function() n++; k(); return [n * 2, n + n, n < 3]; } g()", "Array:[4,4,true]"},
        // Lengths of arrays and strings in variables, of other values, as numbers and as values.
        {"var a = [1, 2]; var s = 'abc'; var o = { length : 7 }; var i = 0; while (i < a.length) i++;"
         "var f = function() return s.length + a.length; '' + i + s.length + o.length + (a.length * 2) + (s.length < 4)"
         "+ f() + [3].length", "String:2374true51"},
        {"var n = null; n.length", "EInvalidAccess(length)"},
        {"var n = 5; var m = 5; '' + n.length + (m.length < 1)", "String:nulltrue"},
        // ++ and -- of floats in variables and fields.
        {"var a = 2; var c = a * 2 + 1; var o = { n : c }; var h = 0.5; var f = function() { h++; return --h; };"
         "var r = [c++, ++c, c--, o.n++, ++o.n, o.n--, f()]; '' + r + c + o.n + h", "String:[5,7,7,5,7,7,0.5]660.5"},
        // Object literals: a name given twice, accessors, values that stop the function.
        {"var o = { a : 1, b : 2, a : 3 }; '' + o.a + o", "String:3{a : 3, b : 2}"},
        {"var log = 0; var o = { set_v : function(x) { log = x; return x; }, v : 4, w : 1 }; '' + log + o.v + o.w",
         "String:4null1"},
        {"function f() { var o = { a : 1, b : return 2, c : 3 }; return o; } f()", "Int:2"},
    });
}

// A return that ends a body gives its value without the return signal, and an if that returns
// takes the statements after it as its else: values, a body's last value, tail calls, closures
// made after such an if, returns from loops and the errors of the rest stay as they were.
TEST(Interp, ReturnsThatEndABodyKeepTheRules) {
    check({
        {"function f(n) { if (n < 2) return n; var m = n * 2; return m; } f(1) + f(5)", "Float:11"},
        {"function g() { 1; 2; } g()", "Int:2"},
        {"function h(n) { if (n > 0) { var k = n; return k; } return 'none'; } '' + h(3) + h(0)", "String:3none"},
        {"function z(n) { if (n == 0) return; 5; } '' + z(0) + z(1)", "String:null5"},
        {"function t(n) { if (n == 0) return 'end'; return t(n - 1); } t(100000)", "String:end"},
        {"function c(n) { if (n == 0) return 'zero'; var fs = []; for (i in 0...2) fs.push(function() return i + n);"
         "return fs[1](); } c(0) + c(5)", "String:zero6"},
        {"function w(n) { while (true) { if (n > 3) return n; n++; } } w(1)", "Int:4"},
        {"function b(x) return x ? 'y' : 'n'; b(true) + b(false)", "String:yn"},
        {"function e() { if (false) return 1; break; } e()", "Invalid break"},
        {"function u(n) { if (n == 0) return 1; return nothing; } u(1)", "EUnknownVariable(nothing)"},
    });
    // The line of a failure in the statements after such an if is the failing statement's.
    Parser p;
    auto interp = rt::create<Interp>();
    EXPECT_EQ(failure([&] {
                  interp->execute(p.parseString(String("function f(n) {\n  if (n == 0) return 1;\n  var a = 2;\n  return nothing;\n}\nf(1);")));
              }),
              "EUnknownVariable(nothing)");
    EXPECT_EQ(interp->line(), 4);
    // So is it for one statement after such an if, and for a body of one statement (a parser
    // each: its line counter goes on from text to text).
    Parser p2, p3;
    EXPECT_EQ(failure([&] {
                  interp->execute(p2.parseString(String("function f(n) {\n  if (n == 0) return 1;\n  return nothing;\n}\nf(1);")));
              }),
              "EUnknownVariable(nothing)");
    EXPECT_EQ(interp->line(), 3);
    EXPECT_EQ(failure([&] { interp->execute(p3.parseString(String("function g() {\n  nothing;\n}\n\ng();"))); }),
              "EUnknownVariable(nothing)");
    EXPECT_EQ(interp->line(), 2);
    interp->dispose();
}

// Counted loops over an int range run without an iterator object, and keep the loop's rules: the
// bounds evaluated once, left first, converted as the range operator converts them; a fresh
// variable each step whatever the body does to it; break, continue and return; an operator "..."
// replaced by the owner.
TEST(Interp, CountedLoopsKeepTheRules) {
    check({
        {"var a = 0.5; var b = 3.9; var s = ''; for (i in a...b) s += i; s", "String:012"},
        {"var n = null; var c = 0; for (i in n...2) c++; c", "Int:2"},
        {"for (i in 'a'...3) 1", "Can't cast String to Int"},
        {"var s = 0; for (i in 0...4) { i += 10; s += i; } s", "Int:46"},
        {"var n = 3; var c = 0; for (i in 0...n) { n++; c++; } '' + c + ',' + n", "String:3,6"},
        {"var log = ''; function a() { log += 'a'; return 0; } function b() { log += 'b'; return 2; }"
         "for (i in a()...b()) log += i; log", "String:ab01"},
        {"var c = 0; for (i in 5...2) c++; c", "Int:0"},
        {"var s = 0; for (i in -3...0) s += i; s", "Int:-6"},
        {"var c = 0; var l = 0; for (i in 2147483645...2147483647) { c++; l = i; } '' + c + ',' + l",
         "String:2,2147483646"},
        {"var s = 0; for (i in 0...10) { if (i == 2) continue; if (i == 5) break; s += i; } s", "Int:8"},
        {"var s = ''; for (i in 0...2) for (i in 0...2) s += i; s", "String:0101"},
        {"var i = 'x'; for (i in 0...3) {} i", "String:x"},
        {"var i = 2; var s = 0; for (i in i...4) s += i; s", "Int:5"},
        {"var r = null; for (i in 0...1) r = i; r", "Int:0"},
        {"for (i in 0...3) i", "null:null"},
        {"function f() { for (i in 0...(return 7)) 1; return 0; } f()", "Int:7"},
        {"function f(n) { var s = 0; for (i in 0...n) { if (i == 3) return s; s += i; } return -1; } f(10)", "Int:3"},
        {"var fs = []; for (i in 1...4) { fs.push(function() return i); i = 0; } '' + fs[0]() + fs[2]()", "String:00"},
        {"var fs = []; for (i in 1...4) fs.push(function() return i); '' + fs[0]() + fs[2]()", "String:13"},
    });
    auto interp = rt::create<Interp>();
    interp->variables[String("live")] = Value(rt::fn([] { return int32_t(rt::Object::liveObjects()); }));
    EXPECT_EQ(run("var a = live(); var b = 0; for (i in 0...3) b = live(); b - a", interp.get()).toInt(), 0);
    // The owner's own "..." makes whatever it likes to iterate over.
    interp->setBinop(String("..."), [](Interp& in, const Expr& a, const Expr& b) {
        rt::Ref<rt::Array> l(new rt::Array());
        l->items.push_back(in.expr(a));
        l->items.push_back(in.expr(b));
        return Value(l);
    });
    EXPECT_EQ(run("var s = 0; for (i in 3...7) s += i; s", interp.get()).toInt(), 10);
    interp->dispose();
}

// Accessors and native functions that run deep scripts in the middle of a field access or a call
// (the value stack grows and moves meanwhile).
TEST(Interp, StackMovesDuringAccessorsAndNativeCalls) {
    auto interp = rt::create<Interp>();
    interp->variables[String("twice")] =
        Value(rt::fn([](rt::Callback<int(int)> f, int x) { return f(f(x)); }));
    const char* src =
        "function deep(n) return n == 0 ? 0 : 1 + deep(n - 1);"
        "var log = [];"
        "var o = { get_v : function() return deep(3000) + 1, set_v : function(x) { log.push(deep(3000) + x); return x; } };"
        "var r = o.v; o.v = 2;"
        "'' + r + ',' + log + ',' + twice(function(n) return deep(3000) - 3000 + n + 1, 5)";
    EXPECT_EQ(run(src, interp.get()).toString().utf8(), "3001,[3002],7");
    interp->dispose();
}

// Faults of the shortcuts that give a wrong value only in a particular shape of script: an update
// `o.f = p.f op x` of two objects held in different kinds of variable under the same number, a
// callee replaced while its arguments are evaluated (also by a call that moves the value stack), a
// function that drops the last hold on itself while it runs.
TEST(Interp, ShortcutsTellVariablesAndCalleesApart) {
    check({
        // In the closure, o is the frame's slot 0 and p the captured cell 0.
        {"var p = { x : 10 }; var f = function() { var o = { x : 1 }; o.x = p.x + 1; return o.x; }; f()", "Int:11"},
        {"var p = { x : 10 }; var f = function() { var o = { x : 1 }; p.x = o.x * 3; return p.x; }; f()", "Float:3"},
        {"var p = { x : 10 }; var f = function() { var o = { x : 1 }; o.x = p.x - 2; o.x = o.x + p.x; return o.x; }; f()",
         "Float:18"},
        // The callee is read after the arguments: a local, a captured variable, a cell, a global,
        // in a call whose value is used and in one that is returned.
        {"var f = function(x) return 'f' + x; var g = function(x) return 'g' + x; var r = f((f = g) != null); r",
         "String:gtrue"},
        {"function t() { var f = function(x) return 'f' + x; var g = function(x) return 'g' + x;"
         "return f((f = g) != null); } t()", "String:gtrue"},
        {"function t() { var f = function(x) return 'f' + x; var g = function(x) return 'g' + x;"
         "var r = f((f = g) != null); return r; } t()", "String:gtrue"},
        {"var f = function(x) return 'f' + x; var g = function(x) return 'g' + x; var c = function() return f((f = g) != null);"
         "c()", "String:gtrue"},
        {"function t() { var f = function(x) return 'f' + x; var g = function(x) return 'g' + x; var k = function() return f;"
         "var r = f((f = g) != null); return r + k()(0); } t()", "String:gtrueg0"},
        {"function f(x) return 'f' + x; function g(x) return 'g' + x; f((f = g) != null)", "String:gtrue"},
        // An argument that grows the value stack (a deep call) after it replaced the callee.
        {"function deep(n) return n == 0 ? 0 : 1 + deep(n - 1);"
         "function t() { var f = function(x) return 'f' + x; var g = function(x) return 'g' + x;"
         "var r = f((f = g) == null ? 0 : deep(3000)); return r; } t()", "String:g3000"},
        // A function that replaces itself in its variable or field, then reads what it captured
        // (a closure made meanwhile may take the freed function's place).
        {"var x = 'kept'; var f = null; f = function() { f = null; var y = 'lost'; var g = function() return y;"
         "return x + g().length; }; f()", "String:kept4"},
        {"var x = 'kept'; var o = {}; o.m = function() { o.m = null; var y = 'lost'; var g = function() return y;"
         "return x + g().length; }; o.m()", "String:kept4"},
    });
}

TEST(Interp, TraceAndLines) {
    std::vector<std::string> lines;
    rt::setTraceHandler([&](const String& text, const rt::TracePos& pos) {
        lines.push_back(std::string(pos.file) + ":" + std::to_string(pos.line) + ": " + text.utf8());
    });
    run("trace(1 + 1); trace('a', 2)");
    rt::setTraceHandler(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"hscript:0: 2", "hscript:0: a,2"}));

    Parser p;
    auto interp = rt::create<Interp>();
    EXPECT_EQ(failure([&] { interp->execute(p.parseString(String("var a = 1;\nfunction f() {\n  return b;\n}\nf();"))); }),
              "EUnknownVariable(b)");
    EXPECT_EQ(interp->line(), 3);
    interp->dispose();
}

TEST(Interp, StateAfterFailureIsRestored) {
    // A failure escaping a function call leaves the caller's locals and depth as they were, so a
    // later named function still becomes a global.
    auto interp = rt::create<Interp>();
    Parser p;
    interp->execute(p.parseString(String("function bad() { var z = 1; throw 'x'; }")));
    rt::Value bad = interp->variables[String("bad")];
    EXPECT_EQ(failure([&] { static_cast<rt::Function*>(bad.object())->call({}); }), "x");
    EXPECT_EQ(interp->depth(), 0);
    EXPECT_EQ(interp->frameStackSize(), 0u);
    interp->dispose();
}

TEST(Interp, ClosuresCrossToNative) {
    auto interp = rt::create<Interp>();
    rt::Callback<int(int, int)> stored;
    interp->variables[String("store")] = Value(rt::fn([&](rt::Callback<int(int, int)> c) { stored = c; }));
    interp->variables[String("native")] = Value(rt::fn([](int a, double b) { return a * 10 + int(b); }));
    EXPECT_EQ(run("store(function(a, ?b) return a + b); native(2.9, 3)", interp.get()).toInt(), 23);
    EXPECT_EQ(stored(4, 5), 9);
    auto f = stored.function();
    EXPECT_EQ(failure([&] { f->call({}); }), "ECustom(Invalid number of parameters. Got 0, required 1)");
    stored = nullptr;
    interp->dispose();
}

TEST(Interp, DisposeFreesSelfReferringClosures) {
    long before = rt::Object::liveObjects();
    {
        auto interp = rt::create<Interp>();
        run("function loop(i) return i == 0 ? 0 : loop(i - 1); function outer() { function inner(n) return n; var k = inner; return k; } var f = outer(); loop(10)",
            interp.get());
        interp->dispose();
    }
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

// The script's own cycles go with the interpreter: an array that contains itself, an object that
// holds itself, a closure's cell that its array holds, in a global, a captured local or an object's
// field. A cycle that native code still holds is kept whole.
TEST(Interp, DisposeFreesArraysAndObjectsThatContainThemselves) {
    const char* scripts[] = {
        "var a = []; a.push(a); 0",
        "var o = {}; o.self = o; 0",
        "var o = {}; o.list = [o, 1]; 0",
        "function make() { var c = []; var f = function() return c; c.push(f); return f; } var g = make(); 0",
        "function make() { var c = []; c.push(c); return function() return c.length; } var g = make(); 0",
    };
    for (const char* src : scripts) {
        SCOPED_TRACE(src);
        long before = rt::Object::liveObjects();
        {
            auto interp = rt::create<Interp>();
            run(src, interp.get());
            interp->dispose();
        }
        EXPECT_EQ(rt::Object::liveObjects(), before);
    }
    long before = rt::Object::liveObjects();
    rt::Ref<rt::Array> held;
    {
        auto interp = rt::create<Interp>();
        interp->variables[String("keep")] = Value(rt::fn([&](rt::Ref<rt::Array> a) { held = a; }));
        run("var mine = [1]; mine.push(mine); keep(mine); 0", interp.get());
        interp->dispose();
    }
    ASSERT_TRUE(held);
    ASSERT_EQ(held->length(), 2);
    EXPECT_EQ(held->get(1).object(), held.get());
    held->items.clear();
    held = nullptr;
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

// Cycles a run drops are collected while it goes on: 200,000 objects whose function closes over
// them or functions that hold themselves, and arrays that contain themselves, made in one loop and
// dropped at once, keep the count of live containers small. What still holds
// such cycles (an array of the run, a global, a native function, the frame of a call waiting on a
// native one) keeps them whole, and the run goes on with them after the collections.
TEST(Interp, DroppedCyclesAreCollectedWhileTheRunGoesOn) {
    auto interp = rt::create<Interp>();
    size_t most = 0;
    rt::Ref<rt::Function> held;
    interp->variables[String("count")] = Value(rt::fn([&] { most = std::max(most, rt::Containers::live()); }));
    interp->variables[String("keep")] = Value(rt::fn([&](rt::Ref<rt::Function> f) { held = f; }));
    // `churn` runs while `waiting`'s frame, which holds a cycle, waits on a native call.
    interp->variables[String("during")] = Value(rt::fn([&](rt::Ref<rt::Function> f) { return f->call({}); }));
    const char* src = R"(
        function churn(n) {
            for (i in 0...n) {
                var m = {life: 3};
                m.hit = function() { m.life--; };
                var f = null;
                f = function() { return f; };
                if (i % 10 == 0) {
                    var a = [m, f];
                    a.push(a);
                }
                if (i % 1000 == 0) count();
            }
        }
        var kept = [];
        for (i in 0...4) {
            var m = {life: 3, n: i};
            m.hit = function() { m.life--; return m.n; };
            kept.push(m);
        }
        var g = null;
        g = function() { return g; };
        var native = {};
        native.self = native;
        keep(function() { return native; });
        function waiting() {
            var w = {n: 7};
            w.self = w;
            var r = during(function() { churn(100000); return w.self.n; });
            return r + w.self.n;
        }
        var r = waiting();
        var s = 0;
        for (m in kept) s += m.hit() * 10 + m.life;
        s + ' ' + r + ' ' + (g() == g);
    )";
    Value v = run(src, interp.get());
    EXPECT_EQ(v.toString().utf8(), "68 14 true");
    EXPECT_GT(most, 0u);
    EXPECT_LT(most, size_t(20000));
    ASSERT_TRUE(held);
    Value native = held->call({});
    ASSERT_EQ(native.type(), rt::Type::Anon);
    EXPECT_EQ(rt::getField(native, String("self")).object(), native.object());
    held = nullptr;
    interp->dispose();
}

// Collections are paced by what stays alive: a run that makes 200,000 objects and closures and
// drops them as it goes, with none in a cycle, is never held up by a collection (its counts free
// them), while one that keeps a growing array collects a few times, each when the living double.
TEST(Interp, OnlyWhatStaysAliveCallsForACollection) {
    auto interp = rt::create<Interp>();
    size_t before = rt::Containers::collections();
    Value v = run(R"(
        var kept = [];
        var s = 0;
        for (i in 0...200000) {
            var t = {at: i, f: function() { return i % 3; }};
            s += t.f();
            if (i % 1000 == 0) kept.push(t);
        }
        s + ' ' + kept.length;
    )", interp.get());
    EXPECT_EQ(v.toString().utf8(), "199999 200");
    EXPECT_EQ(rt::Containers::collections(), before);
    before = rt::Containers::collections();
    v = run(R"(
        var kept = [];
        for (i in 0...40000) kept.push({at: i});
        kept.length;
    )", interp.get());
    EXPECT_EQ(v.toString().utf8(), "40000");
    EXPECT_GE(rt::Containers::collections(), before + 2);
    EXPECT_LE(rt::Containers::collections(), before + 8);
    interp->dispose();
}

// A script whose text keeps growing fails at its bound, with its own line, before the system's
// memory runs out; a try does not help it, as its next step fails again.
TEST(Interp, TextPastTheBoundFailsTheScript) {
    auto interp = rt::create<Interp>();
    interp->maxTextUnits = rt::String::liveUnits() + (int64_t(4) << 20);
    std::string text = failure([&] {
        run("var k = 'x'; for (j in 0...10) k += k; var s = ''; var kept = [];\n"
            "for (i in 0...1000000) { try { s += k; } catch (e:Dynamic) kept.push(e); }",
            interp.get());
    });
    EXPECT_EQ(text.rfind("Script memory full: more than ", 0), 0u) << text;
    EXPECT_EQ(interp->line(), 2);
    interp->dispose();
}

// The text bound is found wherever the run goes on: along a chain of tail calls without a step
// budget, at a budget's last steps, after a nested run of another interpreter made the text (the
// outer one's next step fails), and not once a handler has let the text go again.
TEST(Interp, TextPastTheBoundIsFoundWhereverTheRunGoesOn) {
    const char* grow = "var k = 'x'; for (j in 0...10) k += k;";  // a kilobyte
    struct Case {
        const char* name;
        std::string src;
        int64_t maxSteps;
        const char* expected;  // the failure's start, or the script's value
    };
    const Case cases[] = {
        // (A captured string is copied as it grows: 64 kilobytes a call keeps the copies few.)
        {"tail calls", std::string(grow) +
                           "for (j in 0...6) k += k; var s = '';"
                           "function more(n) { s += k; if (n == 0) return 0; return more(n - 1); } more(200)",
         0, "Script memory full: more than "},
        {"steps left", std::string(grow) + "var s = ''; for (i in 0...10000) s += k;", 4200,
         "Script memory full: more than "},
        {"the budget spent first", std::string(grow) + "var s = ''; for (i in 0...10000) s += k;", 1500,
         "Script ran 1500 steps without waiting"},
        {"a nested run", "inner(); var n = 0; for (i in 0...10000) n++; n", 0, "Script memory full: more than "},
        {"text let go", std::string(grow) +
                            "var s = ''; var ok = 0;"
                            "try { for (i in 0...10000) s += k; } catch (e:Dynamic) { s = ''; }"
                            "for (i in 0...100) ok++; ok",
         0, "100"},
    };
    std::vector<String> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto interp = rt::create<Interp>();
        auto other = rt::create<Interp>();
        interp->maxTextUnits = rt::String::liveUnits() + (int64_t(4) << 20);
        interp->maxSteps = c.maxSteps;
        // The other interpreter, unbounded, leaves 4200 kilobytes of text.
        interp->variables[String("inner")] = Value(rt::fn([&] {
            kept.push_back(run("var k = 'x'; for (j in 0...10) k += k; var s = ''; for (i in 0...4200) s += k; s",
                               other.get())
                               .toString());
        }));
        std::string text = failure([&] { EXPECT_EQ(run(c.src.c_str(), interp.get()).toString().utf8(), c.expected); });
        if (text != "(no failure)") {
            EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
        }
        kept.clear();
        interp->dispose();
        other->dispose();
    }
}

// Text that passes the bound between two runs (held by native code meanwhile) fails the next run
// of the interpreter at its first step; once the text is let go, a run goes on as usual.
TEST(Interp, TextPastTheBoundBetweenRunsFailsTheNextRun) {
    auto interp = rt::create<Interp>();
    interp->maxTextUnits = rt::String::liveUnits() + (int64_t(4) << 20);
    Value f = run("function count() { var n = 0; for (i in 0...100) n++; return n; } count", interp.get());
    auto callF = [&] { return static_cast<rt::Function*>(f.object())->call({}); };
    EXPECT_EQ(callF().toInt(), 100);
    std::vector<String> held;
    std::u16string big(size_t(1) << 20, u'x');
    for (int i = 0; i < 5; i++) held.push_back(String(std::u16string_view(big)));
    std::string text = failure([&] { callF(); });
    EXPECT_EQ(text.rfind("Script memory full: more than ", 0), 0u) << text;
    held.clear();
    EXPECT_EQ(callF().toInt(), 100);
    interp->dispose();
}

// A loop of many steps written in continuation style nests one native call chain per step.
TEST(Interp, HundredThousandNestedSteps) {
    const char* src =
        "var count = 0;"
        "function step(i, k) { count++; return k(i); }"
        "function loop(i, done) {"
        "  if (i >= 100000) return done(i);"
        "  return step(i, function(v) return loop(v + 1, done));"
        "}"
        "loop(0, function(r) return r) + count";
    EXPECT_EQ(run(src).toInt(), 200000);
}

// A chain of calls in tail position runs on one native frame: on a 1 MiB stack, 300,000 steps
// that each call another function still end, without "Stack overflow".
TEST(Interp, TailCallsUseConstantNativeStack) {
    std::string text;
    rt::runWithStack(size_t(1) << 20, [&] {
        text = failure([&] {
            Value v = run("function even(n) return n == 0 ? true : odd(n - 1);"
                          "function odd(n) { if (n == 0) return false; return even(n - 1); }"
                          "function count(n, acc) { if (n == 0) return acc; return count(n - 1, acc + 1); }"
                          "'' + odd(300001) + ',' + count(300000, 0)");
            text = v.toString().utf8();
            throw rt::Error(Value(String(text)));
        });
        return 0;
    });
    EXPECT_EQ(text, "true,300000");
}

// Appending to a string another variable also holds leaves that one as it was.
TEST(Interp, StringAppendKeepsSharedTexts) {
    EXPECT_EQ(typed("var s = 'a'; var t = s; s += 'b'; s += s; t + '|' + s"), "String:a|abab");
    EXPECT_EQ(typed("var s = ''; var parts = []; for (i in 0...3) { s += i; parts.push(s); } parts.join(',')"),
              "String:0,01,012");
    EXPECT_EQ(typed("var s = null; s += 'x'; s"), "String:nullx");
}

// A use of a global keeps where its value was found; removing globals must not leave it stale.
TEST(Interp, GlobalsChangedByTheOwnerAreSeen) {
    auto interp = rt::create<Interp>();
    interp->variables[String("g")] = Value(1);
    run("function f() return g; f()", interp.get());
    Value f = interp->variables[String("f")];
    auto callF = [&] { return static_cast<rt::Function*>(f.object())->call({}); };
    EXPECT_EQ(callF().toInt(), 1);
    interp->variables.erase(String("g"));
    EXPECT_EQ(failure([&] { callF(); }), "EUnknownVariable(g)");
    interp->variables[String("g")] = Value(2);
    EXPECT_EQ(callF().toInt(), 2);
    Globals copy = interp->variables;
    copy[String("g")] = Value(3);
    interp->variables = copy;
    EXPECT_EQ(callF().toInt(), 3);
    interp->dispose();
}

TEST(Interp, RunawayRecursionIsAScriptError) {
    auto interp = rt::create<Interp>();
    interp->maxDepth = 5000;  // shallow enough for a sanitizer build to unwind cleanly
    EXPECT_EQ(failure([&] { run("function f(n) return f(n + 1); f(0)", interp.get()); }), "Stack overflow");
    // The interpreter stays usable, and a script can catch the failure.
    EXPECT_EQ(run("function g(n) return g(n + 1); try g(0) catch (e : Dynamic) 'caught ' + e", interp.get()).utf8(),
              "caught Stack overflow");
    interp->dispose();
    // On a small stack the check of the room left stops it first.
    std::string text;
    rt::runWithStack(size_t(4) << 20, [&] {
        text = failure([] { run("function f(n) return f(n + 1); f(0)"); });
        return 0;
    });
    EXPECT_EQ(text, "Stack overflow");
}

// Recursion in continuation style nests continuations, each holding its caller's, in constant
// native stack: maxDepth bounds that chain too. A chain below the bound unwinds to its result, and
// a loop in that style, which hands on the same continuation, runs as long as its budget lets it.
TEST(Interp, ContinuationChainsAreBoundedByTheDepth) {
    auto interp = rt::create<Interp>();
    interp->maxDepth = 1000;
    interp->maxSteps = int64_t(1) << 22;  // so that chained calls do not count toward the depth
    EXPECT_EQ(failure([&] {
                  run("function f(k, n) return f(function(r) return k(r + 1), n + 1); f(function(r) return r, 0)",
                      interp.get());
              }),
              "Stack overflow");
    EXPECT_EQ(run("function g(k, n) return n == 0 ? k(0) : g(function(r) return k(r + 1), n - 1);"
                  "g(function(r) return r, 900)",
                  interp.get())
                  .toInt(),
              900);
    EXPECT_EQ(run("function h(k, n) return n == 0 ? k(n) : h(k, n - 1); h(function(r) return 'done', 100000)",
                  interp.get())
                  .utf8(),
              "done");
    interp->dispose();
}

// A run that never ends meets its step budget, however it loops; the growing array it leaves holds
// one element a step, and the next run has a budget of its own.
TEST(Interp, StepBudgetEndsARunThatNeverEnds) {
    auto interp = rt::create<Interp>();
    interp->maxSteps = 1000;
    // A native function that runs a script function: a run inside the run, which shares its budget.
    interp->variables[String("callBack")] = Value(rt::varargs([](std::span<const Value> a) {
        return static_cast<rt::Function*>(a[0].object())->call({});
    }));
    const char* spent = "Script ran 1000 steps without waiting";
    for (const char* src : {
             "while (true) {}",
             "var i = 0; while (i >= 0) i++;",
             "do {} while (true)",
             "for (i in 0...2000000) {}",
             "var a = [1, 2]; for (x in a) a.push(x)",
             "it = { hasNext : function() return true, next : function() return 0 }; for (x in it) {}",
             "function f() return f(); f()",
             "function f(n) { f(n + 1); return 0; } f(0)",
             "while (true) try { while (true) {} } catch (e : Dynamic) {}",
             "try { while (true) {} } catch (e : Dynamic) 'caught'",
             "while (true) callBack(function() return 0)",
         })
        EXPECT_EQ(failure([&] { run(src, interp.get()); }), spent) << src;
    EXPECT_EQ(failure([&] { run("a = []; while (true) a.push(0)", interp.get()); }), spent);
    EXPECT_EQ(interp->variables[String("a")].as<rt::Array>()->length(), 1000);
    // Two runs of 900 steps each.
    for (int k = 0; k < 2; k++) EXPECT_EQ(run("var s = 0; for (i in 0...900) s += i; s", interp.get()).toInt(), 404550);
    interp->dispose();
}

TEST(Tools, MapRebuildsOneLevelInOrder) {
    Parser p;
    ExprRef c = p.parseString(String("1"));
    int calls = 0;
    EXPECT_EQ(Tools::map(c, [&](const ExprRef& x) { calls++; return x; }).get(), c.get());
    EXPECT_EQ(calls, 0);

    ExprRef e = p.parseString(String("if (a) b"));
    std::vector<std::string> seen;
    auto record = [&](const ExprRef& x) {
        seen.push_back(toText(x.get()).utf8());
        return x;
    };
    ExprRef m = Tools::map(e, record);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(m->e3.get(), nullptr);

    seen.clear();
    ExprRef sw = p.parseString(String("switch (s) { case 1, 2: x; case 3, 4: y; default: z; }"));
    ExprRef ms = Tools::map(sw, record);
    EXPECT_EQ(seen, (std::vector<std::string>{"EParent(EIdent(s))", "EConst(CInt(1))", "EConst(CInt(2))", "EIdent(x)",
                                              "EConst(CInt(3))", "EConst(CInt(4))", "EIdent(y)", "EIdent(z)"}));
    EXPECT_NE(ms.get(), sw.get());
    EXPECT_EQ(toText(ms.get()), toText(sw.get()));

    // A full rewrite: every string constant replaced, the rest kept.
    std::function<ExprRef(const ExprRef&)> upper = [&](const ExprRef& x) -> ExprRef {
        if (x->kind == ExprKind::EConst && x->value.isString()) return Expr::Const(Value(x->value.asString().toUpperCase()));
        return Tools::map(x, upper);
    };
    ExprRef src = p.parseString(String("function f() return ['a', { k : 'b' }]; f()"));
    EXPECT_EQ(run(toText(upper(src).get()).utf8().empty() ? "" : "1").toInt(), 1);
    auto interp = rt::create<Interp>();
    EXPECT_EQ(interp->execute(upper(src)).toString().utf8(), "[A,{k : B}]");
    interp->dispose();
}

}  // namespace

}  // namespace interp_test
