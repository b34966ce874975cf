// Small HMD models built in code for the format tests: a one-group cube, a two-group mesh, a 3-joint
// skin with split data and an animation with events and properties, each with a matching data block.
#pragma once

#include <vector>

#include "hxd/fmt/hmd/Reader.h"
#include "hxd/fmt/hmd/Writer.h"
#include "hxd/fs/BytesFileEntry.h"

namespace hmdtest {

using namespace hxd::fmt::hmd;

// Appends little-endian f32 and u16 values to a data block.
struct Block {
    std::vector<uint8_t> bytes;
    // An offset from the start of the block. The builders below store it in a record just before
    // they append that record's values, so the read must come first.
    int pos() const { return int(bytes.size()); }
    void f32(float v) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    // The low byte goes first and bits above the sixteenth are dropped: 0x1234 is stored as 34 12.
    void u16(int v) { bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8)); }
};

// A geometry of n vertexes of position + normal + uv, with the given index groups (indexes 0, 1, 2, ...).
inline Geometry geometry(Block& data, int vertexes, std::vector<int> groups) {
    Geometry g;
    g.vertexCount = vertexes;
    // Counted in 4-byte values, not bytes: 3 + 3 + 2 = 8.
    g.vertexStride = 8;
    g.vertexFormat = {{"position", 3}, {"normal", 3}, {"uv", 2}};
    g.vertexPosition = data.pos();
    // Each value is half its own number in the geometry, so a test can tell where it came from:
    // value 9, the second of vertex 1, is 4.5.
    for (int v = 0; v < vertexes * 8; v++) data.f32(float(v) * 0.5f);
    g.indexCounts = groups;
    g.indexPosition = data.pos();
    // The modulo keeps indexes inside the vertices when there are more of them: with 8 vertices
    // and 36 indexes, the last is 35 % 8 = 3. A nonempty group therefore needs at least one
    // vertex.
    for (int k = 0; k < g.get_indexCount(); k++) data.u16(k % vertexes);
    g.bounds = {-1, -1, -1, 1, 1, 1};
    return g;
}

inline Material material(const char* name) {
    Material m;
    m.name = name;
    m.diffuseTexture = rt::String(name) + ".png";
    m.blendMode = h2d::BlendMode::Alpha;
    m.culling = h3d::mat::Face::Back;
    return m;
}

// parent and geometry are indexes into the model's lists, with -1 for none.
inline Model model(const char* name, int parent, int geometry, std::optional<std::vector<int>> materials) {
    Model m;
    m.name = name;
    m.parent = parent;
    // Translation, the x, y, z of the rotation (w is derived), then scale.
    m.position = {1, 2, 3, 0, 0, 0, 1, 1, 1};
    m.geometry = geometry;
    m.materials = std::move(materials);
    return m;
}

