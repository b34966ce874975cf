// Loading a large game database (about 10 MB) next to the JSON library's bare parse of the same
// bytes, dropping it, the memory it holds, and decoding tile layers stored as LZ4 frames.
#include <benchmark/benchmark.h>
#include <lz4frame.h>
#include <malloc.h>
#include <simdjson.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "cdb/Index.h"
#include "cdb/Json.h"
#include "cdb/Lz4Reader.h"
#include "cdb/Parser.h"
#include "cdb/Types.h"

namespace cdb { extern double TMP_parse_ms, TMP_build_ms; }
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

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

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

// The bare parse (one kept parser, as a reader that reads many documents would) and the database
// load with its id index, timed in turn on the same bytes, with the time to drop the database.
void DatabaseLoadVsBareParse(benchmark::State& st) {
    const std::string& text = bigDatabase();
    simdjson::dom::parser parser;
    simdjson::padded_string padded(text);
    {
        // Both readers have their buffers before the first timed round.
        simdjson::dom::element root;
        if (parser.parse(padded).get(root)) st.SkipWithError("parse failed");
        loadDb(text);
        cdb::TMP_parse_ms = cdb::TMP_build_ms = 0;
    }
    double bare = 0, load = 0, drop = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        simdjson::dom::element root;
        if (parser.parse(padded).get(root)) st.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
        bare += msSince(t0);
        auto t1 = std::chrono::steady_clock::now();
        LoadedDb db = loadDb(text);
        benchmark::DoNotOptimize(db);
        load += msSince(t1);
        auto t2 = std::chrono::steady_clock::now();
        db = LoadedDb();
        drop += msSince(t2);
    }
    double n = double(st.iterations());
    st.counters["bare_ms"] = bare / n;
    st.counters["load_ms"] = load / n;
    st.counters["drop_ms"] = drop / n;
    st.counters["load_per_bare"] = load / bare;
    st.counters["TMPparse"] = cdb::TMP_parse_ms / n;
    st.counters["TMPbuild"] = cdb::TMP_build_ms / n;
}
BENCHMARK(DatabaseLoadVsBareParse)->Unit(benchmark::kMillisecond)->Iterations(20);

// What the loaded database holds: the heap in use and the resident size before and after a load
// (after a first load and drop, so that buffers a loader keeps for the next document are not
// counted), and the process's peak resident size (meaningful when this benchmark runs alone:
// --benchmark_filter=DatabaseMemory).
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
        malloc_trim(0);
        size_t heap0 = mallinfo2().uordblks + mallinfo2().hblkhd;
        long rss0 = residentKb();
        LoadedDb db = loadDb(text);
        size_t heap1 = mallinfo2().uordblks + mallinfo2().hblkhd;
        long rss1 = residentKb();
        st.counters["db_heap_MB"] = double(heap1 - heap0) / (1 << 20);
        st.counters["db_rss_MB"] = double(rss1 - rss0) / 1024;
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
