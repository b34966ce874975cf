/*
 * Reads the vertex, polygon, normal, UV, colour and material data of an FBX geometry node,
 * triangulates its polygons and appends a second geometry to it; default transforms become
 * matrices or quaternions here too. A polygon is a run of control point indices whose last one is
 * stored as -v - 1, so a negative value marks its end. The getters hand out the node's own lists
 * where they can and new ones where the stored form must be expanded. Merging appends through the
 * shared lists, so it first stores expanded forms back into the node.
 */
#include "hxd/fmt/fbx/Geometry.h"

#include <cmath>

#include "h3d/Matrix.h"
#include "h3d/Quat.h"
#include "hxd/fmt/fbx/BaseLibrary.h"
#include "hxd/fmt/fbx/FbxTools.h"
#include "rt/Error.h"

namespace hxd::fmt::fbx {

namespace {

// Negates the cells that have x as exactly one of their two axes; _11 would flip twice and so
// stays. A rotation remains a rotation.
void fbxMirrorX(h3d::Matrix& m) {
    m._12 = -m._12;
    m._13 = -m._13;
    m._21 = -m._21;
    m._31 = -m._31;
    m._41 = -m._41;
}

}  // namespace

// Scale is applied before rotation and translation comes last, so the offset is neither scaled nor
// rotated.
rt::Ref<h3d::Matrix> DefaultMatrixes::toMatrix(bool leftHand) const {
    auto m = rt::create<h3d::Matrix>();
    m->identity();
    if (scale) m->scale(scale->x, scale->y, scale->z);
    if (rotate) m->rotate(rotate->x, rotate->y, rotate->z);
    if (rotate && preRot) m->rotate(preRot->x, preRot->y, preRot->z);
    if (trans) m->translate(trans->x, trans->y, trans->z);
    if (leftHand) fbxMirrorX(*m);
    return m;
}

// Goes through a matrix so that mirroring follows the same rule as in toMatrix.
rt::Ref<h3d::Quat> DefaultMatrixes::toQuaternion(bool leftHand) const {
    auto m = rt::create<h3d::Matrix>();
    m->identity();
    if (rotate) m->rotate(rotate->x, rotate->y, rotate->z);
    if (preRot) m->rotate(preRot->x, preRot->y, preRot->z);
    if (leftHand) fbxMirrorX(*m);
    auto q = rt::create<h3d::Quat>();
    q->initRotateMatrix(*m);
    return q;
}

std::shared_ptr<std::vector<double>> Geometry::sharedFloats(const rt::Ref<FbxNode>& node) {
    // Called for its effects: it fails on a wrong property and turns an integer list into floats,
    // so the first property is sure to hold the list returned below.
    FbxTools::getFloats(node);
    return node->props[0].floats;
}

std::shared_ptr<std::vector<int32_t>> Geometry::sharedInts(const rt::Ref<FbxNode>& node) {
    FbxTools::getInts(node);
    return node->props[0].ints;
}

std::vector<double>& Geometry::getVertices() { return FbxTools::getFloats(FbxTools::get(root, rt::String("Vertices"))); }

std::vector<int32_t>& Geometry::getPolygons() { return FbxTools::getInts(FbxTools::get(root, rt::String("PolygonVertexIndex"))); }

std::vector<int32_t>* Geometry::getMaterials() {
    rt::Ref<FbxNode> m = FbxTools::get(root, rt::String("LayerElementMaterial"), true);
    if (!m) return nullptr;
    return &FbxTools::getInts(FbxTools::get(m, rt::String("Materials")));
}

// Gives one material per triangle, in the order getIndexes emits them. A polygon of n corners
// yields n - 2 entries: polygons 0,1,2,-4,4,5,-7 with materials 2,5 give 2,2,5. A single material
// covers every polygon; otherwise a polygon past the end of the list gets 0.
std::vector<int32_t> Geometry::getMaterialByTriangle() {
    std::vector<int32_t>* mats = getMaterials();
    if (!mats) rt::throwError(rt::Value(root->name + rt::String(" does not have LayerElementMaterial")));
    std::vector<int32_t> out;
    int32_t count = 0, m = 0;
    for (int32_t p : getPolygons()) {
        count++;
        if (p >= 0) continue;
        int32_t mat = mats->size() == 1 ? (*mats)[0] : (size_t(m) < mats->size() ? (*mats)[size_t(m)] : 0);
        for (int32_t k = 0; k < count - 2; k++) out.push_back(mat);
        m++;
        count = 0;
    }
    return out;
}

std::shared_ptr<std::vector<double>> Geometry::getNormals() {
    return processVectors(rt::String("LayerElementNormal"), rt::String("Normals"));
}

std::shared_ptr<std::vector<double>> Geometry::getTangents(bool opt) {
    return processVectors(rt::String("LayerElementTangent"), rt::String("Tangents"), opt);
}

// Vectors stored per control point are expanded to three values per corner in a new list; any
// other mapping returns the node's own list. Only in the second case do changes to the result
// reach the node.
std::shared_ptr<std::vector<double>> Geometry::processVectors(const rt::String& layer, const rt::String& name, bool opt) {
    rt::Ref<FbxNode> n = FbxTools::get(root, layer + rt::String(".") + name, opt);
    if (!n) return nullptr;
    std::shared_ptr<std::vector<double>> v = sharedFloats(n);
    rt::String mapping = FbxTools::toString(
        FbxTools::prop(FbxTools::get(root, layer + rt::String(".MappingInformationType")), 0));
    if (mapping != "ByVertice") return v;
    auto out = std::make_shared<std::vector<double>>();
    const std::vector<int32_t>& polys = getPolygons();
    out->reserve(polys.size() * 3);
    for (int32_t p : polys) {
        // End marker -4 stands for control point 3, whose values sit at 9 to 11. The 64-bit type
        // keeps the tripled index from overflowing.
        int64_t i = p < 0 ? -int64_t(p) - 1 : p;
        for (int64_t k = 0; k < 3; k++) {
            size_t at = size_t(i * 3 + k);
            out->push_back(at < v->size() ? (*v)[at] : 0.0);
        }
    }
    return out;
}

std::vector<Geometry::UVLayer> Geometry::getUVs() {
    std::vector<UVLayer> out;
    for (auto& layer : root->childs) {
        if (layer->name != "LayerElementUV") continue;
        UVLayer l;
        l.values = sharedFloats(FbxTools::get(layer, rt::String("UV")));
        rt::Ref<FbxNode> idx = FbxTools::get(layer, rt::String("UVIndex"), true);
        if (idx) {
            l.index = sharedInts(idx);
        } else {
            l.index = std::make_shared<std::vector<int32_t>>();
            // Without an index list, UVs are taken per control point. This list is not attached to
            // the node, so additions to it are lost on the next read.
            for (int32_t p : getPolygons()) l.index->push_back(p < 0 ? -p - 1 : p);
        }
        out.push_back(std::move(l));
    }
    return out;
}

std::optional<Geometry::ColorLayer> Geometry::getColors() {
    rt::Ref<FbxNode> c = FbxTools::get(root, rt::String("LayerElementColor"), true);
    if (!c) return std::nullopt;
    return ColorLayer{sharedFloats(FbxTools::get(c, rt::String("Colors"))), sharedInts(FbxTools::get(c, rt::String("ColorIndex")))};
}

// The idx values are positions in the corner stream, not control points, so they match per-corner
// data such as normals; vidx gives the control point at each position. Each polygon becomes a fan
// around its last corner: 0,1,2,-4 gives vidx 0,1,2,3 and triangles 0,3,1 and 1,3,2.
Geometry::Indexes Geometry::getIndexes() {
    Indexes out;
    const std::vector<int32_t>& polys = getPolygons();
    int32_t c = 0;
    for (int32_t e = 0; e < int32_t(polys.size()); e++) {
        if (polys[size_t(e)] >= 0) {
            c++;
            continue;
        }
        // The plain index of the end corner stands in for its marker while the polygon is read.
        for (int32_t k = e - c; k <= e; k++) {
            int32_t v = polys[size_t(k)];
            out.vidx.push_back(k == e ? -v - 1 : v);
        }
        // Polygons with fewer than three corners give no triangle but are still in vidx, which
        // keeps later positions aligned.
        if (c >= 2)
            for (int32_t k = e - c; k <= e - 2; k++) {
                out.idx.push_back(k);
                out.idx.push_back(e);
                out.idx.push_back(k + 1);
            }
        c = 0;
    }
    return out;
}

rt::Ref<h3d::Matrix> Geometry::getGeomMatrix() {
    // A geometry shared by several models is built once, with the first model's transform.
    std::vector<rt::Ref<FbxNode>> models = lib->getParents(root, rt::String("Model"));
    rt::Ref<FbxNode> model = models.empty() ? lib->getParent(root, rt::String("Model")) : models[0];
    std::optional<FbxPoint> rot, pos;
    for (auto& p : FbxTools::getAll(model, rt::String("Properties70.P"))) {
        rt::String name = FbxTools::toString(FbxTools::prop(p, 0));
        auto value = [&](size_t k) { return FbxTools::toFloat(FbxTools::prop(p, k)); };
        if (name == "GeometricRotation") {
            double d = 3.141592653589793 / 180;
            rot = FbxPoint{value(4) * d, value(5) * d, value(6) * d};
        } else if (name == "GeometricTranslation") {
            pos = FbxPoint{value(4) * (lib->leftHand ? -1 : 1), value(5), value(6)};
        }
    }
    // Null means that neither entry exists; entries holding zeros still yield a matrix, which is
    // enough for merge to refuse.
    if (!rot && !pos) return nullptr;
    auto m = rt::create<h3d::Matrix>();
    if (rot) m->initRotate(rot->x, rot->y, rot->z);
    else m->identity();
    if (pos) {
        m->_41 += pos->x;
        m->_42 += pos->y;
        m->_43 += pos->z;
    }
    return m;
}

// The vertex offset and this geometry's polygon count must be taken, and derived lists stored,
// before g's polygons are appended, since all of them are computed from lists that grow here.
void Geometry::merge(Geometry& g, const std::vector<int32_t>& materialMap) {
    std::vector<double>& verts = getVertices();
    int32_t offset = int32_t(verts.size() / 3);
    if (getGeomMatrix() || g.getGeomMatrix()) rt::throwError("TODO");
    // Checked before anything is appended, so that a geometry without materials stays whole.
    std::vector<int32_t>* mats = getMaterials();
    if (!mats) rt::throwError(rt::Value(root->name + rt::String(" does not have LayerElementMaterial")));
    {
        // Copied first, since inserting a vector's own range into itself is undefined, should both
        // geometries share one list.
        std::vector<double> gv = g.getVertices();
        getVertices().insert(getVertices().end(), gv.begin(), gv.end());
    }
    std::vector<int32_t>& polys = getPolygons();
    // One material for all is spelled out per polygon, so that the polygons of g can have others.
    if (mats->size() == 1) {
        rt::String mapping = FbxTools::toString(FbxTools::prop(FbxTools::get(root, rt::String("LayerElementMaterial.MappingInformationType")), 0));
        size_t count = 0;
        for (int32_t p : polys) count += p < 0;
        if (mapping == "AllSame" && count >= 2)
            while (mats->size() < count) mats->push_back((*mats)[0]);
    }
    // Normals given per control point and UV layers without their own index list are derived
    // from the polygon stream on every read: they are stored in the per-corner form first, so
    // that what is appended below stays with this geometry.
    if (rt::Ref<FbxNode> layer = FbxTools::get(root, rt::String("LayerElementNormal"), true)) {
        rt::Ref<FbxNode> mapping = FbxTools::get(layer, rt::String("MappingInformationType"), true);
        if (mapping && FbxTools::toString(FbxTools::prop(mapping, 0)) == "ByVertice") {
            std::vector<double> expanded = *getNormals();
            FbxTools::get(layer, rt::String("Normals"))->props = {FbxProp::makeFloats(std::move(expanded))};
            mapping->props = {FbxProp::makeString(rt::String("ByPolygonVertex"))};
        }
    }
    for (auto& layer : root->childs) {
        if (layer->name != "LayerElementUV" || FbxTools::get(layer, rt::String("UVIndex"), true)) continue;
        std::vector<int32_t> index;
        for (int32_t p : polys) index.push_back(p < 0 ? -p - 1 : p);
        layer->childs.push_back(FbxNode::make(rt::String("UVIndex"), {FbxProp::makeInts(std::move(index))}));
    }
    int32_t gp = 0;
    {
        std::vector<int32_t> gpolys = g.getPolygons();
        for (int32_t p : gpolys) {
            // With offset 8, corner 3 becomes 11, and end marker -4, also vertex 3, becomes -12,
            // which decodes to 11.
            polys.push_back(p >= 0 ? p + offset : p - offset);
            gp += p < 0;
        }
    }
    {
        std::vector<double> gn = *g.getNormals();
        std::shared_ptr<std::vector<double>> n = getNormals();
        n->insert(n->end(), gn.begin(), gn.end());
    }
    std::vector<UVLayer> uvs = getUVs(), guvs = g.getUVs();
    if (uvs.size() != guvs.size())
        rt::throwError(rt::Value(rt::String("Different UV layer (" + std::to_string(guvs.size()) + " should be " +
                                            std::to_string(uvs.size()) + ")")));
    for (size_t i = 0; i < uvs.size(); i++) {
        // Counted in u,v pairs before the insert, so that the indices of g shift past the existing
        // UVs.
        int32_t n = int32_t(uvs[i].values->size() / 2);
        std::vector<double> gv = *guvs[i].values;
        std::vector<int32_t> gi = *guvs[i].index;
        uvs[i].values->insert(uvs[i].values->end(), gv.begin(), gv.end());
        for (int32_t k : gi) uvs[i].index->push_back(k + n);
    }
    if (auto colors = getColors()) {
        int32_t base = int32_t(colors->values->size() / 4);
        if (auto gc = g.getColors()) {
            std::vector<double> gv = *gc->values;
            std::vector<int32_t> gi = *gc->index;
            colors->values->insert(colors->values->end(), gv.begin(), gv.end());
            for (int32_t k : gi) colors->index->push_back(k + base);
        } else {
            // One entry of four ones is added and every corner of g points to it, keeping one
            // colour index per corner.
            for (int k = 0; k < 4; k++) colors->values->push_back(1);
            size_t corners = g.getNormals()->size() / 3;
            for (size_t k = 0; k < corners; k++) colors->index->push_back(base);
        }
    }
    auto mapped = [&](int64_t x) { return x >= 0 && size_t(x) < materialMap.size() ? materialMap[size_t(x)] : 0; };
    mats = getMaterials();
    if (std::vector<int32_t>* gm = g.getMaterials()) {
        std::vector<int32_t> gmats = *gm;
        // A single material of g is repeated for each of its polygons: map 4,1 with material 1 and
        // three polygons appends 1,1,1.
        if (gp >= 2 && gmats.size() == 1) {
            for (int32_t k = 0; k < gp; k++) mats->push_back(mapped(gmats[0]));
        } else {
            for (int32_t j : gmats) mats->push_back(mapped(j));
        }
    } else {
        for (int32_t k = 0; k < gp; k++) mats->push_back(mapped(0));
    }
}

}  // namespace hxd::fmt::fbx
