// Loading a large game database (about 10 MB) next to the JSON library's bare parse of the same
// bytes, dropping it, the memory it holds, and decoding tile layers stored as LZ4 frames.
//
// Figures on the shared 8-core machine under heavy load (means of 20 rounds; thread time in
// brackets). Before (a new reader per document, text turned into 16-bit units and back, every
// object an anonymous object): load with index 349 ms against a bare parse of 16.4 ms in the same
// loop (21 times; 7.5 ms alone), drop 68 ms; a load's resident size 106 MB, process peak 154 MB.
// After (one kept reader, bytes as they are, records built when first read): load 3.0 to 4.0
// times the bare parse in wall time, 3.3 to 3.8 in thread time [about 30 ms against 8.5 ms],
// drop [8 to 11 ms]; a load's resident size 56 MB with the reader's kept buffers (43 MB of it
// stay for the next document), 84 MB once every row is read, process peak 107 MB.
// The id index then cost a third of the load (a hash node per row, freed one by one at the drop):
// load 35.0 ms against 11.2 ms (3.12 times; 2.92 against the bytes as they are; 3.21 in thread
// time), drop 8.6 ms. With the ids in one open-addressed table sized to the row count (the
// script-side map made only when asked for): load 21.5 to 23.5 ms against 10.0 to 10.6 ms (2.1 to
// 2.2 times; 2.0 to 2.1 against the bytes as they are; 2.2 to 2.3 in thread time), drop 2.1 to
// 2.7 ms; a load's resident size 54 MB, 83 MB once every row is read, process peak 105 MB.
#include <benchmark/benchmark.h>
#include <lz4frame.h>
#include <malloc.h>
#include <simdjson.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>

#include "bench_main.h"
#include "cdb/Index.h"
#include "cdb/Lz4Reader.h"
#include "cdb/Parser.h"
#include "cdb/Record.h"
#include "cdb/Types.h"

namespace {

const std::string& bigDatabase() {
    static std::string text = [] {
        std::string s = R"({"customTypes": [], "sheets": [{"name": "monster", "columns": [
            {"name": "id", "typeStr": "0"}, {"name": "name", "typeStr": "1"}, {"name": "life", "typeStr": "3"},
            {"name": "speed", "typeStr": "4"}, {"name": "npcRef", "typeStr": "6:npc"}, {"name": "tags", "typeStr": "8"}],
            "lines": [)";
        for (int i = 0; s.size() < 10u << 20; i++) {
            if (i) s += ",";
            s += R"({"id": "m)" + std::to_string(i) + R"(", "name": "Monster number )" + std::to_string(i) +
                 R"( of the forest", "life": )" + std::to_string(i % 100) + R"(, "speed": 1.25, "npcRef": "sage",
                 "tags": [{"t": "a", "v": 1}, {"t": "b", "v": 2.5}]})";
        }
        return s + "]}]}";
    }();
    return text;
}

struct LoadedDb {
    rt::Value root;
    rt::Ref<cdb::IndexId> index;
};

// The game's way in: the pack's bytes, then the database with its index.
LoadedDb loadDb(const std::string& bytes) {
    LoadedDb db;
    db.root = cdb::Parser::parseUtf8(bytes);
    db.index = rt::create<cdb::IndexId>(db.root, rt::String("monster"));
    return db;
}

// Wall time, and the thread's own processor time (user and system: page faults count), which a
// busy machine disturbs less.
struct Clock {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = cpuMs();
    static double cpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    double wallMs() const { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count(); }
    double cpuSince() const { return cpuMs() - cpu; }
};

void JsonBareParse(benchmark::State& st) {
    const std::string& text = bigDatabase();
    simdjson::dom::parser parser;
    simdjson::padded_string padded(text);
    for (auto _ : st) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root)) st.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    st.SetBytesProcessed(st.iterations() * int64_t(text.size()));
}
BENCHMARK(JsonBareParse)->Unit(benchmark::kMillisecond);

