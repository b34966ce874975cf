/*
 * Turns the records of a parsed HMD header into engine objects, fetching vertex, index and key
 * data through readData when it is needed. makeObject drives a model load: for a model with
 * geometry it calls makePrimitive, makeMaterial and, when there is one, makeSkin, then hangs the
 * object under its parent. Skin weights follow later through loadSkin, while loadAnimation and
 * makeAnimation form a separate path. Primitives are cached by geometry number, skins and
 * animations by name, and an object enters its cache after it is built, so a failed build leaves
 * no entry behind.
 */
#include "hxd/fmt/hmd/Library.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "h3d/Vector.h"
#include "h3d/anim/Joint.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "h3d/col/Bounds.h"
#include "h3d/mat/Defaults.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/HMDModel.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Skin.h"
#include "h3d/shader/Skin.h"
#include "hxd/fmt/hmd/Reader.h"
#include "hxd/impl/Tmp.h"
#include "hxd/res/LoadFailure.h"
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
    // Null means the input is read from the source vertex at offset. Otherwise it points into the
    // caller's defaults without owning them, so a map must not outlive the getBuffers call that
    // filled it.
    h3d::Vector* def = nullptr;
};

// The plain matrix toMatrix fills, copied into an engine matrix.
struct PlainMatrix {
    double _11, _12, _13, _14, _21, _22, _23, _24, _31, _32, _33, _34, _41, _42, _43, _44;
};

// Goes through PlainMatrix because toMatrix is a template that fills named fields, while
// loadValues takes a flat array. The array lists _11 to _14 first, then the next row. With inv
// set, toMatrix is asked for the inverse, as makeSkin does for bind transforms.
rt::Ref<h3d::Matrix> engineMatrix(const Position& p, bool inv) {
    auto m = p.toMatrix<PlainMatrix>(inv);
    auto out = rt::create<h3d::Matrix>();
    const double v[16] = {m._11, m._12, m._13, m._14, m._21, m._22, m._23, m._24,
                          m._31, m._32, m._33, m._34, m._41, m._42, m._43, m._44};
    out->loadValues(v);
    return out;
}

// Linear search by name. Null means a miss, so a null value must not be stored as if it were a
// result.
template <class T>
rt::Ref<T> cached(const std::vector<std::pair<rt::String, rt::Ref<T>>>& cache, const rt::String& name) {
    for (auto& [n, v] : cache)
        if (n == name) return v;
    return nullptr;
}

// Stores v under name, replacing what was there: one entry per name, as in a map.
template <class T>
void cache(std::vector<std::pair<rt::String, rt::Ref<T>>>& cache, const rt::String& name, rt::Ref<T> v) {
    for (auto& [n, old] : cache)
        if (n == name) {
            old = std::move(v);
            return;
        }
    cache.emplace_back(name, std::move(v));
}

// Closes the entry however the read ends.
struct EntryClose {
    // A plain reference that keeps nothing alive: the entry must outlive the guard, as the
    // library's own entry does in readData.
    fs::FileEntry& e;
    ~EntryClose() { e.close(); }
};

}  // namespace
}  // namespace hmdlib_detail

Library::Library() = default;
Library::~Library() = default;

void Library::construct(rt::Ref<fs::FileEntry> entry_, rt::Ref<Data> header_) {
    // Keeps the two references and reads nothing. dataLib sets the same two fields by hand, so
    // state added here has to be added there as well.
    header = std::move(header_);
    entry = std::move(entry_);
}

void Library::fail(const rt::String& reason) const { res::failNamingFile(entry->get_path(), reason); }

// Adds the common prefix, then goes through fail so that the message also names the file.
void Library::invalidData(const std::string& what) const { fail(rt::String("Invalid HMD data: " + what)); }

// Made on first use and then shared by the primitives of this library. The twin holds the same
// Data object, not a copy, so a Geometry reference into the header keeps its address, which
// invalidGeometry relies on to find its number.
rt::Ref<Library> Library::dataLib() {
    if (!dataLib_) {
        dataLib_ = rt::createEmpty<Library>();
        dataLib_->header = header;
        dataLib_->entry = entry;
    }
    return dataLib_;
}

