// The records of the HMD model format: a header describing models, geometries, materials, skins and
// animations, whose raw vertex, index and key data sit in one data block at offsets the header gives.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "h2d/BlendMode.h"
#include "h3d/mat/Data.h"
#include "rt/Bytes.h"
#include "rt/Bytes.h"
#include "rt/Class.h"

namespace hxd::fmt::hmd {

// One property of a record; only CameraFOVY carries a value (the vertical field of view in degrees).
struct Property {
    enum Kind { CameraFOVY, HasMaterialFlags, HasExtraTextures };
    Kind kind = CameraFOVY;
    double fovY = 0;

    static Property cameraFOVY(double degrees) { return {CameraFOVY, degrees}; }
    bool operator==(const Property&) const = default;
};

// An ordered property list, or absent.
using Props = std::optional<std::vector<Property>>;

inline bool hasProp(const Props& props, Property::Kind k) {
    if (!props) return false;
    for (auto& p : *props)
        if (p.kind == k) return true;
    return false;
}

// Bit numbers of Material::flags.
enum class MaterialFlag { HasLighting, CastShadows, ReceiveShadows, TextureWrap, IsVolumeDecal };
// Bit numbers of AnimationObject::flags.
enum class AnimationFlag { HasPosition, HasRotation, HasScale, HasUV, HasAlpha, SinglePosition, HasProps, Reserved };

constexpr int bit(MaterialFlag f) { return 1 << int(f); }
constexpr int bit(AnimationFlag f) { return 1 << int(f); }

// Axis-aligned box of a geometry, as the file stores it (six f32).
struct Bounds {
    double xMin = 0, yMin = 0, zMin = 0, xMax = 0, yMax = 0, zMax = 0;
    bool operator==(const Bounds&) const = default;
};

struct GeometryFormat {
    rt::String name;
    // Low three bits: size of the input in 32-bit words; 9 is four bytes packed in one word.
    int format = 0;

    GeometryFormat() = default;
    GeometryFormat(rt::String name, int format) : name(std::move(name)), format(format) {}
    int size() const { return format & 7; }
    bool operator==(const GeometryFormat&) const = default;
};

struct Geometry {
    Props props;
    int vertexCount = 0;
    int vertexStride = 0;  // 32-bit words per vertex
    std::vector<GeometryFormat> vertexFormat;
    int vertexPosition = 0;        // inside the data block
    std::vector<int> indexCounts;  // one per material group, in group order
    int indexPosition = 0;         // inside the data block
    Bounds bounds;

    int get_indexCount() const;
    // Why the geometry's layout or blocks do not fit a data block of dataSize bytes ("vertex
    // layout", "vertex stride 0 with 5 vertices", "index count -3", "vertex data outside the data
    // block", ...), or empty when they do.
    std::string rangeFault(int64_t dataSize) const;
    bool operator==(const Geometry&) const = default;
};

// Output of building vertex buffers from a geometry.
struct GeometryBuffer {
    std::vector<float> vertexes;
    std::vector<uint16_t> indexes;
};

struct Position {
    double x = 0, y = 0, z = 0;
    double qx = 0, qy = 0, qz = 0;  // rotation quaternion without w
    double sx = 1, sy = 1, sz = 1;

    // The rotation's w part; a slightly over-long stored quaternion gives a small negative w.
    double get_qw() const;

