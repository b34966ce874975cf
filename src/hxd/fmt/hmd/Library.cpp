#include "hxd/fmt/hmd/Library.h"

#include <cstring>
#include <string>

#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/HMDModel.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "hxd/fmt/hmd/Reader.h"
#include "hxd/impl/Tmp.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace hxd::fmt::hmd {

namespace hmdlib_detail {
namespace {

// One requested input while buffers are built: its size, its word offset in a source vertex and
// its default when the geometry lacks it.
struct FormatMap {
    int size = 0;
    int offset = 0;
    h3d::Vector* def = nullptr;
};

// The plain matrix toMatrix fills, copied into an engine matrix.
struct PlainMatrix {
    double _11, _12, _13, _14, _21, _22, _23, _24, _31, _32, _33, _34, _41, _42, _43, _44;
};

rt::Ref<h3d::Matrix> engineMatrix(const Position& p, bool inv) {
    auto m = p.toMatrix<PlainMatrix>(inv);
    auto out = rt::create<h3d::Matrix>();
    const double v[16] = {m._11, m._12, m._13, m._14, m._21, m._22, m._23, m._24,
                          m._31, m._32, m._33, m._34, m._41, m._42, m._43, m._44};
    out->loadValues(v);
    return out;
}

// Closes the entry however the read ends.
struct EntryClose {
    fs::FileEntry& e;
    ~EntryClose() { e.close(); }
};

}  // namespace
}  // namespace hmdlib_detail

Library::~Library() = default;

void Library::construct(rt::Ref<fs::FileEntry> entry_, rt::Ref<Data> header_) {
    header = std::move(header_);
    entry = std::move(entry_);
}

rt::Ref<Library> Library::dataLib() {
    if (!dataLib_) {
        dataLib_ = rt::createEmpty<Library>();
        dataLib_->header = header;
        dataLib_->entry = entry;
    }
    return dataLib_;
}

rt::Ref<rt::Bytes> Library::readData(int64_t offset, int64_t len) {
    int64_t at = int64_t(header->dataPosition) + offset;
    if (offset < 0 || len < 0 || at > INT32_MAX || len > INT32_MAX) invalid("data range " + std::to_string(offset));
    auto bytes = impl::Tmp::getBytes(int(len));
    entry->open();
    hmdlib_detail::EntryClose close{*entry};
    entry->skip(int(at));
    if (len > 0) entry->read(*bytes, 0, int(len));
    return bytes;
}

GeometryBuffer Library::getBuffers(const Geometry& geom, const std::vector<GeometryFormat>& format,
                                   const std::optional<std::vector<rt::Ref<h3d::Vector>>>& defaults,
                                   std::optional<int> material) {
    using hmdlib_detail::FormatMap;
    if (material && *material == 0 && geom.indexCounts.size() == 1) material.reset();

    std::vector<FormatMap> map(format.size());
    int stride = 0;
    for (size_t i = 0; i < format.size(); i++) {
        const GeometryFormat& want = format[i];
        int s = want.size();
        int offset = 0;
        bool found = false;
        for (auto& f : geom.vertexFormat) {
            if (f.name == want.name) {
                if (f.size() < s)
                    rt::throwError(rt::String("Requested ") + want.name + rt::String(" data has only " + std::to_string(f.size()) +
                                                                                      " regs instead of " + std::to_string(s)));
                map[i] = {s, offset, nullptr};
                found = true;
                break;
            }
            offset += f.size();
        }
        if (!found) {
            if (defaults && i < defaults->size() && (*defaults)[i])
                map[i] = {s, 0, (*defaults)[i].get()};
            else
                rt::throwError(rt::String("Missing required ") + want.name);
        }
        stride += s;
    }

    const int vstride = geom.vertexStride;
    const int64_t vbytes = int64_t(geom.vertexCount) * vstride * 4;
    int64_t skipIndexes = 0;
    int64_t count = geom.get_indexCount();
    if (material) {
        int m = *material;
        if (m < 0 || m >= int(geom.indexCounts.size())) invalid("material group " + std::to_string(m));
        for (int k = 0; k < m; k++) skipIndexes += geom.indexCounts[size_t(k)];
        count = geom.indexCounts[size_t(m)];
    }
    auto vdata = readData(geom.vertexPosition, vbytes);
    auto idata = readData(geom.indexPosition + skipIndexes * 2, count * 2);
    std::vector<float> src(size_t(vbytes / 4));
    if (vbytes) std::memcpy(src.data(), vdata->data.data(), size_t(vbytes));
    impl::Tmp::saveBytes(vdata);

    GeometryBuffer out;
    out.indexes.resize(size_t(count));
    if (count) std::memcpy(out.indexes.data(), idata->data.data(), size_t(count) * 2);
    impl::Tmp::saveBytes(idata);

    auto writeVertex = [&](int v) {
        for (const FormatMap& f : map) {
            if (f.def) {
                const double c[4] = {f.def->x, f.def->y, f.def->z, f.def->w};
                // Sizes above four words pad with zeros, so the output stays aligned.
                for (int k = 0; k < f.size; k++) out.vertexes.push_back(k < 4 ? float(c[k]) : 0.f);
            } else {
                const float* s = src.data() + size_t(v) * size_t(vstride) + size_t(f.offset);
                out.vertexes.insert(out.vertexes.end(), s, s + f.size);
            }
        }
    };
    if (!material) {
        out.vertexes.reserve(size_t(geom.vertexCount) * size_t(stride));
        for (int v = 0; v < geom.vertexCount; v++) writeVertex(v);
    } else {
        std::vector<int> number(size_t(geom.vertexCount), 0);
        int next = 0;
        for (uint16_t& i : out.indexes) {
            // Indexes come from the file: one past the vertices is refused, not followed.
            if (i >= geom.vertexCount) invalid("index " + std::to_string(i) + " of " + std::to_string(geom.vertexCount) + " vertices");
            int& n = number[i];
            if (n == 0) {
                n = ++next;
                writeVertex(i);
            }
            i = uint16_t(n - 1);
        }
    }
    return out;
}