// The offset counts from the start of the data block, not of the file: with dataPosition 100,
// offset 40 and len 12, the entry skips 140 bytes and reads 12. The buffer comes from the Tmp
// pool, so callers copy what they need, hand it back with saveBytes and must not use it
// afterwards.
rt::Ref<rt::Bytes> Library::readData(int64_t offset, int64_t len) {
    int64_t at = int64_t(header->dataPosition) + offset;
    // Checked in 64 bits before the casts to int below, which would otherwise turn a large
    // position or length into a wrong one.
    if (offset < 0 || len < 0 || at > INT32_MAX || len > INT32_MAX) invalidData("data range " + std::to_string(offset));
    auto bytes = impl::Tmp::getBytes(int(len));
    // The entry's own failures (a file cut short) name it too.
    res::namingFile(entry->get_path(), [&] {
        entry->open();
        // Declared after open, so close runs once the entry is open, also when skip or read
        // throws.
        hmdlib_detail::EntryClose close{*entry};
        entry->skip(int(at));
        if (len > 0) entry->read(*bytes, 0, int(len));
    });
    return bytes;
}

// Works in three steps: match the requested inputs to the file's layout, read the vertex and index
// blocks, then write the output vertices input by input. Sizes, offsets and strides count 4-byte
// words, not bytes.
GeometryBuffer Library::getBuffers(const Geometry& geom, const std::vector<GeometryFormat>& format,
                                   const std::optional<std::vector<rt::Ref<h3d::Vector>>>& defaults,
                                   std::optional<int> material) {
    using hmdlib_detail::FormatMap;
    // One material group's indexes (a lone group 0 is the whole), else every index. A flag and a
    // plain int rather than the optional itself: GCC's flow analysis took its payload for unset.
    bool oneGroup = material.has_value();
    const int m = material.value_or(0);
    // A lone group covers the whole index list, so renumbering is skipped: vertices keep their
    // file order, including those no index uses, and the indexes are returned as stored.
    if (oneGroup && m == 0 && geom.indexCounts.size() == 1) oneGroup = false;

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
                    fail(rt::String("Requested ") + want.name +
                         rt::String(" data has only " + std::to_string(f.size()) + " regs instead of " + std::to_string(s)));
                map[i] = {s, offset, nullptr};
                found = true;
                break;
            }
            // Adds up the words of the inputs passed over. With file inputs of 3, 3 and 2 words, a
            // request for the third one gets offset 6.
            offset += f.size();
        }
        if (!found) {
            // defaults runs parallel to format: entry i serves input i. A list that is too short
            // or a null entry counts as no default, and the missing input then fails.
            if (defaults && i < defaults->size() && (*defaults)[i])
                map[i] = {s, 0, (*defaults)[i].get()};
            else
                fail(rt::String("Missing required ") + want.name);
        }
        stride += s;
    }

    // Must come before the sizes below are used, since they decide how much memory is allocated
    // and how far the blocks are read.
    checkGeometry(geom);
    const int vstride = geom.vertexStride;
    // Widened to 64 bits before multiplying, as count times stride times 4 can pass the int range.
    // For example, 100 vertices of 8 words take 3200 bytes.
    const int64_t vbytes = int64_t(geom.vertexCount) * vstride * 4;
    int64_t skipIndexes = 0;
    int64_t count = geom.get_indexCount();
    if (oneGroup) {
        if (m < 0 || m >= int(geom.indexCounts.size())) invalidData("material group " + std::to_string(m));
        // Groups lie one after the other in the index block, so a group starts after the sum of
        // the earlier counts. With counts 30, 12 and 6, group 2 skips 42 indexes, or 84 bytes, and
        // reads 6 indexes, or 12 bytes.
        for (int k = 0; k < m; k++) skipIndexes += geom.indexCounts[size_t(k)];
        count = geom.indexCounts[size_t(m)];
    }
    auto vdata = readData(geom.vertexPosition, vbytes);
    auto idata = readData(geom.indexPosition + skipIndexes * 2, count * 2);
    // Copied into a float vector so that the scratch buffer can go back to the pool at once. The
    // test for zero keeps memcpy from being called with the null pointer of an empty vector.
    std::vector<float> src(size_t(vbytes / 4));
    if (vbytes) std::memcpy(src.data(), vdata->data.data(), size_t(vbytes));
    impl::Tmp::saveBytes(vdata);

    GeometryBuffer out;
    out.indexes.resize(size_t(count));
    if (count) std::memcpy(out.indexes.data(), idata->data.data(), size_t(count) * 2);
    impl::Tmp::saveBytes(idata);

    // Appends one output vertex, taking the inputs in the order of the request. v must be below
    // vertexCount, as src is read at that position without a check.
    auto writeVertex = [&](int v) {
        for (const FormatMap& f : map) {
            if (f.def) {
                // A default gives its components from x on: an input of 2 words takes x and y.
                const double c[4] = {f.def->x, f.def->y, f.def->z, f.def->w};
                // Sizes above four words pad with zeros, so the output stays aligned.
                for (int k = 0; k < f.size; k++) out.vertexes.push_back(k < 4 ? float(c[k]) : 0.f);
            } else {
                const float* s = src.data() + size_t(v) * size_t(vstride) + size_t(f.offset);
                out.vertexes.insert(out.vertexes.end(), s, s + f.size);
            }
        }
    };
    if (!oneGroup) {
        out.vertexes.reserve(size_t(geom.vertexCount) * size_t(stride));
        for (int v = 0; v < geom.vertexCount; v++) writeVertex(v);
    } else {
        // Maps an old vertex number to its new number plus one, so that 0 can mean not written
        // yet. Indexes 7, 3, 7, 9 become 0, 1, 0, 2, and vertices 7, 3 and 9 are written in that
        // order.
        std::vector<int> number(size_t(geom.vertexCount), 0);
        int next = 0;
        for (uint16_t& i : out.indexes) {
            // Indexes come from the file: one past the vertices is refused, not followed.
            if (i >= geom.vertexCount) invalidGeometry(geom, "index " + std::to_string(i) + " of " + std::to_string(geom.vertexCount) + " vertices");
            int& n = number[i];
            if (n == 0) {
                n = ++next;
                writeVertex(i);
            }
            // Overwrites the index in place, as i is a reference. A 16-bit index can name at most
            // 65536 distinct vertices, so n - 1 still fits.
            i = uint16_t(n - 1);
        }
    }
    return out;
}

