// The parser on long operator chains: time per term stays flat as the chain grows.
#include <benchmark/benchmark.h>

#include <string>

#include "hscript/Parser.h"

namespace {

void ParseOperatorChain(benchmark::State& st) {
    const int terms = int(st.range(0));
    std::string text = "a";
    for (int i = 1; i < terms; i++) text += i % 3 ? " + b" : " * c - d";
    rt::String src(text);
    for (auto _ : st) {
        hscript::Parser parser;
        benchmark::DoNotOptimize(parser.parseString(src));
    }
    st.SetItemsProcessed(st.iterations() * terms);
}

}  // namespace

BENCHMARK(ParseOperatorChain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
