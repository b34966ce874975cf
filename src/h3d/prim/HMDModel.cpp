/*
 * Draws one geometry of an HMD library, reading its vertex and index data when GPU buffers are
 * needed. Allocation lays out the buffers and the first triangle of each material, which render
 * uses to draw either everything or a single selected material. Colliders and recomputed normals
 * go back to the library for positions instead of reading the GPU buffers. The geometry is held as
 * a plain pointer, so it must stay at the same address for as long as this primitive uses it.
 */
#include "h3d/prim/HMDModel.h"

#include <cmath>
#include <cstring>
#include <map>

#include "h3d/Buffer.h"
#include "h3d/Engine.h"
#include "h3d/Indexes.h"
#include "h3d/anim/Skin.h"
#include "h3d/col/Bounds.h"
#include "h3d/col/ObjectCollider.h"
#include "h3d/col/Point.h"
#include "h3d/col/Polygon.h"
#include "h3d/col/Sphere.h"
#include "h3d/prim/Polygon.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/impl/Tmp.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::prim {

HMDModel::~HMDModel() = default;

void HMDModel::construct(const hxd::fmt::hmd::Geometry& data_, int dataPosition_, rt::Ref<hxd::fmt::hmd::Library> lib_) {
    Super::construct();
    data = &data_;
    dataPosition = dataPosition_;
    lib = std::move(lib_);
    bounds_ = rt::create<col::Bounds>();
    auto& b = data->bounds;
    bounds_->xMin = b.xMin, bounds_->yMin = b.yMin, bounds_->zMin = b.zMin;
    bounds_->xMax = b.xMax, bounds_->yMax = b.yMax, bounds_->zMax = b.zMax;
}

int HMDModel::triCount() { return data->get_indexCount() / 3; }

rt::Ref<col::Bounds> HMDModel::getBounds() { return bounds_; }

void HMDModel::alloc(Engine* engine) {
    (void)engine;
    // The library reads and checks the data block: its failures name the model's file.
    MeshPrimitive::dispose();
    const auto& g = *data;
    // Checked before the counts and positions are used to size buffers and read data.
    lib->checkGeometry(g);
    buffer = rt::create<Buffer>(g.vertexCount, g.vertexStride);
    indexesTriPos.clear();
    int total = 0;
    for (int c : g.indexCounts) {
        // Index counts of 300, 60 and 90 give first triangles 0, 100 and 120, and a total of 450
        // indexes.
        indexesTriPos.push_back(total / 3);
        total += c;
    }
    indexCount = total;
    // The stride counts four-byte values, hence the factor 4; indexes take two bytes each.
    auto bytes = lib->readData(g.vertexPosition, int64_t(g.vertexCount) * g.vertexStride * 4);
    buffer->uploadBytes(bytes->data, 0, g.vertexCount);
    // Hands the bytes back for reuse, so they must not be touched after this point.
    hxd::impl::Tmp::saveBytes(bytes);
    auto ib = lib->readData(g.indexPosition, int64_t(indexCount) * 2);
    // An index past the vertices would make the GPU fetch outside the buffer.
    lib->checkIndexes(g, ib->data.data(), indexCount);
    indexes = rt::create<Indexes>(indexCount);
    indexes->uploadBytes(ib->data, 0, indexCount);
    hxd::impl::Tmp::saveBytes(ib);
    int offset = 0;
    for (auto& f : g.vertexFormat) {
        addBuffer(f.name, buffer, offset);
        // Offsets count values within a vertex: inputs of 3, 3 and 2 values start at 0, 3 and 6.
        offset += f.size();
    }
    // A new allocation starts from the library's data, so normals computed earlier have to be
    // built again under the same name.
    if (!normalsRecomputed.isNull()) recomputeNormals(normalsRecomputed);
}

void HMDModel::render(Engine& engine) {
    if (curMaterial < 0) {
        MeshPrimitive::render(engine);
        return;
    }
    // Must come before the lookup below, because alloc fills indexesTriPos.
    if (!indexes || indexes->isDisposed()) alloc(&engine);
    BufferOffset* bufs = getBuffers(engine);
    int start = 0, count = 0;
    // A material past the end of the list leaves start and count at 0.
    if (curMaterial < int(indexesTriPos.size())) {
        start = indexesTriPos[size_t(curMaterial)];
        count = data->indexCounts[size_t(curMaterial)] / 3;
    }
    // The selection holds for one draw only; whoever draws by material sets it again before each
    // call.
    curMaterial = -1;
    engine.renderMultiBuffers(bufs, indexes.get(), start, count);
}