rt::Ref<h3d::prim::HMDModel> Library::makePrimitive(int id) {
    if (id < 0 || id >= int(header->geometries.size())) invalidData("geometry " + std::to_string(id));
    // Sized on first use to one slot per geometry. It must happen before p is taken below, since a
    // resize would leave that reference dangling.
    if (cachedPrimitives.size() < header->geometries.size()) cachedPrimitives.resize(header->geometries.size());
    auto& p = cachedPrimitives[size_t(id)];
    if (!p) {
        // The indexes are checked once at load, so that a bad file fails here and not at its first draw.
        const Geometry& g = header->geometries[size_t(id)];
        checkGeometry(g);
        int64_t count = g.get_indexCount();
        auto idata = readData(g.indexPosition, count * 2);
        checkIndexes(g, idata->data.data(), count);
        impl::Tmp::saveBytes(idata);
        // Assigned after the checks have passed, so a refused geometry leaves its slot null and is
        // checked again on the next call.
        p = rt::create<h3d::prim::HMDModel>(g, header->dataPosition, dataLib());
    }
    return p;
}

// Builds a new material on each call, with no cache, so that callers may change theirs freely. The
// record's optional settings are applied when present; otherwise the material keeps what it was
// created with.
rt::Ref<h3d::mat::Material> Library::makeMaterial(const Model& model, int index, const TextureLoader& loadTexture) {
    if (index < 0 || index >= int(header->materials.size())) invalidData("material " + std::to_string(index));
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
        // The threshold has an effect when the main pass carries a Texture shader; with none it is
        // ignored.
        if (auto* ts = main->getShader<h3d::shader::Texture>()) {
            ts->set_killAlpha(true);
            ts->killAlphaThreshold = *m.killAlpha;
        }
    }
    // The flags word is in the file only together with this property. Without it, a flags value of
    // 0 must not be taken as no lighting and no shadows, so the material's own settings stay.
    if (hasProp(m.props, Property::HasMaterialFlags)) {
        auto has = [&](MaterialFlag f) { return (m.flags & bit(f)) != 0; };
        main->enableLights = has(MaterialFlag::HasLighting);
        mat->set_castShadows(has(MaterialFlag::CastShadows));
        mat->set_receiveShadows(has(MaterialFlag::ReceiveShadows));
        // The decal shader is built from the bounds of the model's geometry, so a model without
        // one (geometry -1) gets no decal.
        if (has(MaterialFlag::IsVolumeDecal) && model.geometry >= 0 && model.geometry < int(header->geometries.size())) {
            const auto& gb = header->geometries[size_t(model.geometry)].bounds;
            h3d::col::Bounds b;
            b.xMin = gb.xMin, b.yMin = gb.yMin, b.zMin = gb.zMin;
            b.xMax = gb.xMax, b.yMax = gb.yMax, b.zMax = gb.zMax;
            main->addShader(h3d::mat::Defaults::makeVolumeDecal(b));
        }
        if (has(MaterialFlag::TextureWrap))
            if (auto t = mat->get_texture()) t->set_wrap(h3d::mat::Wrap::Repeat);
    }
    return mat;
}

