// The tagged text both ways on a save-like record of about 1 MB: serialize and unserialize
// throughput in bytes of text per second.
#include <benchmark/benchmark.h>

#include <string>

#include "global/Serializer.h"
#include "global/Unserializer.h"
#include "rt/Map.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace serializer_bench {

using namespace rt;

namespace {

// Records of a long save: anonymous entries with names, ints, floats, flags, nulls and maps.
Value bigRecord() {
    auto entries = create<Array>();
    for (int i = 0; i < 7500; i++) {
        auto e = create<Anon>();
        e->set(String("kind"), Value(String("item_") + String(std::to_string(i % 300))));
        e->set(String("qty"), Value(i * 7 - 300));
        e->set(String("time"), Value(i * 0.37 + 1.0 / 3));
        e->set(String("unlock"), Value(i % 3 == 0));
        e->set(String("label"), Value(String(u"Épée n° ") + String(std::to_string(i))));
        auto flags = create<StringMap>();
        flags->set(String("seen"), Value(true));
        flags->set(String("step") + String(std::to_string(i % 20)), Value(i));
        e->set(String("flags"), Value(flags));
        auto actives = create<IntMap>();
        for (int k = 0; k < 4; k++) actives->set(i * 4 + k, Value(k % 2 == 0));
        e->set(String("actives"), Value(actives));
        e->set(String("equip"), Value(Array::of({Value("sword"), Value(), Value(), Value("ring")})));
        entries->push(Value(e));
    }
    auto root = create<Anon>();
    root->set(String("entries"), Value(entries));
    root->set(String("gold"), Value(123456));
    return Value(root);
}

const Value& record() {
    static Value v = bigRecord();
    return v;
}

void Serialize1MB(benchmark::State& st) {
    const Value& v = record();
    size_t bytes = 0;
    for (auto _ : st) {
        String text = Serializer::run(v);
        bytes = size_t(text.length());
        benchmark::DoNotOptimize(text);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(bytes));
    st.counters["text_bytes"] = double(bytes);
}
BENCHMARK(Serialize1MB)->Unit(benchmark::kMillisecond);

void Unserialize1MB(benchmark::State& st) {
    String text = Serializer::run(record());
    for (auto _ : st) benchmark::DoNotOptimize(Unserializer::run(text));
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.length()));
    st.counters["text_bytes"] = double(text.length());
}
BENCHMARK(Unserialize1MB)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace serializer_bench
