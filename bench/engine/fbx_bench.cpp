// FBX text models: parsing a mesh of 50,000 control points (a 250 × 200 grid of quads with
// per-corner normals and UVs, made here), then loading it into the scene library and reading
// its triangles, normals and UVs, and the whole conversion to HMD data (welding, index groups).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "hxd/fmt/fbx/BaseLibrary.h"
#include "hxd/fmt/fbx/HMDOut.h"
#include "hxd/fmt/fbx/Parser.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace fbx_bench {

namespace {

using namespace hxd::fmt::fbx;

constexpr int COLS = 250, ROWS = 200;

void appendList(std::string& out, const char* name, const std::vector<double>& v) {
    out += "\t\t" + std::string(name) + ": *" + std::to_string(v.size()) + " {\n\t\t\ta: ";
    char buf[32];
    for (size_t k = 0; k < v.size(); k++) {
        std::snprintf(buf, sizeof buf, k ? ",%.6g" : "%.6g", v[k]);
        out += buf;
    }
    out += "\n\t\t}\n";
}

// The text of one grid mesh, laid out as exporters write it.
const std::string& gridText() {
    static const std::string text = [] {
        std::vector<double> verts, polys, normals, uv, uvIndex;
        for (int y = 0; y < ROWS; y++)
            for (int x = 0; x < COLS; x++) {
                verts.insert(verts.end(), {x * 0.1, y * 0.1, std::sin(x * 0.3) * 0.05});
                uv.insert(uv.end(), {double(x) / (COLS - 1), double(y) / (ROWS - 1)});
            }
        for (int y = 0; y + 1 < ROWS; y++)
            for (int x = 0; x + 1 < COLS; x++) {
                int a = y * COLS + x, b = a + 1, c = a + COLS + 1, d = a + COLS;
                polys.insert(polys.end(), {double(a), double(b), double(c), double(-d - 1)});
                uvIndex.insert(uvIndex.end(), {double(a), double(b), double(c), double(d)});
                for (int k = 0; k < 4; k++) normals.insert(normals.end(), {0.0, 0.0, 1.0});
            }
        std::string out = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\nObjects:  {\n"
                          "\tGeometry: 1820000001, \"Geometry::Grid\", \"Mesh\" {\n";
        appendList(out, "Vertices", verts);
        std::vector<double> ints = polys;
        out += "\t\tPolygonVertexIndex: *" + std::to_string(ints.size()) + " {\n\t\t\ta: ";
        for (size_t k = 0; k < ints.size(); k++) out += (k ? "," : "") + std::to_string(int(ints[k]));
        out += "\n\t\t}\n\t\tLayerElementNormal: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n";
        appendList(out, "Normals", normals);
        out += "\t\t}\n\t\tLayerElementUV: 0 {\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n";
        appendList(out, "UV", uv);
        out += "\t\tUVIndex: *" + std::to_string(uvIndex.size()) + " {\n\t\t\ta: ";
        for (size_t k = 0; k < uvIndex.size(); k++) out += (k ? "," : "") + std::to_string(int(uvIndex[k]));
        out += "\n\t\t}\n\t\t}\n\t}\n\tModel: 1820000002, \"Model::Grid\", \"Mesh\" {\n\t\tProperties70:  {\n\t\t}\n\t}\n}\n"
               "Connections:  {\n\tC: \"OO\",1820000002,0\n\tC: \"OO\",1820000001,1820000002\n}\n";
        return out;
    }();
    return text;
}

void BM_FbxParse50kVertexes(benchmark::State& state) {
    rt::String text(gridText());
    for (auto _ : state) benchmark::DoNotOptimize(Parser::parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gridText().size()));
    state.counters["vertexes"] = COLS * ROWS;
}
BENCHMARK(BM_FbxParse50kVertexes)->Unit(benchmark::kMillisecond);

void BM_FbxLoadAndReadGeometry50kVertexes(benchmark::State& state) {
    rt::String text(gridText());
    for (auto _ : state) {
        BaseLibrary lib(rt::String("grid.fbx"));
        lib.load(Parser::parse(text));
        lib.leftHandConvert();
        Geometry g(&lib, nullptr);
        for (auto& [id, node] : lib.ids)
            if (node->name == "Geometry") g.root = node;
        benchmark::DoNotOptimize(g.getIndexes());
        benchmark::DoNotOptimize(g.getNormals());
        benchmark::DoNotOptimize(g.getUVs());
    }
}
BENCHMARK(BM_FbxLoadAndReadGeometry50kVertexes)->Unit(benchmark::kMillisecond);

// Parse, load and convert: what the local file system does on a model's first read.
void BM_FbxParseAndConvert50kVertexes(benchmark::State& state) {
    rt::String text(gridText());
    int vertexes = 0;
    for (auto _ : state) {
        HMDOut out(rt::String("grid.fbx"));
        out.load(Parser::parse(text));
        auto d = out.toHMD();
        vertexes = d->geometries[0].vertexCount;
        benchmark::DoNotOptimize(d);
    }
    state.counters["vertexes"] = vertexes;
}
BENCHMARK(BM_FbxParseAndConvert50kVertexes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fbx_bench