// Takes the first model of that name. A default that is given, even one holding a null value,
// stands in for a missing model and for a missing property.
rt::Value Library::getModelProperty(const rt::String& name, const Property& p, std::optional<rt::Value> def) {
    const Model* model = nullptr;
    for (auto& m : header->models)
        if (m.name == name) {
            model = &m;
            break;
        }
    if (!model) {
        if (def) return *def;
        fail(rt::String("Model ") + name + " not found");
    }
    // Compares kinds alone, so the value inside p plays no part. Only CameraFOVY carries a value:
    // another kind, when found, gives a null value and not the default.
    if (model->props)
        for (auto& q : *model->props)
            if (q.kind == p.kind) return q.kind == Property::CameraFOVY ? rt::Value(q.fovY) : rt::Value();
    return def ? *def : rt::Value();
}

// One pass over the models in header order. objs grows by one object per model, so a model's
// number is also its index there, which the parent lookup depends on.
rt::Ref<h3d::scene::Object> Library::makeObject(TextureLoader loadTexture) {
    if (header->models.empty()) fail(rt::String("This file does not contain any model"));
    if (!loadTexture) loadTexture = [](const rt::String&) { return h3d::mat::Texture::fromColor(0xFF00FF); };
    std::vector<rt::Ref<h3d::scene::Object>> objs;
    objs.reserve(header->models.size());
    for (const Model& m : header->models) {
        rt::Ref<h3d::scene::Object> obj;
        if (m.geometry < 0) {
            obj = rt::create<h3d::scene::Object>();
        } else {
            // Also checks that the geometry number is within the header's list, which the lookup
            // for checkJoints below relies on.
            auto prim = makePrimitive(m.geometry);
            std::vector<rt::Ref<h3d::mat::Material>> mats;
            if (m.materials)
                for (int k : *m.materials) mats.push_back(makeMaterial(m, k, loadTexture));
            if (m.skin) {
                // The skin may come from the cache, made for another model with the same skin
                // name. The joint check is therefore repeated for this model's own geometry.
                auto skin = makeSkin(*m.skin);
                // The skin shader fetches the palette entries the joint bytes name, unchecked.
                checkJoints(header->geometries[size_t(m.geometry)], *skin);
                skin->primitive = prim;
                obj = rt::create<h3d::scene::Skin>(skin, std::move(mats));
            } else if (mats.size() == 1)
                obj = rt::create<h3d::scene::Mesh>(prim, mats[0]);
            else
                obj = rt::create<h3d::scene::MultiMaterial>(prim, std::move(mats));
        }
        obj->name = m.name;
        obj->set_defaultTransform(hmdlib_detail::engineMatrix(m.position, false));
        obj->set_posChanged(true);
        // A root, or a parent not made yet (itself included), leaves the object unattached.
        if (unsigned(m.parent) < unsigned(objs.size())) objs[size_t(m.parent)]->addChild(obj);
        // Comes after the parent test, so a model that names itself or a later one finds no entry.
        // A parent of -1 becomes 4294967295 as unsigned and fails the same comparison.
        objs.push_back(obj);
    }
    return objs[0];
}

