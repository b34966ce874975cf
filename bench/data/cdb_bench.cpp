// Loading a large game database (about 10 MB) next to the JSON library's bare parse of the same
// text, and decoding tile layers stored as LZ4 frames.
#include <benchmark/benchmark.h>
#include <lz4frame.h>
#include <simdjson.h>

#include "cdb/Index.h"
#include "cdb/Lz4Reader.h"
#include "cdb/Parser.h"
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

void DatabaseLoadWithIndex(benchmark::State& st) {
    rt::String text(bigDatabase());
    for (auto _ : st) {
        rt::Value root = cdb::Parser::parse(text);
        auto idx = rt::create<cdb::IndexId>(root, rt::String("monster"));
        benchmark::DoNotOptimize(idx);
    }
    st.SetBytesProcessed(st.iterations() * int64_t(bigDatabase().size()));
}
BENCHMARK(DatabaseLoadWithIndex)->Unit(benchmark::kMillisecond);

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