    // The transform as a matrix with public entries _11.._44. Node transforms and default poses
    // scale before rotating; an inverse bind pose (inv) scales every row, translation included.
    template <class M>
    M toMatrix(bool inv = false) const {
        double q[4] = {qx, qy, qz, get_qw()};
        double r[9];
        rotation(q, r);
        M m{};
        m._11 = r[0], m._12 = r[1], m._13 = r[2], m._14 = 0;
        m._21 = r[3], m._22 = r[4], m._23 = r[5], m._24 = 0;
        m._31 = r[6], m._32 = r[7], m._33 = r[8], m._34 = 0;
        m._41 = 0, m._42 = 0, m._43 = 0, m._44 = 1;
        if (!inv) {
            m._11 *= sx, m._12 *= sx, m._13 *= sx;
            m._21 *= sy, m._22 *= sy, m._23 *= sy;
            m._31 *= sz, m._32 *= sz, m._33 *= sz;
            m._41 = x, m._42 = y, m._43 = z;
        } else {
            m._41 = x, m._42 = y, m._43 = z;
            m._11 *= sx, m._21 *= sx, m._31 *= sx, m._41 *= sx;
            m._12 *= sy, m._22 *= sy, m._32 *= sy, m._42 *= sy;
            m._13 *= sz, m._23 *= sz, m._33 *= sz, m._43 *= sz;
        }
        return m;
    }

    // The 3×3 rotation of a quaternion (x, y, z, w), not normalised, row after row.
    static void rotation(const double q[4], double r[9]);
    bool hasUnitScale() const { return sx == 1 && sy == 1 && sz == 1; }
    bool operator==(const Position&) const = default;
};

struct Material {
    rt::String name;
    Props props;
    rt::String diffuseTexture, specularTexture, normalMap;
    std::optional<h2d::BlendMode> blendMode;
    std::optional<h3d::mat::Face> culling;
    std::optional<double> killAlpha;  // alpha threshold under which pixels are discarded
    int flags = 0;                    // MaterialFlag bits

    // HasLighting, CastShadows and ReceiveShadows; set at start-up.
    static int DEFAULT_FLAGS;
    bool operator==(const Material&) const = default;
};

struct SkinJoint {
    rt::String name;
    Props props;
    int parent = -1;  // index into the skin's joints, -1 for a root
    Position position;
    int bind = -1;                     // -1 when the joint binds no vertex
    std::optional<Position> transpos;  // inverse bind pose, present with a bind
    bool operator==(const SkinJoint&) const = default;
};

struct SkinSplit {
    int materialIndex = 0;
    std::vector<int> joints;
    bool operator==(const SkinSplit&) const = default;
};

struct Skin {
    rt::String name;
    Props props;
    std::vector<SkinJoint> joints;
    std::optional<std::vector<SkinSplit>> split;
    bool operator==(const Skin&) const = default;
};

struct Model {
    rt::String name;
    Props props;
    int parent = -1;  // index into the models, -1 for a root
    rt::String follow;
    Position position;
    int geometry = -1;                       // index into the geometries, -1 without mesh
    std::optional<std::vector<int>> materials;  // one per index group; absent without geometry
    std::optional<Skin> skin;
    bool operator==(const Model&) const = default;
};

struct AnimationObject {
    rt::String name;
    int flags = 0;  // AnimationFlag bits
    std::optional<std::vector<rt::String>> props;  // with HasProps
    bool operator==(const AnimationObject&) const = default;
};

struct AnimationEvent {
    int frame = 0;
    rt::String data;
    bool operator==(const AnimationEvent&) const = default;
};

struct Animation {
    rt::String name;
    Props props;
    int frames = 0;
    double sampling = 0;  // frames per second
    double speed = 1;
    bool loop = false;
    std::vector<AnimationObject> objects;
    std::optional<std::vector<AnimationEvent>> events;
    int dataPosition = 0;  // inside the data block

    // Bytes of key data its objects need in the data block.
    int64_t keyDataSize() const;
    bool operator==(const Animation&) const = default;
};

class Data : public rt::Object {
public:
    int version = 0;
    Props props;
    std::vector<Geometry> geometries;
    std::vector<Material> materials;
    std::vector<Model> models;
    std::vector<Animation> animations;
    int dataPosition = 0;        // absolute file offset of the data block
    rt::Ref<rt::Bytes> data;     // the data block; only set for writing
};

}  // namespace hxd::fmt::hmd

QV_ENUM(hxd::fmt::hmd::MaterialFlag)
QV_ENUM(hxd::fmt::hmd::AnimationFlag)
