// A fixed set of scripts run by the interpreter: recursive calls, loops with arithmetic, field
// access on native objects, string building, array and map work, objects reached through
// closures, a sort with a comparator, HUD texts, cycles made and dropped, and the parser itself.
// Keep the scripts as they are, so that later changes compare against the same work.
#include <benchmark/benchmark.h>

#include "hscript/Interp.h"
#include "hscript/Parser.h"
#include "rt/rt.h"
#include "rt/Reflect.h"

namespace benchscript {

class Point : public rt::Object {
    QV_CLASS(Point, rt::Object)
public:
    double x = 0;
    double y = 0;
    double get_len() { return x + y; }
    void move(double dx, double dy) {
        x += dx;
        y += dy;
    }
};

}  // namespace benchscript

QV_REFLECT(benchscript::Point, "benchscript.Point") {
    b.constructor<rt::Ref<benchscript::Point>>();
    b.field("x", &benchscript::Point::x);
    b.field("y", &benchscript::Point::y);
    b.method("get_len", &benchscript::Point::get_len);
    b.method("move", &benchscript::Point::move);
}

namespace {

const char* kRecursive = "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } fib(20)";
const char* kLoops =
    "var s = 0; var i = 0; while (i < 20000) { s += i * 2 % 7 - 1; i++; } for (j in 0...20000) s = s + j / 3; s";
const char* kFields =
    "var t = 0; for (i in 0...10000) { p.x = p.x + 1; p.y += 2; t += p.len; p.move(1, -1); } t";
// One million reads of a native object's property (a getter).
const char* kProperty = "var t = 0.0; for (i in 0...1000000) t += p.len; t";
const char* kStrings =
    "var s = ''; for (i in 0...2000) s += 'item' + i + ','; var n = 0; for (k in 0...200) n += s.length; n";
const char* kCollections =
    "var a = []; for (i in 0...5000) a.push(i); var sum = 0;"
    "for (x in a) sum += a[x]; var o = { count : 0 };"
    "var keys = [for (i in 0...500) 'k' + i]; var map = ['a' => 0];"
    "for (r in 0...4) for (k in keys) map[k] = r;"
    "for (v in map) o.count += v; sum + o.count";
const char* kContinuations =
    "function step(i, k) return k(i);"
    "function loop(i, done) { if (i >= 20000) return done(i); return step(i, function(v) return loop(v + 1, done)); }"
    "loop(0, function(r) return r)";

// The kinds of work level scripts spend most on: objects whose functions close over them,
// updated frame after frame; a merge sort of records with a comparator; HUD texts.
const char* kClosureObjects =
    "function spawn(i) { var m = { x : i * 1.0, vx : 1.5, hp : 3, alive : true };"
    "  m.update = function(dt) { m.x += m.vx * dt; if (m.x > 100 || m.x < 0) m.vx = -m.vx; };"
    "  m.hit = function() { m.hp--; if (m.hp <= 0) m.alive = false; }; return m; }"
    "var ms = [for (i in 0...100) spawn(i)]; var kills = 0;"
    "for (f in 0...100) for (i in 0...ms.length) { var m = ms[i]; m.update(0.5);"
    "  if ((f + i) % 5 == 0) m.hit(); if (!m.alive) { kills++; ms[i] = spawn(i); } } kills";
const char* kSortWithComparator =
    "function sortRange(a, tmp, lo, hi, cmp) { if (hi - lo < 2) return; var mid = (lo + hi) >> 1;"
    "  sortRange(a, tmp, lo, mid, cmp); sortRange(a, tmp, mid, hi, cmp); var i = lo; var j = mid; var k = lo;"
    "  while (i < mid && j < hi) { if (cmp(a[j], a[i]) < 0) { tmp[k] = a[j]; j++; } else { tmp[k] = a[i]; i++; } k++; }"
    "  while (i < mid) { tmp[k] = a[i]; i++; k++; } while (j < hi) { tmp[k] = a[j]; j++; k++; }"
    "  for (x in lo...hi) a[x] = tmp[x]; }"
    "var r = [for (i in 0...2000) { id : i, score : (i * 7919) % 1009 }];"
    "sortRange(r, [], 0, r.length, function(a, b) return a.score - b.score); r[0].id + r[1999].id";
const char* kHudTexts =
    "function pad(s, w, c) { while (s.length < w) s = c + s; return s; }"
    "function thousands(n) { var d = '' + n; var out = ''; var c = 0; var i = d.length - 1;"
    "  while (i >= 0) { if (c > 0 && c % 3 == 0) out = ',' + out; out = d.charAt(i) + out; c++; i--; } return out; }"
    "var total = 0; var gold = 0;"
    "for (f in 0...2000) { gold += 37; var s = (f / 60) | 0;"
    "  var parts = ['HP ' + f % 230 + '/250', ((f % 230 * 100 / 250 + 0.5) | 0) + '%', 'Gold ' + thousands(gold),"
    "    pad('' + (s / 60 | 0), 2, '0') + ':' + pad('' + s % 60, 2, '0')];"
    "  total += parts.join(' | ').length; } total";

// Objects whose function closes over them and functions that hold themselves, made and dropped
// by the thousand: what the collector of dropped cycles frees while the script runs.
const char* kDroppedCycles =
    "var n = 0; for (i in 0...20000) { var m = { life : 3 }; m.hit = function() { m.life--; }; m.hit();"
    "  var f = null; f = function() return f; if (f() == f) n += m.life; } n";

void runScript(benchmark::State& st, const char* src) {
    hscript::Parser parser;
    hscript::ExprRef tree = parser.parseString(rt::String(src));
    auto interp = rt::create<hscript::Interp>();
    interp->variables[rt::String("p")] = rt::Value(rt::create<benchscript::Point>());
    for (auto _ : st) benchmark::DoNotOptimize(interp->execute(tree));
    interp->dispose();
}

void Recursive(benchmark::State& st) { runScript(st, kRecursive); }
void Loops(benchmark::State& st) { runScript(st, kLoops); }
void NativeFields(benchmark::State& st) { runScript(st, kFields); }
void NativeProperty(benchmark::State& st) { runScript(st, kProperty); }
void StringBuilding(benchmark::State& st) { runScript(st, kStrings); }
void Collections(benchmark::State& st) { runScript(st, kCollections); }
void Continuations(benchmark::State& st) { runScript(st, kContinuations); }
void ClosureObjects(benchmark::State& st) { runScript(st, kClosureObjects); }
void SortWithComparator(benchmark::State& st) { runScript(st, kSortWithComparator); }
void HudTexts(benchmark::State& st) { runScript(st, kHudTexts); }
void DroppedCycles(benchmark::State& st) { runScript(st, kDroppedCycles); }

void Parse(benchmark::State& st) {
    std::string text;
    for (const char* s : {kRecursive, kLoops, kFields, kStrings, kCollections, kContinuations}) text += std::string(s) + ";\n";
    rt::String src(text);
    for (auto _ : st) {
        hscript::Parser parser;
        benchmark::DoNotOptimize(parser.parseString(src));
    }
    st.SetBytesProcessed(st.iterations() * int64_t(text.size()));
}

BENCHMARK(Recursive)->Unit(benchmark::kMillisecond);
BENCHMARK(Loops)->Unit(benchmark::kMillisecond);
BENCHMARK(NativeFields)->Unit(benchmark::kMillisecond);
BENCHMARK(NativeProperty)->Unit(benchmark::kMillisecond);
BENCHMARK(StringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK(Collections)->Unit(benchmark::kMillisecond);
BENCHMARK(Continuations)->Unit(benchmark::kMillisecond);
BENCHMARK(ClosureObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(SortWithComparator)->Unit(benchmark::kMillisecond);
BENCHMARK(HudTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(DroppedCycles)->Unit(benchmark::kMillisecond);
BENCHMARK(Parse)->Unit(benchmark::kMicrosecond);

}  // namespace
