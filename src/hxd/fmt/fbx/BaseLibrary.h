// One loaded FBX scene with indexes of its objects and of the connections between them: version
// check, unit normalisation, left-handed conversion, graph queries, the model hierarchy with its
// joints, default transforms, model merging, and the reading of animation curves onto a frame grid.
#pragma once

#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "hxd/fmt/fbx/Geometry.h"

namespace h3d::anim {
class Skin;
class LinearAnimation;
}  // namespace h3d::anim

namespace hxd::fmt::fbx {

struct AnimationEvent {
    std::optional<int32_t> frame;
    rt::String data;
};

struct Hierarchy {
    rt::Ref<TmpObject> root;
    std::vector<rt::Ref<TmpObject>> objects;
};

// The curves of one animation layer, read and placed on a fixed grid of frame times; what the
// sampled animation is made from.
struct AnimationCurves {
    rt::String name;
    int32_t frameCount = 0;
    double sampling = 0;
    std::vector<double> times;
    // Sorted by object name, then kind.
    std::vector<rt::Ref<AnimCurve>> curves;
};

// One sampled frame of an object's transform: scale, rotation quaternion, translation.
struct SampledFrame {
    double sx = 1, sy = 1, sz = 1;
    double qx = 0, qy = 0, qz = 0, qw = 1;
    double tx = 0, ty = 0, tz = 0;
    bool operator==(const SampledFrame&) const = default;
};

// The curves of one object sampled on the frame grid, as an animation takes them: transform
// frames (one when the transform is constant), and the other values per frame where present.
struct SampledCurve {
    rt::String object;
    std::vector<SampledFrame> frames;
    bool hasRotation = false;
    bool hasScale = false;
    std::optional<std::vector<double>> alpha, roll, fov;
    // u and v per frame.
    std::optional<std::vector<double>> uvs;
};

class BaseLibrary {
public:
    rt::Ref<FbxNode> root;
    std::unordered_map<int32_t, rt::Ref<FbxNode>> ids;
    std::unordered_map<int32_t, std::vector<int32_t>> connect;
    std::unordered_map<int32_t, std::unordered_map<rt::String, int32_t>> namedConnect;
    std::unordered_map<int32_t, std::vector<int32_t>> invConnect;
    bool leftHand = false;
    std::unordered_map<rt::String, rt::Ref<DefaultMatrixes>> defaultModelMatrixes;
    std::optional<std::map<rt::String, std::vector<UVFrame>>> uvAnims;
    std::optional<std::vector<AnimationEvent>> animationEvents;
    rt::String fileName;
    double version = 0;
    std::unordered_map<rt::String, bool> keepJoints;
    std::unordered_map<rt::String, bool> skipObjects;
    int32_t bonesPerVertex = 3;
    int32_t maxBonesPerSkin = 34;
    bool unskinnedJointsAsObjects = false;
    bool normalizeScaleOrient = true;

    explicit BaseLibrary(rt::String fileName);
    virtual ~BaseLibrary() = default;

    void reset();
    // Indexes a parsed scene; fails unless its FBX version is 7.x.
    void load(const rt::Ref<FbxNode>& root);
    void init(const rt::Ref<FbxNode>& n);
    void updateModelScale();
    void leftHandConvert();
    static void convertPoints(std::vector<double>& a);

    std::vector<rt::Ref<FbxNode>> getChilds(const rt::Ref<FbxNode>& node, const rt::String& nodeName = rt::String());
    std::vector<rt::Ref<FbxNode>> getParents(const rt::Ref<FbxNode>& node, const rt::String& nodeName = rt::String());
    rt::Ref<FbxNode> getChild(const rt::Ref<FbxNode>& node, const rt::String& nodeName, bool opt = false);
    rt::Ref<FbxNode> getParent(const rt::Ref<FbxNode>& node, const rt::String& nodeName, bool opt = false);
    rt::Ref<FbxNode> getSpecChild(const rt::Ref<FbxNode>& node, const rt::String& name);
    void ignoreMissingObject(const rt::String& name);
    Hierarchy buildHierarchy();
    bool isNullJoint(const rt::Ref<FbxNode>& model);
    rt::Ref<DefaultMatrixes> getDefaultMatrixes(const rt::Ref<FbxNode>& model);
    // The nearest multiple of 2^-17; fails with "NaN found".
    static double round(double v);
    void mergeModels(const std::vector<rt::String>& names);
    void autoMerge();
    void addLink(const rt::Ref<FbxNode>& parent, const rt::Ref<FbxNode>& child);
    void removeLink(const rt::Ref<FbxNode>& parent, const rt::Ref<FbxNode>& child);
    virtual bool keepJoint(const rt::String& jointName);

    // Animation curves.
    rt::Ref<AnimCurve> getObjectCurve(std::unordered_map<int32_t, rt::Ref<AnimCurve>>& store, const rt::Ref<FbxNode>& model,
                                      const rt::String& curveName);
    // Rounds each value (times multiplier, snapped to def within 0.001); true when any differs from def.
    static bool roundValues(std::vector<double>& data, double def, double mul = 1);
    static bool checkData(const std::optional<VectorCurve>& data);
    static int sortDistinctFloats(double a, double b) { return a > b ? 1 : -1; }
    // The curves of the animation layer named (any when null) on their frame grid; nullopt when
    // the scene has no animation.
    std::optional<AnimationCurves> loadAnimationCurves(const rt::String& name = rt::String());
    // The curves of an animation file, read against this library's default transforms: from the
    // file's parsed root, or from a library that loaded it.
    std::optional<AnimationCurves> loadAnimationCurves(const rt::String& name, const rt::Ref<FbxNode>& animationRoot);
    std::optional<AnimationCurves> loadAnimationCurves(const rt::String& name, BaseLibrary& animationLibrary);
    // Samples every curve on the grid: a frame changes only at a key time of the grid.
    std::vector<SampledCurve> sampleCurves(const AnimationCurves& curves) const;
    // The animation of the layer named (any when null) sampled on its grid; null without one.
    rt::Ref<h3d::anim::LinearAnimation> loadAnimation(const rt::String& name = rt::String());

    // The skin of the skeleton under rootJoints (whose index fields hold model ids on entry):
    // made once per skin deformer (skins, by deformer id), sized by the control point count of
    // its geometry (geometryVertexes, by geometry id). Unskinned leaf joints that keepJoint does
    // not keep are removed from the tree; joints are renumbered parents first.
    rt::Ref<h3d::anim::Skin> createSkin(std::unordered_map<int32_t, rt::Ref<h3d::anim::Skin>>& skins,
                                        const std::unordered_map<int32_t, int32_t>& geometryVertexes,
                                        std::vector<rt::Ref<h3d::anim::Joint>>& rootJoints, int32_t bonesPerVertex);

private:
    bool isJointModel(const rt::Ref<FbxNode>& model);
    rt::Ref<FbxNode> findModel(const rt::String& name);
    void readUserProperties();
};

}  // namespace hxd::fmt::fbx
