/*
 * Does the arithmetic behind the HMD records: whether a geometry's blocks fit the data block, how
 * many bytes an animation's keys take, and how a stored rotation becomes a matrix. The size checks
 * work from header fields alone and read no vertex, index or key data. get_qw and rotation work as
 * a pair inside Position::toMatrix.
 */
#include "hxd/fmt/hmd/Data.h"
#include "rt/Reflect.h"

#include <algorithm>
#include <string>
#include "rt/StaticInit.h"

namespace hxd::fmt::hmd {

// Zero until the static initializer at the end of the file has run.
int Material::DEFAULT_FLAGS = 0;

int Geometry::get_indexCount() const {
    int n = 0;
    for (int c : indexCounts) n += c;
    return n;
}

std::string Geometry::rangeFault(int64_t dataSize) const {
    // Subtracts instead of adding offset and len, so a huge length cannot wrap. With 140 bytes of
    // data, offset 100 and length 50 fail because 50 > 40.
    auto inData = [&](int64_t offset, int64_t len) { return offset >= 0 && len >= 0 && len <= dataSize - offset; };
    int words = 0;
    for (auto& f : vertexFormat) words += f.size();
    // The stride may exceed the sum of the inputs but not fall below it: inputs of 3, 3 and 2
    // words need a stride of at least 8.
    if (vertexCount < 0 || words > vertexStride) return "vertex layout";
    // Vertices of no size would all be read from nothing, one after the other.
    if (vertexStride <= 0 && vertexCount > 0)
        return "vertex stride " + std::to_string(vertexStride) + " with " + std::to_string(vertexCount) + " vertices";
    if (!inData(vertexPosition, int64_t(vertexCount) * vertexStride * 4)) return "vertex data outside the data block";
    int64_t indexes = 0;
    for (int c : indexCounts) {
        if (c < 0) return "index count " + std::to_string(c);
        indexes += c;
    }
    if (!inData(indexPosition, indexes * 2)) return "index data outside the data block";
    return {};
}

double Position::get_qw() const {
    // A unit quaternion's squares sum to 1, so qx = 0.6 alone gives w = 0.8. The sign of w is not
    // stored.
    double t = 1 - (qx * qx + qy * qy + qz * qz);
    return t >= 0 ? std::sqrt(t) : -std::sqrt(-t);
}

// Rows are the images of the axes: q = (0, 0, 0.7071, 0.7071) gives a first row of about (0, 1,
// 0), turning x into y.
void Position::rotation(const double q[4], double r[9]) {
    double x = q[0], y = q[1], z = q[2], w = q[3];
    r[0] = 1 - 2 * (y * y + z * z), r[1] = 2 * (x * y + z * w), r[2] = 2 * (x * z - y * w);
    r[3] = 2 * (x * y - z * w), r[4] = 1 - 2 * (x * x + z * z), r[5] = 2 * (y * z + x * w);
    r[6] = 2 * (x * z + y * w), r[7] = 2 * (y * z - x * w), r[8] = 1 - 2 * (x * x + y * y);
}

int64_t Animation::keyDataSize() const {
    // Saturates well below overflow: lying counts only need to compare as "too large".
    constexpr int64_t CAP = int64_t(1) << 50;
    int64_t f = std::max(frames, 0), total = 0;
    for (auto& o : objects) {
        int parts = (o.flags & bit(AnimationFlag::HasPosition) ? 1 : 0) + (o.flags & bit(AnimationFlag::HasRotation) ? 1 : 0) +
                    (o.flags & bit(AnimationFlag::HasScale) ? 1 : 0);
        // Each part is three 4-byte floats. With 10 frames, position and rotation take 240 bytes;
        // SinglePosition cuts both to one frame, 24 bytes.
        if (parts) total += (o.flags & bit(AnimationFlag::SinglePosition) ? 1 : f) * 12 * parts;
        if (o.flags & bit(AnimationFlag::HasUV)) total += f * 8;
        if (o.flags & bit(AnimationFlag::HasAlpha)) total += f * 4;
        if (o.flags & bit(AnimationFlag::HasProps) && o.props) total += int64_t(o.props->size()) * f * 4;
        // Tested after each object, so the total cannot keep growing over a long list.
        if (total > CAP) return CAP;
    }
    return total;
}

}  // namespace hxd::fmt::hmd

QV_ENUM_IMPL(hxd::fmt::hmd::MaterialFlag, "hxd.fmt.hmd.MaterialFlag", HasLighting, CastShadows,
             ReceiveShadows, TextureWrap, IsVolumeDecal);
QV_ENUM_IMPL(hxd::fmt::hmd::AnimationFlag, "hxd.fmt.hmd.AnimationFlag", HasPosition, HasRotation, HasScale,
             HasUV, HasAlpha, SinglePosition, HasProps, Reserved);

QV_STATIC_INIT("hxd.fmt.hmd.Material") {
    using hxd::fmt::hmd::MaterialFlag;
    // Bits 0, 1 and 2, so the value is 7.
    hxd::fmt::hmd::Material::DEFAULT_FLAGS =
        bit(MaterialFlag::HasLighting) | bit(MaterialFlag::CastShadows) | bit(MaterialFlag::ReceiveShadows);
}
