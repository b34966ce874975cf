// Hot paths of the runtime: copying values, text forms, string building and hashing, maps,
// reflection by name.
#include <benchmark/benchmark.h>

#include "rt/rt.h"

namespace runtime_bench {

using namespace rt;

static void ValueCopyMixed(benchmark::State& st) {
    std::vector<Value> src = {Value(1), Value(2.5), Value("text"), Value(Array::of({})), Value()};
    // The rate is an average over five kinds of value, and it includes the vector's own allocation
    // and the destruction of the copy at the end of each iteration.
    for (auto _ : st) {
        std::vector<Value> copy = src;
        benchmark::DoNotOptimize(copy.data());
    }
    st.SetItemsProcessed(st.iterations() * int64_t(src.size()));
}
BENCHMARK(ValueCopyMixed);

static void ValueToStringFloat(benchmark::State& st) {
    Value v(1234.5678);
    for (auto _ : st) benchmark::DoNotOptimize(v.toString());
}
BENCHMARK(ValueToStringFloat);

static void StringConcat100(benchmark::State& st) {
    String piece("abcdefgh");
    for (auto _ : st) {
        // Starts empty in each iteration, so the growth from 0 to 800 characters (100 appends of
        // 8) is timed too.
        String s("");
        for (int i = 0; i < 100; i++) s += piece;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(StringConcat100);

static void StringFromUtf8(benchmark::State& st) {
    std::string text(1024, 'a');
    // Adds 13 characters in 17 bytes (é and ö take two each, € three), so the text isn't pure
    // ASCII; the byte rate counts 1041 per iteration.
    text += "héllo wörld €";
    for (auto _ : st) benchmark::DoNotOptimize(String(text));
    st.SetBytesProcessed(st.iterations() * int64_t(text.size()));
}
BENCHMARK(StringFromUtf8);

static void StringMapSetGet(benchmark::State& st) {
    std::vector<String> keys;
    for (int i = 0; i < 1000; i++) keys.push_back(String("key" + std::to_string(i)));
    for (auto _ : st) {
        // A new map each time makes every `set` an insertion; a map kept across iterations would
        // only overwrite.
        auto m = create<StringMap>();
        for (auto& k : keys) m->set(k, Value(1));
        int n = 0;
        for (auto& k : keys) n += m->get(k).asInt();
        benchmark::DoNotOptimize(n);
    }
    // 1000 sets plus 1000 gets; keep in step with the key count.
    st.SetItemsProcessed(st.iterations() * 2000);
}
BENCHMARK(StringMapSetGet);

static void AnonFieldAccess(benchmark::State& st) {
    auto o = create<Anon>();
    for (const char* k : {"x", "y", "z", "life", "name", "speed"}) o->set(k, Value(1));
    String key("speed");
    for (auto _ : st) benchmark::DoNotOptimize(o->get(key));
}
BENCHMARK(AnonFieldAccess);

static void CallbackTypedCall(benchmark::State& st) {
    double total = 0;
    // Holds `total` by reference, so `total` must outlive the callback.
    Callback<void(double)> cb = [&total](double dt) { total += dt; };
    for (auto _ : st) cb(1.0 / 60);
    benchmark::DoNotOptimize(total);
}
BENCHMARK(CallbackTypedCall);

}  // namespace runtime_bench