// Builds joints in record order, so that allJoints[i] is record i. Parents, splits and the joint's
// own index use that numbering, while bind numbers are separate palette positions held in
// boundJoints.
rt::Ref<h3d::anim::Skin> Library::makeSkin(const Skin& k) {
    if (auto s = hmdlib_detail::cached(cachedSkin, k.name)) return s;
    auto s = rt::create<h3d::anim::Skin>(k.name, 0, 3);
    const int n = int(k.joints.size());
    for (int i = 0; i < n; i++) {
        const SkinJoint& jr = k.joints[size_t(i)];
        auto j = rt::create<h3d::anim::Joint>();
        j->name = jr.name;
        j->index = i;
        j->defMat = hmdlib_detail::engineMatrix(jr.position, false);
        // A negative bind marks a joint that moves its children but has no palette entry: it gets
        // no transPos and stays out of boundJoints.
        if (jr.bind >= 0) {
            // A palette holds at most one entry per joint.
            if (jr.bind >= n) invalidData("joint " + std::to_string(i) + " bind " + std::to_string(jr.bind));
            j->bindIndex = jr.bind;
            j->transPos = hmdlib_detail::engineMatrix(jr.transpos ? *jr.transpos : Position{}, true);
            // The palette grows to the highest bind met so far, and gaps hold null until their
            // joint arrives. Binds 2 then 0 first give three entries with 0 and 1 null, then fill
            // entry 0.
            if (s->boundJoints.size() <= size_t(jr.bind)) s->boundJoints.resize(size_t(jr.bind) + 1);
            s->boundJoints[size_t(jr.bind)] = j;
        }
        if (jr.parent < 0) {
            s->rootJoints.push_back(j);
        } else {
            // A parent must already be in allJoints: joint 3 may name 0, 1 or 2. This keeps the
            // lookup in range and rules out cycles.
            if (jr.parent >= i) invalidData("joint " + std::to_string(i) + " parent " + std::to_string(jr.parent));
            // A reference into allJoints, used up before the push_back below, which may move the
            // vector's elements.
            auto& p = s->allJoints[size_t(jr.parent)];
            p->subs.push_back(j);
            j->parent = p.get();
        }
        s->allJoints.push_back(j);
        s->namedJoints[j->name] = j;
    }
    // A skin without splits leaves splitJoints unset, and readJoints then measures the palette by
    // boundJoints.
    if (k.split) {
        std::vector<h3d::anim::SplitJoints> splits;
        for (auto& sp : *k.split) {
            h3d::anim::SplitJoints out;
            out.material = sp.materialIndex;
            for (int ji : sp.joints) {
                if (ji < 0 || ji >= n) invalidData("split joint " + std::to_string(ji));
                out.joints.push_back(s->allJoints[size_t(ji)]);
            }
            splits.push_back(std::move(out));
        }
        s->splitJoints = std::move(splits);
    }
    hmdlib_detail::cache(cachedSkin, k.name, s);
    return s;
}

// Non-empty weights mark a skin as loaded, so a second call returns at once. The data is read into
// locals first, so a refused geometry leaves the skin unchanged.
void Library::loadSkin(const Geometry& g, h3d::anim::Skin& skin) {
    if (!skin.vertexWeights.empty()) return;
    std::vector<float> weights;
    std::vector<int32_t> vj;
    readJoints(g, skin, weights, vj);
    skin.vertexCount = g.vertexCount;
    skin.vertexJoints = std::move(vj);
    skin.vertexWeights.assign(weights.begin(), weights.end());
}

// Runs readJoints for its checks alone and drops the result. The skin is not filled here.
void Library::checkJoints(const Geometry& g, const h3d::anim::Skin& skin) {
    std::vector<float> weights;
    std::vector<int32_t> joints;
    readJoints(g, skin, weights, joints);
}