rt::Ref<h3d::prim::HMDModel> Library::makePrimitive(int id) {
    if (id < 0 || id >= int(header->geometries.size())) invalid("geometry " + std::to_string(id));
    if (cachedPrimitives.size() < header->geometries.size()) cachedPrimitives.resize(header->geometries.size());
    auto& p = cachedPrimitives[size_t(id)];
    if (!p) p = rt::create<h3d::prim::HMDModel>(header->geometries[size_t(id)], header->dataPosition, dataLib());
    return p;
}

rt::Ref<h3d::mat::Material> Library::makeMaterial(const Model& model, int index, const TextureLoader& loadTexture) {
    (void)model;
    if (index < 0 || index >= int(header->materials.size())) invalid("material " + std::to_string(index));
    const Material& m = header->materials[size_t(index)];
    auto mat = rt::create<h3d::mat::Material>(nullptr);
    mat->name = m.name;
    auto load = [&](const rt::String& path) { return loadTexture ? loadTexture(path) : nullptr; };
    if (!m.diffuseTexture.isNull()) {
        auto t = load(m.diffuseTexture);
        mat->set_texture(t ? t : h3d::mat::Texture::fromColor(0xFF00FF));
    }
    if (!m.specularTexture.isNull()) mat->set_specularTexture(load(m.specularTexture));
    if (!m.normalMap.isNull()) mat->set_normalMap(load(m.normalMap));
    h3d::mat::Pass* main = mat->mainPass();
    if (m.blendMode) mat->set_blendMode(*m.blendMode);
    if (m.culling) main->set_culling(*m.culling);
    if (m.killAlpha) {
        if (auto* ts = main->getShader<h3d::shader::Texture>()) {
            ts->set_killAlpha(true);
            ts->killAlphaThreshold = *m.killAlpha;
        }
    }
    if (hasProp(m.props, Property::HasMaterialFlags)) {
        auto has = [&](MaterialFlag f) { return (m.flags & bit(f)) != 0; };
        main->enableLights = has(MaterialFlag::HasLighting);
        mat->set_castShadows(has(MaterialFlag::CastShadows));
        mat->set_receiveShadows(has(MaterialFlag::ReceiveShadows));
        // IsVolumeDecal: the engine has no volume-decal shader; the flag is kept in the file only.
        if (has(MaterialFlag::TextureWrap))
            if (auto t = mat->get_texture()) t->set_wrap(h3d::mat::Wrap::Repeat);
    }
    return mat;
}

rt::Value Library::getModelProperty(const rt::String& name, const Property& p, std::optional<rt::Value> def) {
    const Model* model = nullptr;
    for (auto& m : header->models)
        if (m.name == name) {
            model = &m;
            break;
        }
    if (!model) {
        if (def) return *def;
        rt::throwError(rt::String("Model ") + name + " not found");
    }
    if (model->props)
        for (auto& q : *model->props)
            if (q.kind == p.kind) return q.kind == Property::CameraFOVY ? rt::Value(q.fovY) : rt::Value();
    return def ? *def : rt::Value();
}

rt::Ref<h3d::scene::Object> Library::makeObject(TextureLoader loadTexture) {
    if (header->models.empty()) rt::throwError("This file does not contain any model");
    if (!loadTexture) loadTexture = [](const rt::String&) { return h3d::mat::Texture::fromColor(0xFF00FF); };
    std::vector<rt::Ref<h3d::scene::Object>> objs;
    objs.reserve(header->models.size());
    for (const Model& m : header->models) {
        rt::Ref<h3d::scene::Object> obj;
        if (m.geometry < 0) {
            obj = rt::create<h3d::scene::Object>();
        } else {
            auto prim = makePrimitive(m.geometry);
            std::vector<rt::Ref<h3d::mat::Material>> mats;
            if (m.materials)
                for (int k : *m.materials) mats.push_back(makeMaterial(m, k, loadTexture));
            if (mats.size() == 1)
                obj = rt::create<h3d::scene::Mesh>(prim, mats[0]);
            else
                obj = rt::create<h3d::scene::MultiMaterial>(prim, std::move(mats));
        }
        obj->name = m.name;
        obj->set_defaultTransform(hmdlib_detail::engineMatrix(m.position, false));
        obj->set_posChanged(true);
        // A root, or a parent not made yet (itself included), leaves the object unattached.
        if (unsigned(m.parent) < unsigned(objs.size())) objs[size_t(m.parent)]->addChild(obj);
        objs.push_back(obj);
    }
    return objs[0];
}

int32_t Library::ftoint32(double f) const {
    float v = float(f);
    int32_t i;
    std::memcpy(&i, &v, 4);
    return i;
}

}  // namespace hxd::fmt::hmd

QV_REFLECT(hxd::fmt::hmd::Library, "hxd.fmt.hmd.Library") {
    using L = hxd::fmt::hmd::Library;
    b.constructor<rt::Ref<hxd::fs::FileEntry>, rt::Ref<hxd::fmt::hmd::Data>>();
    b.field("entry", &L::entry);
    b.method("makePrimitive", &L::makePrimitive);
    b.method("ftoint32", &L::ftoint32);
}
