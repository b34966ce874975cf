// A mesh whose vertices follow a skeleton: each frame the joints' animated local poses become
// absolute poses and a palette of skinning matrices (bind matrix then absolute pose) that the skin
// shader reads; a split skin draws once per group of joints, each with its own palette.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "h3d/Matrix.h"
#include "h3d/scene/Mesh.h"
#include "rt/Array.h"

namespace h3d::anim {
class Joint;
class Skin;
}  // namespace h3d::anim
namespace h3d::shader {
class Skin;
}
namespace h3d::scene {
class Graphics;
}

namespace h3d::scene {

class Skin : public MultiMaterial {
    QV_CLASS(Skin, MultiMaterial)
public:
    rt::Ref<anim::Skin> skinData;
    // By joint index: the local pose an animation set (null where none), the absolute pose.
    std::vector<rt::Ref<Matrix>> currentRelPose;
    std::vector<rt::Ref<Matrix>> currentAbsPose;
    // By palette number: bind matrix times absolute pose.
    std::vector<rt::Ref<Matrix>> currentPalette;
    // Per split, the palette entries of its joints in slot order (the same matrices).
    std::optional<std::vector<std::vector<rt::Ref<Matrix>>>> splitPalette;
    bool jointsUpdated = false;
    // For joint objects: inverse of their parent's world matrix when the poses were computed;
    // _44 = 0 marks it stale.
    rt::Ref<Matrix> jointsAbsPosInv;
    bool paletteChanged = false;
    rt::Ref<shader::Skin> skinShader;
    bool showJoints = false;
    // The skeleton's lines while showJoints is set.
    rt::Ref<Graphics> jointsGraphics;

    Skin();
    ~Skin() override;
    void construct(const rt::Ref<anim::Skin>& s = nullptr,
                   std::optional<std::vector<rt::Ref<mat::Material>>> materials = std::nullopt,
                   const rt::Ref<Object>& parent = nullptr);
    void setSkinData(const rt::Ref<anim::Skin>& s, bool shaderInit = true);
    const rt::Ref<anim::Skin>& getSkinData() const { return skinData; }
    // Recomputes the absolute poses and the palette when jointsUpdated is set.
    void syncJoints();
    // Sets the local pose of joint `index` (what an animation does) and marks the poses dirty.
    void setRelPose(int32_t index, const rt::Ref<Matrix>& m);

    rt::Ref<col::Bounds> getBounds(rt::Ref<col::Bounds> b = nullptr, bool rec = false) override;
    rt::Ref<Object> getObjectByName(const rt::String& n) override;
    rt::Ref<Object> clone(rt::Ref<Object> o = nullptr) override;
    hxd::IRef<col::Collider> getGlobalCollider() override;
    hxd::IRef<col::Collider> getLocalCollider() override;
    void draw(SceneContext& ctx) override;
    void calcAbsPos() override;
    void sync(SceneContext& ctx) override;
    void emit(SceneContext& ctx) override;
    // Leaving the scene or being disposed drops the skeleton's lines: they follow the tree's root,
    // which holds them.
    void onRemove() override;
    void dispose() override;

private:
    void drawJoints();
    void dropJoints();
    // The palettes as the shader reads them (arrays over the same matrices), rebuilt when the
    // palette lists change.
    rt::Ref<rt::Array> paletteArray;
    std::vector<rt::Ref<rt::Array>> splitArrays;
};

// A scene node standing on one joint of a skin (a hand, a head), so that objects can follow it.
// Its parent field names the skin (or a joint above it) without being among its children.
class Joint : public Object {
    QV_CLASS(Joint, Object)
public:
    rt::Ref<Skin> skin;
    int32_t index = 0;
    // Holds the parent joint object a sub-joint was found through.
    rt::Ref<Object> keepParent;

    void construct(const rt::Ref<Skin>& skin, anim::Joint* joint);
    rt::Ref<Object> getObjectByName(const rt::String& n) override;
    void syncPos() override;
};

}  // namespace h3d::scene
