// One FBX geometry object read as mesh data (control points, polygons, layers, triangles), and
// the small records the scene library fills: default transforms, hierarchy objects, curves.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "h3d/anim/Joint.h"
#include "hxd/fmt/fbx/Data.h"

namespace h3d {
class Matrix;
class Quat;
}  // namespace h3d

namespace hxd::fmt::fbx {

class BaseLibrary;

struct FbxPoint {
    double x = 0, y = 0, z = 0;
    bool operator==(const FbxPoint&) const = default;
};

// The default transform parts of one model; rotations are Euler angles in radians.
class DefaultMatrixes : public rt::Object {
public:
    std::optional<FbxPoint> trans;
    std::optional<FbxPoint> scale;
    std::optional<FbxPoint> rotate;
    std::optional<FbxPoint> preRot;
    // Set when the scene library drops (-1) or ignores (-2) the model.
    std::optional<int32_t> wasRemoved;

    // Scale, then rotation (then pre-rotation), then translation. leftHand mirrors the x axis.
    rt::Ref<h3d::Matrix> toMatrix(bool leftHand) const;
    rt::Ref<h3d::Quat> toQuaternion(bool leftHand) const;
};

// One node of the object hierarchy the conversion builds; the root has no model.
class TmpObject : public rt::Object {
public:
    int32_t index = 0;
    rt::Ref<FbxNode> model;
    TmpObject* parent = nullptr;
    bool isJoint = false;
    bool isMesh = false;
    std::vector<rt::Ref<TmpObject>> childs;
    // The joint the conversion makes for a joint object, and the skin object bound to a mesh.
    rt::Ref<h3d::anim::Joint> joint;
    rt::Ref<TmpObject> skin;
};

struct VectorCurve {
    std::vector<double> t;
    std::optional<std::vector<double>> x, y, z;
};
struct ValueCurve {
    std::vector<double> t;
    std::vector<double> v;
};
struct UVFrame {
    double t = 0, u = 0, v = 0;
};

// The animation curves of one object, as the animation loader reads them.
class AnimCurve : public rt::Object {
public:
    rt::Ref<DefaultMatrixes> def;
    rt::String object;
    std::optional<VectorCurve> t, r, s;
    std::optional<ValueCurve> a, fov, roll;
    std::optional<std::vector<UVFrame>> uv;
};

class Geometry {
public:
    struct UVLayer {
        std::shared_ptr<std::vector<double>> values;
        std::shared_ptr<std::vector<int32_t>> index;
    };
    struct ColorLayer {
        std::shared_ptr<std::vector<double>> values;
        std::shared_ptr<std::vector<int32_t>> index;
    };
    struct Indexes {
        std::vector<int32_t> vidx;
        std::vector<int32_t> idx;
    };

    BaseLibrary* lib;
    rt::Ref<FbxNode> root;

    Geometry(BaseLibrary* lib, rt::Ref<FbxNode> root) : lib(lib), root(std::move(root)) {}

    const rt::Ref<FbxNode>& getRoot() const { return root; }
    std::vector<double>& getVertices();
    std::vector<int32_t>& getPolygons();
    // The per-polygon material indexes, or null without a material layer.
    std::vector<int32_t>* getMaterials();
    std::vector<int32_t> getMaterialByTriangle();
    std::shared_ptr<std::vector<double>> getNormals();
    std::shared_ptr<std::vector<double>> getTangents(bool opt = false);
    // Three values per polygon corner: the layer's own list, or a new one expanded from values
    // per control point ("ByVertice"). Null when missing and opt.
    std::shared_ptr<std::vector<double>> processVectors(const rt::String& layer, const rt::String& name, bool opt = false);
    std::vector<UVLayer> getUVs();
    std::optional<ColorLayer> getColors();
    // Triangles as fans around each polygon's last corner.
    Indexes getIndexes();
    // The model's geometric rotation and translation, or null when it has neither.
    rt::Ref<h3d::Matrix> getGeomMatrix();
    // Appends g to this geometry; materialMap turns g's material indexes into this one's.
    void merge(Geometry& g, const std::vector<int32_t>& materialMap);

    // The node's float list as the shared storage it is.
    static std::shared_ptr<std::vector<double>> sharedFloats(const rt::Ref<FbxNode>& node);
    static std::shared_ptr<std::vector<int32_t>> sharedInts(const rt::Ref<FbxNode>& node);
};

}  // namespace hxd::fmt::fbx
