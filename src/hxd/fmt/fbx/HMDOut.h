// Turns a loaded FBX scene into HMD model data: models with their positions, materials and skins,
// geometries with welded vertexes and 16-bit index groups per material, and the scene's sampled
// animation. All vertex, index and key data go to one little-endian data block.
#pragma once

#include <optional>
#include <vector>

#include "hxd/fmt/fbx/BaseLibrary.h"
#include "hxd/fmt/hmd/Data.h"

namespace h3d {
class Matrix;
namespace anim {
class Skin;
class LinearAnimation;
}  // namespace anim
}  // namespace h3d

namespace hxd::fmt::fbx {

class HMDOut : public BaseLibrary {
public:
    rt::Ref<hmd::Data> d;
    rt::Ref<rt::Bytes> dataOut;
    // Lower case, "/"-separated, ending in "/"; texture paths below it are stored relative to it.
    rt::String filePath;
    bool absoluteTexturePath = false;
    // Leaves out unskinned joints named as biped or numbered bones.
    bool optimizeSkin = true;
    // Joint indexes of skinned vertexes as floats (index * 3) instead of four packed bytes.
    bool floatSkinIndexes = false;

    explicit HMDOut(rt::String fileName);

    // The whole conversion; without geometry only the animation is kept (an animation file).
    rt::Ref<hmd::Data> toHMD(const rt::String& filePath = rt::String(), bool includeGeometry = true);
    void addModels(bool includeGeometry);

    struct BuiltGeometry {
        hmd::Geometry g;
        // The material slots that have triangles, ascending; absent when the skin was split.
        std::optional<std::vector<int>> materials;
    };
    // Appends the geometry's vertexes, then its index groups, to out.
    BuiltGeometry buildGeom(Geometry& geom, h3d::anim::Skin* skin, rt::Bytes& out);
    hmd::Skin makeSkin(h3d::anim::Skin& skin, TmpObject& skinObject);
    hmd::Position makePosition(const h3d::Matrix& m);
    hmd::Animation makeAnimation(h3d::anim::LinearAnimation& anim);
    // The texture path to store, or null.
    rt::String makeTexturePath(const rt::Ref<FbxNode>& texture);
    bool keepJoint(const rt::String& jointName) override;
    // The integer's bits read as a float.
    static float int32tof(int32_t v);

    // The most distinct vertexes a geometry can have: its indexes are 16-bit.
    static constexpr int MAX_VERTEXES = 65536;

private:
    hmd::Material makeMaterial(const rt::Ref<FbxNode>& node);
};

}  // namespace hxd::fmt::fbx