void Library::readJoints(const Geometry& g, const h3d::anim::Skin& skin, std::vector<float>& weights, std::vector<int32_t>& vj) {
    const int bones = 3;
    // Gives three words per vertex, so the weight of vertex v and bone b is at v * 3 + b, the
    // layout used for vj too. The request for indexes gives one word per vertex, read at v.
    weights = getBuffers(g, {{"weights", 3}}).vertexes;
    auto joints = getBuffers(g, {{"indexes", 9}});
    // Joint numbers come from the file: each must name a palette entry.
    size_t palette = skin.boundJoints.size();
    if (skin.splitJoints) {
        palette = 0;
        for (auto& sp : *skin.splitJoints) palette = std::max(palette, sp.joints.size());
    }
    vj.assign(size_t(g.vertexCount) * bones, 0);
    for (int v = 0; v < g.vertexCount; v++) {
        // The word is a float whose bits hold the joint numbers, lowest byte first. A word of
        // 0x00020501 names joints 1, 5 and 2; the top byte is not used.
        int32_t w = ftoint32(joints.vertexes[size_t(v)]);
        for (int b = 0; b < bones; b++) {
            int j = (w >> (8 * b)) & 0xFF;
            // The shader reads all three entries, weighted or not; a skin without palette may
            // only hold an unweighted 0.
            if (size_t(j) >= std::max(palette, size_t(1)) || (size_t(j) >= palette && weights[size_t(v * bones + b)] != 0))
                invalidGeometry(g, "vertex " + std::to_string(v) + " joint " + std::to_string(j) + " past a palette of " +
                                       std::to_string(palette));
            vj[size_t(v * bones + b)] = j;
        }
    }
}

// rangeFault describes the first problem, or gives an empty string when the geometry fits. The
// data block runs to the end of the file: with 1000 bytes and dataPosition 200, it has 800.
void Library::checkGeometry(const Geometry& g) {
    std::string fault = g.rangeFault(int64_t(entry->get_size()) - header->dataPosition);
    if (!fault.empty()) invalidGeometry(g, fault);
}

void Library::checkIndexes(const Geometry& g, const uint8_t* indexes, int64_t count) {
    for (int64_t k = 0; k < count; k++) {
        // Puts the two bytes together by hand, low byte first, so the result does not depend on
        // the machine's byte order or on alignment. Bytes 0x34 0x12 give 0x1234, or 4660.
        int i = indexes[2 * k] | (indexes[2 * k + 1] << 8);
        if (i >= g.vertexCount)
            invalidGeometry(g, "index " + std::to_string(i) + " of " + std::to_string(g.vertexCount) + " vertices");
    }
}

void Library::invalidGeometry(const Geometry& g, const std::string& what) {
    std::string at = entry->get_path().utf8() + " geometry";
    const auto& all = header->geometries;
    // The number comes from the address of g within the header's list. A Geometry that lives
    // elsewhere, such as a copy, is reported without one.
    if (&g >= all.data() && &g < all.data() + all.size()) at += " " + std::to_string(&g - all.data());
    // Calls invalid directly and not fail, because the text already holds the path.
    invalid(at + ": " + what);
}

// A null name and an empty one differ: null asks for the first animation in the header, while
// another name has to match a record or the call fails.
rt::Ref<h3d::anim::LinearAnimation> Library::loadAnimation(const rt::String& name) {
    const Animation* rec = nullptr;
    if (!name.isNull()) {
        if (auto a = hmdlib_detail::cached(cachedAnimations, name)) return a;
        for (auto& a : header->animations)
            if (a.name == name) {
                rec = &a;
                break;
            }
        if (!rec) fail(rt::String("Animation ") + name + " not found !");
    } else {
        if (auto a = hmdlib_detail::cached(cachedAnimations, rt::String(""))) return a;
        if (header->animations.empty()) return nullptr;
        rec = &header->animations[0];
    }
    auto l = makeAnimation(*rec);
    l->resPath = entry->get_path();
    // Stored under the record's own name, so a first load without a name also serves a later load
    // by that name.
    hmdlib_detail::cache(cachedAnimations, rec->name, l);
    if (name.isNull()) hmdlib_detail::cache(cachedAnimations, rt::String(""), l);
    return l;
}