// The bare parse (one kept parser, as a reader of many documents would) and the database load with
// its id index, timed in turn on the same bytes, with the time to drop the database. The bare
// parse is timed twice: on a padded copy made beforehand (`bare`), and on the bytes as they are,
// which the library first copies into its own padded buffer, as the loader does (`bare_bytes`).
void DatabaseLoadVsBareParse(benchmark::State& st) {
    const std::string& text = bigDatabase();
    simdjson::dom::parser parser;
    simdjson::padded_string padded(text);
    {
        // Both readers have their buffers before the first timed round.
        simdjson::dom::element root;
        if (parser.parse(padded).get(root)) st.SkipWithError("parse failed");
        if (parser.parse(text.data(), text.size(), true).get(root)) st.SkipWithError("parse failed");
        loadDb(text);
    }
    double bare = 0, bareBytes = 0, load = 0, drop = 0, bareCpu = 0, bareBytesCpu = 0, loadCpu = 0, dropCpu = 0;
    for (auto _ : st) {
        simdjson::dom::element root;
        Clock t0;
        if (parser.parse(padded).get(root)) st.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
        bare += t0.wallMs();
        bareCpu += t0.cpuSince();
        Clock tb;
        if (parser.parse(text.data(), text.size(), true).get(root)) st.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
        bareBytes += tb.wallMs();
        bareBytesCpu += tb.cpuSince();
        Clock t1;
        LoadedDb db = loadDb(text);
        benchmark::DoNotOptimize(db);
        load += t1.wallMs();
        loadCpu += t1.cpuSince();
        Clock t2;
        db = LoadedDb();
        drop += t2.wallMs();
        dropCpu += t2.cpuSince();
    }
    double n = double(st.iterations());
    st.counters["bare_ms"] = bare / n;
    st.counters["bare_bytes_ms"] = bareBytes / n;
    st.counters["load_ms"] = load / n;
    st.counters["drop_ms"] = drop / n;
    st.counters["load_per_bare"] = load / bare;
    st.counters["load_per_bare_bytes"] = load / bareBytes;
    st.counters["cpu_bare_ms"] = bareCpu / n;
    st.counters["cpu_bare_bytes_ms"] = bareBytesCpu / n;
    st.counters["cpu_load_ms"] = loadCpu / n;
    st.counters["cpu_drop_ms"] = dropCpu / n;
    st.counters["cpu_load_per_bare"] = loadCpu / bareCpu;
    st.counters["cpu_load_per_bare_bytes"] = loadCpu / bareBytesCpu;
}
BENCHMARK(DatabaseLoadVsBareParse)->Unit(benchmark::kMillisecond)->Iterations(bench_main::iterations(20));

// What a load holds, as resident memory (the reader's buffers reserve much more address space
// than they touch, so heap totals mislead): after a load against before it, with the reader's
// kept buffers released first so that they count; then once every row has been read; then what
// stays after the database is dropped (the buffers the reader keeps for the next document). The
// process's peak is meaningful when this benchmark runs alone (--benchmark_filter=DatabaseMemory).
long residentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

void DatabaseMemory(benchmark::State& st) {
    const std::string& text = bigDatabase();
    for (auto _ : st) {
        loadDb(text);
        cdb::releaseReaderBuffers();
        malloc_trim(0);
        long rss0 = residentKb();
        LoadedDb db = loadDb(text);
        st.counters["load_rss_MB"] = double(residentKb() - rss0) / 1024;
        // Every row read once (rows not read yet are built on their first read).
        for (auto& row : db.index->all->items) benchmark::DoNotOptimize(cdb::member(row, "tags"));
        st.counters["all_read_rss_MB"] = double(residentKb() - rss0) / 1024;
        db = LoadedDb();
        malloc_trim(0);
        st.counters["kept_rss_MB"] = double(residentKb() - rss0) / 1024;
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        st.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024;
        st.counters["text_MB"] = double(text.size()) / (1 << 20);
    }
}
BENCHMARK(DatabaseMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
void Decode100TileLayers(benchmark::State& st) {
    // 100 layers of 64 × 64 cells, as LZ4 frames in Base64.
    std::vector<rt::String> layers;
    for (int l = 0; l < 100; l++) {
        std::vector<uint8_t> cells;
        for (int i = 0; i < 64 * 64; i++) {
            int v = 1 + ((i / 7 + l) % 5);
            cells.push_back(uint8_t(v));
            cells.push_back(0);
        }
        std::vector<uint8_t> frame(LZ4F_compressFrameBound(cells.size(), nullptr));
        frame.resize(LZ4F_compressFrame(frame.data(), frame.size(), cells.data(), cells.size(), nullptr));
        static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string s;
        uint32_t acc = 0;
        int bits = 0;
        for (uint8_t b : frame) {
            acc = acc << 8 | b;
            bits += 8;
            while (bits >= 6) {
                bits -= 6;
                s += a[(acc >> bits) & 63];
            }
        }
        if (bits) s += a[(acc << (6 - bits)) & 63];
        layers.push_back(rt::String(s));
    }
    for (auto _ : st) {
        size_t n = 0;
        for (auto& l : layers) n += cdb::Types::decodeTileLayer(l).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(Decode100TileLayers)->Unit(benchmark::kMillisecond);

}  // namespace
