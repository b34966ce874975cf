// One opened HMD model file: its header and the file entry holding its data block. It builds engine
// objects from the header's records on demand (vertex buffers in a layout the caller names, GPU
// primitives, materials with textures, skins, the object tree, animations) and reads the data block
// only when asked; primitives, skins and animations are made once and cached. Every failure of its
// public calls names the model's file ("<reason> in <path>", the geometry checks' own form aside).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "h3d/Vector.h"  // complete for the default argument of getBuffers
#include "h3d/prim/HMDModel.h"
#include "hxd/fmt/hmd/Data.h"
#include "hxd/fs/FileEntry.h"
#include "rt/Value.h"

namespace h3d {
namespace anim {
class LinearAnimation;
class Skin;
}  // namespace anim
namespace mat {
class Material;
class Texture;
}  // namespace mat
namespace scene {
class Object;
}
}  // namespace h3d

namespace hxd::fmt::hmd {

// Gives the texture of a path named by a material, or null.
using TextureLoader = std::function<rt::Ref<h3d::mat::Texture>(const rt::String& path)>;

class Library : public rt::Object {
    QV_CLASS(Library, rt::Object)
public:
    rt::Ref<Data> header;
    rt::Ref<fs::FileEntry> entry;
    // By geometry number; null until made.
    std::vector<rt::Ref<h3d::prim::HMDModel>> cachedPrimitives;
    // By name; an animation loaded without a name is also under "".
    std::vector<std::pair<rt::String, rt::Ref<h3d::anim::LinearAnimation>>> cachedAnimations;
    std::vector<std::pair<rt::String, rt::Ref<h3d::anim::Skin>>> cachedSkin;

    // Out of line, so that users need not see the cached classes.
    Library();
    ~Library() override;
    void construct(rt::Ref<fs::FileEntry> entry, rt::Ref<Data> header);

    // The geometry's vertices with the requested inputs one after the other (a request for fewer
    // words than the file holds takes the first ones; a missing input takes its default vector when
    // one is given), and its indexes. With a material only the vertices that group uses, numbered
    // in order of first use. "Missing required <name>", "Requested <name> data has only <n> regs
    // instead of <m>"; a geometry that does not fit the data block, or (with a material) an index
    // past the vertices, fails as checkGeometry says.
    GeometryBuffer getBuffers(const Geometry& geom, const std::vector<GeometryFormat>& format,
                              const std::optional<std::vector<rt::Ref<h3d::Vector>>>& defaults = std::nullopt,
                              std::optional<int> material = std::nullopt);
    // Cached; the geometry's layout and indexes are checked when it is first made.
    rt::Ref<h3d::prim::HMDModel> makePrimitive(int geometry);
    // The header's material number `index`, for a mesh of `model`; a diffuse texture the loader
    // does not give is opaque magenta.
    rt::Ref<h3d::mat::Material> makeMaterial(const Model& model, int index, const TextureLoader& loadTexture);
    // The joint tree and splits of a skin record (cached by name); its vertex weights come later,
    // from loadSkin.
    rt::Ref<h3d::anim::Skin> makeSkin(const Skin& skin);
    // Fills the skin's per-vertex joints (three bytes of the "indexes" word) and weights from the
    // geometry, unless it has weights already.
    void loadSkin(const Geometry& geom, h3d::anim::Skin& skin);
    // The value the named model's property of p's kind carries (the angle of CameraFOVY), else
    // the default. "Model <name> not found" without such a model and without a default.
    rt::Value getModelProperty(const rt::String& name, const Property& p, std::optional<rt::Value> def = std::nullopt);
    // Every model as a scene object, each under its parent; the first one made is returned.
    // Without a loader every texture is opaque magenta. "This file does not contain any model";
    // a skinned model's joint bytes are checked against its palette (checkJoints).
    rt::Ref<h3d::scene::Object> makeObject(TextureLoader loadTexture = nullptr);
    // The named animation, or without a name the first one (null when there is none); cached.
    // "Animation <name> not found !".
    rt::Ref<h3d::anim::LinearAnimation> loadAnimation(const rt::String& name = rt::String());
    rt::Ref<h3d::anim::LinearAnimation> makeAnimation(const Animation& a);

    // The 32-bit integer whose bytes are those of f stored as f32.
    int32_t ftoint32(double f) const;

    // Checks of what the file says of a geometry, before it is used; each failure is
    // "Invalid HMD data: <file> geometry <n>: <reason>".
    // The layout and both blocks fit the entry's data block (no stride 0 with vertices).
    void checkGeometry(const Geometry& geom);
    // Each of count little-endian u16 indexes names a vertex of the geometry.
    void checkIndexes(const Geometry& geom, const uint8_t* indexes, int64_t count);
    // Each of the three joint bytes of every vertex names an entry of the skin's palette (its bound
    // joints, or its largest split), weighted or not, as the skin shader fetches all three; a skin
    // that binds nothing may only hold an unweighted 0.
    void checkJoints(const Geometry& geom, const h3d::anim::Skin& skin);
    // Every failure of the library's reads past the header: the reason, naming the file.
    [[noreturn]] void fail(const rt::String& reason) const;
    // Opens the entry, reads len bytes at offset of the data block into a scratch buffer, closes it.
    rt::Ref<rt::Bytes> readData(int64_t offset, int64_t len);

private:
    [[noreturn]] void invalidData(const std::string& what) const;
    [[noreturn]] void invalidGeometry(const Geometry& geom, const std::string& what);
    // The skin's weights and joint bytes (three per vertex), checked against its palette.
    void readJoints(const Geometry& geom, const h3d::anim::Skin& skin, std::vector<float>& weights, std::vector<int32_t>& joints);
    // A twin over the same entry and header, without caches: what primitives keep (so that a
    // cached primitive does not keep the library that caches it alive).
    rt::Ref<Library> dataLib();
    rt::Ref<Library> dataLib_;
};

}  // namespace hxd::fmt::hmd
