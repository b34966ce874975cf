// A fixed set of scripts run by the interpreter: recursive calls, loops with arithmetic, field
// access on native objects, string building, array and map work, and the parser itself. Keep the
// scripts as they are, so that later changes compare against the same work.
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
BENCHMARK(Parse)->Unit(benchmark::kMicrosecond);

}  // namespace