hxd::IRef<col::Collider> HMDModel::getCollider() {
    // Built once and kept; initCollider stores the result in collider.
    if (collider) return collider;
    auto poly = rt::create<col::PolygonBuffer>();
    // The name of the last model drawing this geometry.
    rt::String name;
    for (auto& m : lib->header->models)
        if (m.geometry >= 0 && size_t(m.geometry) < lib->header->geometries.size() &&
            &lib->header->geometries[size_t(m.geometry)] == data)
            name = m.name;
    auto source = rt::Ref<rt::Anon>(new rt::Anon);
    source->set("entry", rt::Value(lib->entry));
    source->set("geometryName", rt::Value(name));
    poly->source = rt::Value(source);
    initCollider(*poly);
    return collider;
}

// Always fills poly, but wraps it together with a bounding sphere only when no collider exists
// yet. A caller can therefore load another polygon buffer without replacing the kept one.
void HMDModel::initCollider(col::PolygonBuffer& poly) {
    auto buf = lib->getBuffers(*data, {{"position", 3}});
    poly.setData(std::move(buf.vertexes), std::move(buf.indexes));
    if (!collider) {
        auto s = rt::create<col::Sphere>();
        bounds_->sphereInto(*s);
        auto opt = rt::create<col::OptimizedCollider>(hxd::IRef<col::Collider>(s.get()), hxd::IRef<col::Collider>(&poly));
        collider = hxd::IRef<col::Collider>(opt.get());
    }
}

void HMDModel::loadSkin(const rt::Ref<anim::Skin>& skin) { lib->loadSkin(*data, *skin); }

// Vertices split by differing texture coordinates or normals share a position, and computing
// normals on them directly would leave seams. Positions are welded first, normals are computed on
// the welded mesh, and each original vertex then gets its point's normal.
void HMDModel::recomputeNormals(const rt::String& name) {
    auto buf = lib->getBuffers(*data, {{"position", 3}});
    const auto& v = buf.vertexes;
    int n = data->vertexCount;
    Polygon::Points points;
    std::vector<int> welded;
    welded.resize(size_t(n));
    // Exact matches, first seen first numbered; the ordered map spares a quadratic search.
    struct Key {
        float x, y, z;
        // Byte order is not numeric order, but the map only needs a consistent one. The three
        // floats leave no padding that could differ between equal keys.
        bool operator<(const Key& o) const { return std::memcmp(this, &o, sizeof(Key)) < 0; }
    };
    std::map<Key, int> seen;
    for (int k = 0; k < n; k++) {
        Key key{v[size_t(3 * k)], v[size_t(3 * k + 1)], v[size_t(3 * k + 2)]};
        // -0 and 0 are equal positions.
        if (key.x == 0) key.x = 0;
        if (key.y == 0) key.y = 0;
        if (key.z == 0) key.z = 0;
        // The candidate number is used only if the position is new. Positions A, B, A give welded
        // 0, 1, 0 and two points.
        auto [it, fresh] = seen.emplace(key, int(points.size()));
        if (fresh) points.push_back(rt::create<col::Point>(key.x, key.y, key.z));
        welded[size_t(k)] = it->second;
    }
    std::vector<uint16_t> idx;
    idx.reserve(buf.indexes.size());
    for (uint16_t i : buf.indexes) {
        // Tested before the index is used to look into welded.
        if (i >= n) lib->fail(rt::String("Invalid HMD data: index out of range"));
        idx.push_back(uint16_t(welded[i]));
    }
    auto poly = rt::create<Polygon>(points, idx);
    poly->addNormals();
    std::vector<float> normals;
    normals.reserve(size_t(n) * 3);
    // Expands back to n entries, since this buffer is read in step with the original vertices and
    // their indexes.
    for (int k = 0; k < n; k++) {
        auto& p = (*poly->normals)[size_t(welded[size_t(k)])];
        normals.insert(normals.end(), {float(p->x), float(p->y), float(p->z)});
    }
    addBuffer(name, Buffer::ofFloats(normals, 3), 0);
    // Remembered so that alloc can repeat the work after the buffers are rebuilt.
    normalsRecomputed = name;
}

}  // namespace h3d::prim

QV_REFLECT(h3d::prim::HMDModel, "h3d.prim.HMDModel") {
    using H = h3d::prim::HMDModel;
    b.field("dataPosition", &H::dataPosition);
    b.field("indexCount", &H::indexCount);
    b.field("curMaterial", &H::curMaterial);
    b.field("normalsRecomputed", &H::normalsRecomputed);
    b.method("recomputeNormals", &H::recomputeNormals);
    b.method("loadSkin", &H::loadSkin);
}
