// The primitive of one geometry of an HMD model file: its vertex and index blocks read straight
// from the file into one vertex and one index buffer, every input of the file a shader input over
// that buffer, one material's range of indexes drawn at a time, and a ray collider on request.
#pragma once

#include <vector>

#include "h3d/prim/MeshPrimitive.h"
#include "hxd/InterfaceRef.h"

namespace hxd::fmt::hmd {
struct Geometry;
class Library;
}  // namespace hxd::fmt::hmd
namespace h3d::anim {
class Skin;
}
namespace h3d::col {
class Collider;
class PolygonBuffer;
}  // namespace h3d::col

namespace h3d::prim {

class HMDModel : public MeshPrimitive {
    QV_CLASS(HMDModel, MeshPrimitive)
public:
    const hxd::fmt::hmd::Geometry* data = nullptr;  // a record of lib's header
    int dataPosition = 0;                           // where the data block starts in the file
    int indexCount = 0;
    std::vector<int> indexesTriPos;  // first triangle of each material's range
    rt::Ref<hxd::fmt::hmd::Library> lib;
    // The range the next draw covers; -1 for all. 0 at first, so a first unselected draw shows
    // material 0 alone.
    int curMaterial = 0;
    hxd::IRef<col::Collider> collider;
    rt::String normalsRecomputed;  // the input name normals were recomputed under, or null

    ~HMDModel() override;
    void construct(const hxd::fmt::hmd::Geometry& data, int dataPosition, rt::Ref<hxd::fmt::hmd::Library> lib);

    int triCount() override;
    rt::Ref<col::Bounds> getBounds() override;
    void selectMaterial(int i) override { curMaterial = i; }
    // Reads both blocks from the file and registers every input at its offset in the one buffer.
    void alloc(Engine* engine) override;
    void render(Engine& engine) override;
    hxd::IRef<col::Collider> getCollider() override;
    void initCollider(col::PolygonBuffer& poly);
    // Fills the skin's vertex joints and weights from this geometry (through the library).
    void loadSkin(const rt::Ref<anim::Skin>& skin);
    // Smooth normals over welded positions, as a buffer of their own under that input name.
    void recomputeNormals(const rt::String& name = "normal");

private:
    rt::Ref<col::Bounds> bounds_;
};

}  // namespace h3d::prim
