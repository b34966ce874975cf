// HMD models: reading a model of 100,000 vertexes (header, then its vertex and index data from the
// entry, as model loading does), the header alone, and writing the whole file.
#include <benchmark/benchmark.h>

#include <cstring>

#include "hxd/fmt/hmd/Reader.h"
#include "hxd/fmt/hmd/Writer.h"
#include "hxd/fs/BytesFileEntry.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace hmd_bench {

namespace {

using namespace hxd::fmt::hmd;

// STRIDE is in floats, not bytes: 3 + 3 + 2 = 8, or 32 bytes a vertex, which makes 3,200,000 bytes
// of vertex data.
constexpr int VERTEXES = 100000, STRIDE = 8, GROUPS = 4;

// One geometry of position, normal and uv in four material groups, 20 models over it, a skin of
// 40 joints and an animation of 30 objects.
rt::Ref<Data> bigModel() {
    auto d = rt::create<Data>();
    d->version = 2;
    std::vector<uint8_t> data;
    Geometry g;
    g.vertexCount = VERTEXES;
    g.vertexStride = STRIDE;
    g.vertexFormat = {{"position", 3}, {"normal", 3}, {"uv", 2}};
    data.resize(size_t(VERTEXES) * STRIDE * 4);
    // Fills the vertexes with a ramp from 0 to 9.99 that starts again every 1,000 floats.
    for (size_t k = 0; k < data.size() / 4; k++) {
        float f = float(k % 1000) * 0.01f;
        std::memcpy(&data[k * 4], &f, 4);
    }
    // Positions are offsets into the data block, so this one has to be taken after the vertexes
    // are in and before the first index is added.
    g.indexPosition = int(data.size());
    int triangles = VERTEXES * 2;
    // 200,000 triangles give 600,000 indexes, 150,000 in each group. The counts must be filled in
    // before the next loop, which runs to their total.
    for (int gr = 0; gr < GROUPS; gr++) g.indexCounts.push_back(triangles * 3 / GROUPS);
    // Each index is two bytes, low byte first. The modulo keeps it within 16 bits, so 64,999 is
    // stored as E7 FD and the next index is 0 again.
    for (int k = 0; k < g.get_indexCount(); k++) data.push_back(uint8_t(k % 65000)), data.push_back(uint8_t((k % 65000) >> 8));
    // The list gets a copy of g, so its counts and positions must be complete by now.
    d->geometries.push_back(g);
    for (int k = 0; k < GROUPS; k++) {
        Material m;
        m.name = rt::String("material" + std::to_string(k));
        m.diffuseTexture = rt::String("textures/material" + std::to_string(k) + ".png");
        m.blendMode = h2d::BlendMode::None;
        m.culling = h3d::mat::Face::Back;
        d->materials.push_back(m);
    }
    for (int k = 0; k < 20; k++) {
        Model m;
        m.name = rt::String("Object" + std::to_string(k));
        // Each object hangs under the one before it, a chain 20 deep whose first entry has parent
        // -1. All of them draw geometry 0, with one material for each index group.
        m.parent = k - 1;
        m.geometry = 0;
        m.materials = std::vector<int>{0, 1, 2, 3};
        // Only the first object carries the skin, whose joints form a chain in the same way.
        if (k == 0) {
            Skin s;
            s.name = "Skin";
            for (int j = 0; j < 40; j++) {
                SkinJoint joint;
                joint.name = rt::String("Bone" + std::to_string(j));
                joint.parent = j - 1;
                joint.bind = j;
                joint.transpos = Position{};
                s.joints.push_back(joint);
            }
            m.skin = s;
        }
        d->models.push_back(m);
    }
    Animation a;
    a.name = "Anim";
    a.frames = 30;
    a.sampling = 30;
    // The keys start where the indexes end. The objects are listed before keyDataSize() is asked
    // for the room needed, and the added bytes are zero.
    a.dataPosition = int(data.size());
    for (int k = 0; k < 30; k++) a.objects.push_back({rt::String("Bone" + std::to_string(k)), 3, std::nullopt});
    data.resize(data.size() + size_t(a.keyDataSize()));
    d->animations.push_back(a);
    // Moved out last, because the offsets above are read from the size of this vector.
    d->data = rt::Bytes::of(std::move(data));
    return d;
}

std::vector<uint8_t> bigFile() {
    auto out = rt::Bytes::alloc(0);
    rt::create<Writer>(out)->write(*bigModel());
    return out->data;
}

rt::Ref<Data> readHeader(const rt::Ref<hxd::fs::FileEntry>& entry) {
    return rt::create<Reader>(rt::create<hxd::fs::FileInput>(entry))->readHeader();
}

void BM_ReadModel100kVertexes(benchmark::State& state) {
    // Static, so the model is built and written once even though the library may call this
    // function several times while it settles the iteration count.
    static auto file = rt::Bytes::of(bigFile());
    auto entry = rt::create<hxd::fs::BytesFileEntry>("big.FBX", file);
    std::vector<float> vertexes;
    std::vector<uint16_t> indexes;
    for (auto _ : state) {
        auto d = readHeader(entry);
        // Refers into d, so the header has to stay alive until the data has been read.
        const Geometry& g = d->geometries[0];
        auto buf = rt::Bytes::alloc(size_t(g.vertexCount) * size_t(g.vertexStride) * 4);
        entry->open();
        entry->skip(d->dataPosition + g.vertexPosition);
        entry->read(*buf, 0, buf->length());
        // After the first pass the vector already has this size, so later passes copy without
        // allocating.
        vertexes.resize(size_t(buf->length() / 4));
        std::memcpy(vertexes.data(), buf->data.data(), size_t(buf->length()));
        auto ibuf = rt::Bytes::alloc(size_t(g.get_indexCount()) * 2);
        // Skips are relative to where the last read ended, hence the subtraction of the vertex
        // position and length. In this model the indexes directly follow the vertexes, so the
        // distance is 0.
        entry->skip(g.indexPosition - g.vertexPosition - buf->length());
        entry->read(*ibuf, 0, ibuf->length());
        indexes.resize(size_t(g.get_indexCount()));
        std::memcpy(indexes.data(), ibuf->data.data(), size_t(ibuf->length()));
        entry->close();
        benchmark::DoNotOptimize(indexes.data());
    }
    // The rate is worked out from the length of the whole file, not just from the two blocks
    // copied.
    state.SetBytesProcessed(int64_t(state.iterations()) * file->length());
}
BENCHMARK(BM_ReadModel100kVertexes)->Unit(benchmark::kMicrosecond);

void BM_ReadHeader(benchmark::State& state) {
    static auto file = rt::Bytes::of(bigFile());
    auto entry = rt::create<hxd::fs::BytesFileEntry>("big.FBX", file);
    for (auto _ : state) benchmark::DoNotOptimize(readHeader(entry).get());
}
BENCHMARK(BM_ReadHeader)->Unit(benchmark::kMicrosecond);

void BM_WriteModel100kVertexes(benchmark::State& state) {
    auto d = bigModel();
    for (auto _ : state) {
        // A new, empty buffer for each pass, so growing it to the full file size is part of the
        // measured time.
        auto out = rt::Bytes::alloc(0);
        rt::create<Writer>(out)->write(*d);
        benchmark::DoNotOptimize(out->data.data());
    }
}
BENCHMARK(BM_WriteModel100kVertexes)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace hmd_bench