// The key data is one run of floats without markers: object after object, and within an object the
// transform frames, then UV, alpha and property values. The loops below must follow exactly that
// order, as one float too many or too few shifts everything after it.
rt::Ref<h3d::anim::LinearAnimation> Library::makeAnimation(const Animation& a) {
    auto l = rt::create<h3d::anim::LinearAnimation>(a.name, a.frames, a.sampling);
    l->speed = a.speed;
    l->loop = a.loop;
    if (a.events) {
        std::vector<h3d::anim::AnimationEvent> events;
        for (auto& e : *a.events) events.push_back({e.frame, e.data});
        l->setEvents(events);
    }
    auto block = readData(a.dataPosition, a.keyDataSize());
    size_t pos = 0;
    // Has no bound of its own. keyDataSize must count the same floats as the loops take, so a
    // change to one needs the same change to the other.
    auto next = [&]() -> double {
        float f;
        std::memcpy(&f, block->data.data() + pos, 4);
        pos += 4;
        return f;
    };
    for (const AnimationObject& o : a.objects) {
        auto has = [&](AnimationFlag f) { return (o.flags & bit(f)) != 0; };
        bool pos3 = has(AnimationFlag::HasPosition), rot = has(AnimationFlag::HasRotation), scale = has(AnimationFlag::HasScale);
        if (pos3 || rot || scale) {
            // SinglePosition stores one frame that stands for the whole animation. With 30 frames,
            // position and rotation take 30 * 6 = 180 floats, or 6 with the flag. UV, alpha and
            // property curves ignore it.
            int n = has(AnimationFlag::SinglePosition) ? 1 : a.frames;
            std::vector<h3d::anim::LinearFrame> frames(size_t(std::max(n, 0)));
            for (auto& f : frames) {
                // The comma operator runs these reads from left to right, which the file order
                // needs; as arguments of one call their order would not be fixed. Parts without a
                // flag keep the frame's defaults.
                if (pos3) f.tx = next(), f.ty = next(), f.tz = next();
                if (rot) {
                    f.qx = next(), f.qy = next(), f.qz = next();
                    // The file leaves out qw, which follows from the unit length: qx 0.6 with qy
                    // and qz 0 leaves 0.64, so qw is 0.8. Rounding can push the rest slightly
                    // below 0; then the root of its absolute value is used, negated, which avoids
                    // NaN.
                    double w = 1 - (f.qx * f.qx + f.qy * f.qy + f.qz * f.qz);
                    f.qw = w < 0 ? -std::sqrt(-w) : std::sqrt(w);
                }
                if (scale) f.sx = next(), f.sy = next(), f.sz = next();
            }
            l->addCurve(o.name, std::move(frames), rot, scale);
        }
        if (has(AnimationFlag::HasUV)) {
            // Two values per frame, stored side by side: 30 frames take 60 floats.
            std::vector<double> uvs(size_t(a.frames) * 2);
            for (auto& v : uvs) v = next();
            l->addUVCurve(o.name, std::move(uvs));
        }
        if (has(AnimationFlag::HasAlpha)) {
            std::vector<double> alphas(size_t(a.frames));
            for (auto& v : alphas) v = next();
            l->addAlphaCurve(o.name, std::move(alphas));
        }
        if (has(AnimationFlag::HasProps) && o.props)
            for (auto& p : *o.props) {
                // One property's values for the full length come before the next property's; they
                // are not interleaved by frame.
                std::vector<double> values(size_t(a.frames));
                for (auto& v : values) v = next();
                l->addPropCurve(o.name, p, std::move(values));
            }
    }
    impl::Tmp::saveBytes(block);
    return l;
}

int32_t Library::ftoint32(double f) const {
    // Narrowed to 32 bits first, because the bytes of the double are laid out differently. 1.0
    // gives 0x3F800000, or 1065353216.
    float v = float(f);
    int32_t i;
    std::memcpy(&i, &v, 4);
    return i;
}

}  // namespace hxd::fmt::hmd

// Registers the class by name with its constructor, the entry field and three methods. The strings
// are separate from the C++ names, so renaming a member does not change them.
QV_REFLECT(hxd::fmt::hmd::Library, "hxd.fmt.hmd.Library") {
    using L = hxd::fmt::hmd::Library;
    b.constructor<rt::Ref<hxd::fs::FileEntry>, rt::Ref<hxd::fmt::hmd::Data>>();
    b.field("entry", &L::entry);
    b.method("makePrimitive", &L::makePrimitive);
    b.method("loadAnimation", &L::loadAnimation);
    b.method("ftoint32", &L::ftoint32);
}