// Everything at once: cube (one group), mesh (two groups) under it, a skinned mesh with 3 joints and a
// split, a node without mesh, and an animation with events, UV, alpha and property keys.
inline rt::Ref<Data> fullModel(int version) {
    auto d = rt::create<Data>();
    // Not checked here: fullModel(3) builds, and it is writeFile that fails on it.
    d->version = version;
    // The writer refuses properties in version 1.
    bool props = version != 1;
    Block data;
    d->geometries.push_back(geometry(data, 8, {36}));
    d->geometries.push_back(geometry(data, 6, {6, 3}));
    d->geometries.push_back(geometry(data, 4, {6}));
    d->geometries[2].vertexFormat.push_back({"weights", 3});
    d->geometries[2].vertexFormat.push_back({"indexes", 9});
    // The packed "indexes" input takes a single 4-byte word despite its 9, so the stride is 8 + 3
    // + 1 = 12. The wider vertices get a block of their own, while the index position still points
    // at the indexes already written.
    d->geometries[2].vertexStride = 12;
    d->geometries[2].vertexPosition = data.pos();
    for (int v = 0; v < 4 * 12; v++) data.f32(1);

    d->materials.push_back(material("cube"));
    Material m2 = material("decal");
    m2.blendMode = h2d::BlendMode::Screen;
    m2.culling = h3d::mat::Face::None;
    m2.killAlpha = 0.5;
    if (props) {
        // Without HasMaterialFlags the flags set below would not be stored and would read back as
        // 0.
        m2.props = std::vector<Property>{{Property::HasMaterialFlags}, {Property::HasExtraTextures}};
        m2.flags = Material::DEFAULT_FLAGS | bit(MaterialFlag::IsVolumeDecal);
        m2.specularTexture = "spec.png";
        m2.normalMap = rt::String("normal ü.png");
    }
    d->materials.push_back(m2);

    d->models.push_back(model("Cube", -1, 0, std::vector<int>{0}));
    d->models.push_back(model("Mesh", 0, 1, std::vector<int>{0, 1}));
    Model skinned = model("Skinned", 0, 2, std::vector<int>{1});
    Skin s;
    s.name = "Skin";
    SkinJoint root, arm, hand;
    root.name = "Root";
    root.position = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    arm.name = "Arm";
    arm.parent = 0;
    arm.position = {0, 1, 0, 0.5, 0, 0, 1, 1, 1};
    // bind is the joint's palette slot, not its place in the joint list: Arm is joint 1 but slot
    // 0. Root has no slot.
    arm.bind = 0;
    arm.transpos = Position{0, -1, 0, -0.5, 0, 0, 1, 1, 1};
    hand.name = "Hand";
    hand.parent = 1;
    hand.position = {0, 2, 0, 0, 0, 0, 2, 2, 2};  // scaled: both positions carry scale
    hand.bind = 1;
    hand.transpos = Position{0, -2, 0, 0, 0, 0, 0.5, 0.5, 0.5};
    s.joints = {root, arm, hand};
    // Each split pairs a material group with positions in s.joints, so {1, 2} means Arm and Hand.
    s.split = std::vector<SkinSplit>{{0, {1, 2}}, {1, {0}}};
    skinned.skin = s;
    d->models.push_back(skinned);
    Model cam = model("Camera001", -1, -1, std::nullopt);
    cam.follow = "Target";
    if (props) cam.props = std::vector<Property>{Property::cameraFOVY(45)};
    d->models.push_back(cam);

    Animation a;
    a.name = "Walk";
    a.frames = 3;
    a.sampling = 30;
    a.speed = 1.5;
    a.loop = true;
    a.dataPosition = data.pos();
    // Objects must be set before keyDataSize() is used below. Cube takes 3 frames of 6 values, 18
    // in all. Mesh takes one position of 3, then 6 for UV, 3 for alpha and 3 for each of two
    // properties, also 18. The keys are thus the floats 0 to 35.
    a.objects = {{"Cube", bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt},
                 {"Mesh", bit(AnimationFlag::HasPosition) | bit(AnimationFlag::SinglePosition) | bit(AnimationFlag::HasUV) |
                              bit(AnimationFlag::HasAlpha) | bit(AnimationFlag::HasProps),
                  std::vector<rt::String>{"glow", "fade"}}};
    a.events = std::vector<AnimationEvent>{{0, "sfx step"}, {2, "camera"}};
    for (int64_t k = 0; k < a.keyDataSize() / 4; k++) data.f32(float(k));
    d->animations.push_back(a);
    Animation idle;
    idle.name = "Idle";
    idle.frames = 1;
    idle.sampling = 15;
    // Without objects there are no key bytes, so this position equals the block's length, the last
    // one the reader accepts.
    idle.dataPosition = data.pos();
    d->animations.push_back(idle);
    if (props) d->props = std::vector<Property>{Property::cameraFOVY(60)};
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

inline std::vector<uint8_t> writeFile(const Data& d) {
    auto out = rt::Bytes::alloc(0);
    rt::create<Writer>(out)->write(d);
    return out->data;
}

inline rt::Ref<hxd::fs::BytesFileEntry> entryOf(const std::vector<uint8_t>& file) {
    // Library errors end with this name, so tests expect "in model.FBX" in their texts.
    return rt::create<hxd::fs::BytesFileEntry>("model.FBX", rt::Bytes::of(file));
}

// Fails with an rt::Error on a bad header. The result's data is unset; the block has to be taken
// from the file at dataPosition.
inline rt::Ref<Data> readFile(const std::vector<uint8_t>& file) {
    return rt::create<Reader>(rt::create<hxd::fs::FileInput>(entryOf(file)))->readHeader();
}

}  // namespace hmdtest
