// Pack file system: mounting a pack of 10,000 entries with a look-up of every path, and reading
// 100 MB of entry contents from a pack file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"

namespace {

using hxd::fmt::pak::FileSystem;

// Written once to a temporary file, removed at exit.
struct PackFile {
    std::string path;
    std::vector<std::string> names;
    PackFile(const std::string& tag, int count, size_t size) {
        path = (std::filesystem::temp_directory_path() / ("qv_bench_" + tag + "_" + std::to_string(::getpid()) + ".pak")).string();
        hxd::fmt::pak::Writer w;
        for (int i = 0; i < count; i++) {
            std::string n = "dir" + std::to_string(i % 50) + "/sub" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".png";
            names.push_back(n);
            w.add(n, std::vector<uint8_t>(size, uint8_t(i)));
        }
        w.writeFile(path);
    }
    ~PackFile() { std::remove(path.c_str()); }
};

void BM_MountAndLookUpEveryPath(benchmark::State& state) {
    static PackFile pack("entries", 10000, 16);
    std::vector<rt::String> paths(pack.names.begin(), pack.names.end());
    for (auto _ : state) {
        auto fs = rt::create<FileSystem>();
        fs->loadPak(rt::String(pack.path));
        for (auto& p : paths) benchmark::DoNotOptimize(fs->get(p).get());
    }
    state.counters["entries"] = 10000;
}
BENCHMARK(BM_MountAndLookUpEveryPath)->Unit(benchmark::kMillisecond);

void BM_LookUpEveryPath(benchmark::State& state) {
    static PackFile pack("entries", 10000, 16);
    std::vector<rt::String> paths(pack.names.begin(), pack.names.end());
    auto fs = rt::create<FileSystem>();
    fs->loadPak(rt::String(pack.path));
    for (auto _ : state)
        for (auto& p : paths) benchmark::DoNotOptimize(fs->get(p).get());
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_LookUpEveryPath)->Unit(benchmark::kMillisecond);

// 100 entries of 1 MiB each; getBytes reads from the pack file every time.
// The mounted 100 MiB pack and its entries; the entries need their file system alive.
struct DataPack {
    rt::Ref<FileSystem> fs = rt::create<FileSystem>();
    std::vector<rt::Ref<hxd::fs::FileEntry>> entries;
    DataPack() {
        static PackFile pack("data", 100, 1 << 20);
        fs->loadPak(rt::String(pack.path));
        for (auto& n : pack.names) entries.push_back(fs->get(rt::String(n)));
    }
};

void BM_Read100MB(benchmark::State& state) {
    DataPack pack;
    auto& entries = pack.entries;
    for (auto _ : state)
        for (auto& e : entries) benchmark::DoNotOptimize(e->getBytes().get());
    state.SetBytesProcessed(int64_t(state.iterations()) * 100 * (1 << 20));
}
BENCHMARK(BM_Read100MB)->Unit(benchmark::kMillisecond);

// The same through open/close: the first pass fills the 8 MiB read cache, which 100 MiB overflows.
void BM_Read100MBStreamed(benchmark::State& state) {
    DataPack pack;
    auto& entries = pack.entries;
    for (auto _ : state)
        for (auto& e : entries) {
            e->open();
            benchmark::DoNotOptimize(e->readByte());
            e->close();
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * 100 * (1 << 20));
}
BENCHMARK(BM_Read100MBStreamed)->Unit(benchmark::kMillisecond);

}  // namespace
