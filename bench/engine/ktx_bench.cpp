// KTX reading: a 2048 x 2048 ETC2 file with its twelve mip levels (about 2.8 MB), header checks and
// one copy of every level into its own block.
#include <benchmark/benchmark.h>

#include "h3d/mat/Ktx.h"
#include "engine/ktx_fixtures.h"

static void ParseKtx2048Etc2Mipmapped(benchmark::State& st) {
    auto bytes = rt::Bytes::of(ktxtest::etc2File(2048, 2048, 12));
    for (auto _ : st) {
        auto file = h3d::mat::ktx::parse(bytes);
        benchmark::DoNotOptimize(file);
    }
    st.SetBytesProcessed(st.iterations() * int64_t(bytes->length()));
}
BENCHMARK(ParseKtx2048Etc2Mipmapped)->Unit(benchmark::kMicrosecond);
