#include "hxd/fmt/fbx/HMDOut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#include "h3d/Matrix.h"
#include "h3d/Quat.h"
#include "hxd/fmt/fbx/FbxTools.h"
#include "rt/Error.h"

namespace hxd::fmt::fbx {

namespace {

constexpr double kOutPi = 3.141592653589793;

[[noreturn]] void outFail(const rt::String& text) { rt::throwError(rt::Value(text)); }

rt::String outPropName(const rt::Ref<FbxNode>& p) { return FbxTools::toString(FbxTools::prop(p, 0)); }

void outF32(rt::Bytes& out, double v) {
    float f = float(v);
    if (f == 0) f = 0;  // no negative zero
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    out.data.insert(out.data.end(), b, b + 4);
}

void outU16(rt::Bytes& out, int v) {
    out.data.push_back(uint8_t(v & 0xFF));
    out.data.push_back(uint8_t((v >> 8) & 0xFF));
}

// The vertical field of view of a horizontal angle in degrees, at an aspect ratio.
double outVerticalFov(double fov, double ratio) {
    return 2 * std::atan(std::tan(fov * 0.5 * kOutPi / 180) / ratio) * 180 / kOutPi;
}

template <class T>
T outAt(const std::vector<T>& v, int64_t k) {
    return k >= 0 && k < int64_t(v.size()) ? v[size_t(k)] : T(0);
}

}  // namespace

HMDOut::HMDOut(rt::String fileName) : BaseLibrary(std::move(fileName)) {}

float HMDOut::int32tof(int32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

bool HMDOut::keepJoint(const rt::String& name) {
    if (!optimizeSkin) return true;
    std::string s = name.utf8();
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Biped joints ("Bip00N ...") and numbered bones ("BoneNNN") carry no weight of their own.
    if (s.size() >= 7 && s.compare(0, 5, "Bip00") == 0 && digit(s[5]) && s[6] == ' ') return false;
    if (s.size() == 7 && s.compare(0, 4, "Bone") == 0 && digit(s[4]) && digit(s[5]) && digit(s[6])) return false;
    return true;
}

rt::String HMDOut::makeTexturePath(const rt::Ref<FbxNode>& texture) {
    if (!texture) return rt::String();
    rt::String path = FbxTools::toString(FbxTools::prop(FbxTools::get(texture, rt::String("FileName")), 0));
    if (path.isNull() || path.length() == 0) return rt::String();
    path = path.replace(rt::String("\\"), rt::String("/"));
    if (absoluteTexturePath) return path;
    if (!filePath.isNull() && path.toLowerCase().startsWith(filePath)) return path.substr(filePath.length());
    int k = path.indexOf(rt::String("/res/"));
    if (k >= 0) return path.substr(k + 5);
    return path;
}

hmd::Material HMDOut::makeMaterial(const rt::Ref<FbxNode>& node) {
    hmd::Material m;
    m.name = FbxTools::getName(node);
    m.culling = h3d::mat::Face::Back;
    m.flags = hmd::Material::DEFAULT_FLAGS;
    bool flagsSet = false;
    const rt::String prefix("3dsMax|quilm|_");
    for (auto& p : FbxTools::getAll(node, rt::String("Properties70.P"))) {
        rt::String name = outPropName(p);
        const FbxProp* value = FbxTools::prop(p, 4);
        if (name == "Opacity") {
            double v = FbxTools::toFloat(value);
            if (v < 1 && v > 0.98 && !m.blendMode) m.blendMode = h2d::BlendMode::Add;
        } else if (name.startsWith(prefix)) {
            rt::String key = name.substr(prefix.length());
            if (key == "blend") {
                int v = FbxTools::toInt(value) - 1;
                static const h2d::BlendMode modes[] = {h2d::BlendMode::None, h2d::BlendMode::Alpha, h2d::BlendMode::Add,
                                                       h2d::BlendMode::SoftAdd};
                if (v >= 1 && v <= 4) m.blendMode = modes[v - 1];
                else m.blendMode.reset();
            } else if (key == "decal") {
                if (FbxTools::toInt(value) == 1) m.flags |= hmd::bit(hmd::MaterialFlag::IsVolumeDecal);
            } else if (key == "killAlpha") {
                if (FbxTools::toInt(value) == 1) m.killAlpha = 1;
            } else if (key == "killAlphaThreshold") {
                if (m.killAlpha) m.killAlpha = FbxTools::toFloat(value);
            } else if (key == "lighting") {
                if (FbxTools::toInt(value) == 0) m.flags &= ~hmd::bit(hmd::MaterialFlag::HasLighting);
            } else if (key == "shadows") {
                int v = FbxTools::toInt(value);
                if (v == 4) m.flags &= ~hmd::bit(hmd::MaterialFlag::ReceiveShadows);
                else if (v == 3) m.flags &= ~hmd::bit(hmd::MaterialFlag::CastShadows);
                else if (v == 2)
                    m.flags &= ~(hmd::bit(hmd::MaterialFlag::ReceiveShadows) | hmd::bit(hmd::MaterialFlag::CastShadows));
            } else if (key == "twoSided") {
                if (FbxTools::toInt(value) == 1) m.culling = h3d::mat::Face::None;
            } else if (key == "wrap") {
                if (FbxTools::toInt(value) == 1) m.flags |= hmd::bit(hmd::MaterialFlag::TextureWrap);
            } else {
                outFail(rt::String("Unknown quilm property ") + key);
            }
            flagsSet = true;
        }
    }
    rt::Ref<FbxNode> diffuse = getSpecChild(node, rt::String("DiffuseColor"));
    if (diffuse) {
        rt::String path = makeTexturePath(diffuse);
        if (!path.isNull()) m.diffuseTexture = path;
    }
    m.normalMap = makeTexturePath(getSpecChild(node, rt::String("NormalMap")));
    rt::Ref<FbxNode> spec = getSpecChild(node, rt::String("SpecularFactor"));
    if (!spec) spec = getSpecChild(node, rt::String("SpecularColor"));
    m.specularTexture = makeTexturePath(spec);
    if (!m.normalMap.isNull() || !m.specularTexture.isNull()) {
        if (!m.props) m.props.emplace();
        m.props->push_back({hmd::Property::HasExtraTextures});
    }
    rt::Ref<FbxNode> transparent = getSpecChild(node, rt::String("TransparentColor"));
    if (transparent) {
        rt::String alphaFile = FbxTools::toString(FbxTools::prop(FbxTools::get(transparent, rt::String("FileName")), 0));
        if (!alphaFile.isNull() && alphaFile.length() > 0) {
            rt::String diffuseFile;
            if (diffuse) diffuseFile = FbxTools::toString(FbxTools::prop(FbxTools::get(diffuse, rt::String("FileName")), 0));
            if (diffuseFile.isNull() || diffuseFile.toLowerCase() != alphaFile.toLowerCase())
                outFail(rt::String("Alpha texture that is different from diffuse is not supported in HMD"));
            int dot = alphaFile.lastIndexOf(rt::String("."));
            rt::String ext = dot >= 0 ? alphaFile.substr(dot + 1).toLowerCase() : alphaFile.toLowerCase();
            if (!m.blendMode && ext != "jpg" && ext != "jpeg") m.blendMode = h2d::BlendMode::Alpha;
        }
    }
    if (flagsSet) {
        if (!m.props) m.props.emplace();
        m.props->push_back({hmd::Property::HasMaterialFlags});
    }
    if (!m.blendMode) m.blendMode = h2d::BlendMode::None;
    return m;
}

HMDOut::BuiltGeometry HMDOut::buildGeom(Geometry& geom, h3d::anim::Skin* skin, rt::Bytes& out) {
    const std::vector<double>& vertices = geom.getVertices();
    std::shared_ptr<std::vector<double>> normals = geom.getNormals();
    std::shared_ptr<std::vector<double>> tangents = geom.getTangents(true);
    std::vector<Geometry::UVLayer> uvs = geom.getUVs();
    std::optional<Geometry::ColorLayer> colors = geom.getColors();
    if (colors) {
        bool below = false;
        for (double c : *colors->values)
            if (c < 0.99) below = true;
        if (!below) colors.reset();
    }
    std::vector<int32_t>* mats = geom.getMaterials();
    if (skin) outFail(rt::String("assert"));  // skinned geometry: see the skin output

    BuiltGeometry res;
    hmd::Geometry& g = res.g;
    g.vertexFormat.emplace_back(rt::String("position"), 3);
    g.vertexFormat.emplace_back(rt::String("normal"), 3);
    if (tangents) g.vertexFormat.emplace_back(rt::String("tangent"), 3);
    for (size_t k = 0; k < uvs.size(); k++)
        g.vertexFormat.emplace_back(k == 0 ? rt::String("uv") : rt::String("uv") + rt::String(std::to_string(k + 1)), 2);
    if (colors) g.vertexFormat.emplace_back(rt::String("color"), 3);
    int stride = 0;
    for (auto& f : g.vertexFormat) stride += f.size();
    g.vertexStride = stride;

    rt::Ref<h3d::Matrix> m = geom.getGeomMatrix();
    double inf = std::numeric_limits<double>::infinity();
    double xMin = inf, yMin = inf, zMin = inf, xMax = -inf, yMax = -inf, zMax = -inf;

    // Index lists per material slot, made on first use.
    std::map<int, std::vector<uint16_t>> lists;
    std::vector<float> vbuf;
    std::unordered_map<int64_t, std::vector<int>> welded;
    int vertexCount = 0;
    std::vector<float> v(size_t(stride), 0.f);

    std::vector<int32_t>& polys = geom.getPolygons();
    std::vector<int> corners;
    int start = 0, polygon = 0;
    for (int pos = 0; pos < int(polys.size()); pos++) {
        if (polys[size_t(pos)] >= 0) continue;
        corners.clear();
        for (int c = start; c <= pos; c++) {
            int32_t raw = polys[size_t(c)];
            int64_t i = raw < 0 ? -int64_t(raw) - 1 : raw;
            size_t w = 0;
            double x = outAt(vertices, 3 * i), y = outAt(vertices, 3 * i + 1), z = outAt(vertices, 3 * i + 2);
            if (m) {
                double x2 = x * m->_11 + y * m->_21 + z * m->_31 + m->_41;
                double y2 = x * m->_12 + y * m->_22 + z * m->_32 + m->_42;
                double z2 = x * m->_13 + y * m->_23 + z * m->_33 + m->_43;
                x = x2, y = y2, z = z2;
            }
            xMin = std::min(xMin, x), yMin = std::min(yMin, y), zMin = std::min(zMin, z);
            xMax = std::max(xMax, x), yMax = std::max(yMax, y), zMax = std::max(zMax, z);
            v[w++] = float(x), v[w++] = float(y), v[w++] = float(z);
            for (int k = 0; k < 3; k++) v[w++] = float(outAt(*normals, 3 * int64_t(c) + k));
            if (tangents)
                for (int k = 0; k < 3; k++) v[w++] = float(outAt(*tangents, 3 * int64_t(c) + k));
            for (auto& uv : uvs) {
                int64_t k = outAt(*uv.index, c);
                v[w++] = float(outAt(*uv.values, 2 * k));
                v[w++] = float(1 - outAt(*uv.values, 2 * k + 1));
            }
            if (colors) {
                int64_t k = outAt(*colors->index, c);
                for (int j = 0; j < 3; j++) v[w++] = float(outAt(*colors->values, 4 * k + j));
            }
            // Welding: equal vertexes (as 32-bit floats) are emitted once.
            double sum = 0;
            for (float f : v) sum += double(f);
            int64_t key = int64_t(std::trunc(std::fmod(sum * 100, 268435455.0)));
            std::vector<int>& bucket = welded[key];
            int found = -1;
            for (int e : bucket)
                if (std::equal(v.begin(), v.end(), vbuf.begin() + ptrdiff_t(e) * stride)) {
                    found = e;
                    break;
                }
            if (found < 0) {
                if (vertexCount >= MAX_VERTEXES)
                    outFail(rt::String("Geometry ") + FbxTools::getName(geom.getRoot()) + rt::String(" of ") + fileName +
                            rt::String(" has more than ") + rt::String(std::to_string(MAX_VERTEXES)) +
                            rt::String(" distinct vertexes"));
                found = vertexCount++;
                vbuf.insert(vbuf.end(), v.begin(), v.end());
                bucket.push_back(found);
            }
            corners.push_back(found);
        }
        int n = int(corners.size());
        if (n >= 3) {
            int slot = 0;
            if (mats) slot = mats->size() == 1 ? (*mats)[0] : outAt(*mats, polygon);
            if (slot < 0)
                outFail(rt::String("Invalid material index ") + rt::String(std::to_string(slot)) + rt::String(" in ") + fileName);
            std::vector<uint16_t>& list = lists[slot];
            for (int k = 0; k + 2 < n; k++) {
                list.push_back(uint16_t(corners[size_t(k)]));
                list.push_back(uint16_t(corners[size_t(n - 1)]));
                list.push_back(uint16_t(corners[size_t(k + 1)]));
            }
        }
        start = pos + 1;
        polygon++;
    }

    g.vertexCount = vertexCount;
    if (vertexCount > 0) g.bounds = hmd::Bounds{xMin, yMin, zMin, xMax, yMax, zMax};
    g.vertexPosition = out.length();
    for (float f : vbuf) outF32(out, f);
    g.indexPosition = out.length();
    res.materials.emplace();
    for (auto& [slot, list] : lists) {
        res.materials->push_back(slot);
        g.indexCounts.push_back(int(list.size()));
        for (uint16_t i : list) outU16(out, i);
    }
    return res;
}

hmd::Position HMDOut::makePosition(const h3d::Matrix& m) {
    hmd::Position p;
    double sx = std::sqrt(m._11 * m._11 + m._12 * m._12 + m._13 * m._13);
    double sy = std::sqrt(m._21 * m._21 + m._22 * m._22 + m._23 * m._23);
    double sz = std::sqrt(m._31 * m._31 + m._32 * m._32 + m._33 * m._33);
    double det = m._11 * (m._22 * m._33 - m._23 * m._32) - m._12 * (m._21 * m._33 - m._23 * m._31) +
                 m._13 * (m._21 * m._32 - m._22 * m._31);
    if (det < 0) sx = -sx, sy = -sy, sz = -sz;
    auto q = rt::create<h3d::Quat>();
    q->initRotateMatrix(m);
    q->normalize();
    if (q->w < 0) q->set(-q->x, -q->y, -q->z, -q->w);
    p.x = round(m._41), p.y = round(m._42), p.z = round(m._43);
    p.qx = round(q->x), p.qy = round(q->y), p.qz = round(q->z);
    p.sx = round(sx), p.sy = round(sy), p.sz = round(sz);
    return p;
}

rt::Ref<hmd::Data> HMDOut::toHMD(const rt::String& path, bool includeGeometry) {
    if (!includeGeometry) optimizeSkin = false;
    leftHandConvert();
    autoMerge();
    if (!path.isNull()) {
        rt::String p = path.replace(rt::String("\\"), rt::String("/")).toLowerCase();
        if (!p.endsWith(rt::String("/"))) p += rt::String("/");
        filePath = p;
    } else {
        filePath = rt::String();
    }
    d = rt::create<hmd::Data>();
    d->version = 2;
    dataOut = rt::Bytes::of({});
    addModels(includeGeometry);
    d->data = dataOut;
    return d;
}

void HMDOut::addModels(bool includeGeometry) {
    Hierarchy h = buildHierarchy();
    rt::Ref<TmpObject> root = h.root;

    std::vector<TmpObject*> objects, joints, skins;
    auto classify = [&](auto& self, TmpObject* o) -> void {
        if (o->isJoint) {
            joints.push_back(o);
        } else {
            bool hasJointChild = false;
            for (auto& c : o->childs)
                if (c->isJoint) hasJointChild = true;
            (hasJointChild ? skins : objects).push_back(o);
        }
        for (auto& c : o->childs) self(self, c.get());
    };
    classify(classify, root.get());

    if (!joints.empty()) outFail(rt::String("Skinned models are not supported yet (") + fileName + rt::String(")"));

    if (!includeGeometry) return;

    if (root->childs.size() == 1 && !root->model) {
        rt::Ref<TmpObject> only = root->childs[0];
        root = only;
        root->parent = nullptr;
    }
    objects.clear();
    joints.clear();
    skins.clear();
    classify(classify, root.get());

    // Geometries shared by FBX geometry id: their number and material slots.
    struct Shared {
        int gid;
        std::optional<std::vector<int>> materials;
    };
    std::unordered_map<int32_t, Shared> geoms;
    std::unordered_map<int32_t, int> materialIds;

    for (size_t j = 0; j < objects.size(); j++) {
        TmpObject& o = *objects[j];
        o.index = int32_t(j);
        hmd::Model model;
        if (o.model) model.name = FbxTools::getName(o.model);
        if (!o.parent || o.parent->isJoint) model.parent = -1;
        else model.parent = o.parent->index;
        if (o.parent && o.parent->isJoint && o.parent->model) model.follow = FbxTools::getName(o.parent->model);

        rt::Ref<FbxNode> defModel = o.skin ? o.skin->model : o.model;
        rt::Ref<DefaultMatrixes> def = defModel ? getDefaultMatrixes(defModel) : rt::Ref<DefaultMatrixes>(new DefaultMatrixes());
        hmd::Position& pos = model.position;
        if (def->trans) pos.x = -def->trans->x, pos.y = def->trans->y, pos.z = def->trans->z;
        if (def->scale) pos.sx = def->scale->x, pos.sy = def->scale->y, pos.sz = def->scale->z;
        rt::Ref<h3d::Quat> q = def->toQuaternion(true);
        q->normalize();
        if (q->w < 0) q->set(-q->x, -q->y, -q->z, -q->w);
        pos.qx = q->x, pos.qy = q->y, pos.qz = q->z;

        if (o.model && FbxTools::getType(o.model) == "Camera") {
            rt::Ref<FbxNode> attr = getChild(o.model, rt::String("NodeAttribute"));
            double fov = 45, ratio = 1.7777777777777777;
            for (auto& p : FbxTools::getAll(attr, rt::String("Properties70.P"))) {
                rt::String pn = outPropName(p);
                if (pn == "FieldOfView") fov = FbxTools::toFloat(FbxTools::prop(p, 4));
                else if (pn == "FilmAspectRatio") ratio = FbxTools::toFloat(FbxTools::prop(p, 4));
            }
            if (!model.props) model.props.emplace();
            model.props->push_back(hmd::Property::cameraFOVY(outVerticalFov(fov, ratio)));
        }
        model.geometry = -1;
        if (!o.isMesh) {
            d->models.push_back(std::move(model));
            continue;
        }

        std::vector<int> mats;
        for (auto& mat : getChilds(o.model, rt::String("Material"))) {
            int32_t id = FbxTools::getId(mat);
            auto it = materialIds.find(id);
            if (it != materialIds.end()) {
                mats.push_back(it->second);
                continue;
            }
            int num = int(d->materials.size());
            d->materials.push_back(makeMaterial(mat));
            materialIds[id] = num;
            mats.push_back(num);
        }
        rt::Ref<FbxNode> gnode = getChild(o.model, rt::String("Geometry"));
        int32_t gid = FbxTools::getId(gnode);
        auto git = geoms.find(gid);
        if (git == geoms.end()) {
            Geometry geom(this, gnode);
            BuiltGeometry built = buildGeom(geom, nullptr, *dataOut);
            git = geoms.emplace(gid, Shared{int(d->geometries.size()), std::move(built.materials)}).first;
            d->geometries.push_back(std::move(built.g));
        }
        model.geometry = git->second.gid;
        if (mats.empty()) {
            hmd::Material def0;
            def0.name = rt::String("default");
            def0.blendMode = h2d::BlendMode::None;
            def0.culling = h3d::mat::Face::Back;
            def0.flags = hmd::Material::DEFAULT_FLAGS;
            mats.push_back(int(d->materials.size()));
            d->materials.push_back(std::move(def0));
        }
        if (git->second.materials) {
            std::vector<int> remapped;
            for (int s : *git->second.materials) remapped.push_back(outAt(mats, s));
            mats = std::move(remapped);
        }
        model.materials = std::move(mats);
        d->models.push_back(std::move(model));
    }
}

}  // namespace hxd::fmt::fbx
