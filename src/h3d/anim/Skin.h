// The skeleton and vertex binding of one skinned mesh: the joint tree, the joints that bind
// vertices, and for every vertex bonesPerVertex joint numbers and weights. setJoints/initWeights
// build it from raw influences; split cuts it into groups of at most maxBones joints per draw.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "h3d/anim/Joint.h"
#include "rt/ClassDecl.h"
#include "rt/String.h"

namespace h3d::prim {
class Primitive;
}

namespace h3d::anim {

// One raw influence of a joint on a vertex.
struct Influence {
    rt::Ref<Joint> j;
    double w = 0;
};

// The palette of one split: the material it draws and its joints by palette slot.
struct SplitJoints {
    int32_t material = 0;
    std::vector<rt::Ref<Joint>> joints;
};

class Skin : public rt::Object {
    QV_CLASS(Skin, rt::Object)
public:
    // One group of triangles while splitting.
    struct Permut {
        std::vector<Joint*> joints;  // sorted by bindIndex
        std::vector<int32_t> triangles;
        int32_t material = 0;
        std::vector<Joint*> indexedJoints;  // by palette slot; null = hole
    };

    rt::String name;
    int32_t vertexCount = 0;
    int32_t bonesPerVertex = 0;
    // vertexCount x bonesPerVertex entries; empty until made (the constructor makes them when
    // vertexCount > 0; a model library fills them from the geometry when they are empty).
    std::vector<int32_t> vertexJoints;   // bindIndex before a split, palette slot after
    std::vector<double> vertexWeights;
    std::vector<rt::Ref<Joint>> rootJoints;
    std::unordered_map<rt::String, rt::Ref<Joint>> namedJoints;
    std::vector<rt::Ref<Joint>> allJoints;  // parents before children
    std::vector<rt::Ref<Joint>> boundJoints;
    rt::Ref<prim::Primitive> primitive;
    std::optional<std::vector<SplitJoints>> splitJoints;
    std::vector<int32_t> triangleGroups;
    // Raw influences per vertex, until initWeights (an empty list is a hole).
    std::optional<std::vector<std::vector<Influence>>> envelop;

    Skin();
    ~Skin() override;
    void construct(const rt::String& name, int32_t vertexCount, int32_t bonesPerVertex);
    void setJoints(const std::vector<rt::Ref<Joint>>& joints, const std::vector<rt::Ref<Joint>>& roots);
    // The joint of that name, or null.
    Joint* getJoint(const rt::String& name) const;
    void initWeights();
    // True when the skin is split (now or before), false when maxBones joints are enough. Fails
    // with "Failed to assign index while spliting skin" when slots cannot be shared.
    bool split(int32_t maxBones, const std::vector<int32_t>& index,
               const std::vector<int32_t>* triangleMaterials = nullptr);

    static bool isSub(const std::vector<Joint*>& a, const std::vector<Joint*>& b);
    static bool merge(std::vector<Permut*>& partition);
    static int32_t jointsDiff(const Permut& p1, const Permut& p2);
    static int sortInfluences(const Influence& a, const Influence& b) { return a.w < b.w ? 1 : -1; }
    static int sortByBindIndex(const Joint* a, const Joint* b) { return a->bindIndex - b->bindIndex; }
};

}  // namespace h3d::anim
