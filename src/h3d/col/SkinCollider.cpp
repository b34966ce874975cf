/*
 * Poses a skinned mesh's triangles on the CPU so that a plain triangle test can answer for them.
 * construct fills a second buffer from the bind-pose one; a ray test first runs applyTransform,
 * which rewrites only that buffer's positions, then hands the ray to it. Positions are computed
 * from the bind pose, not from the previous result, so rounding does not build up.
 */
#include "h3d/col/SkinCollider.h"

#include "h3d/anim/Skin.h"
#include "h3d/col/Ray.h"
#include "h3d/scene/Skin.h"
#include "rt/Reflect.h"

namespace h3d::col {

SkinCollider::SkinCollider() = default;
SkinCollider::~SkinCollider() = default;

void SkinCollider::construct(const rt::Ref<scene::Skin>& o, const rt::Ref<PolygonBuffer>& c) {
    obj = o;
    col = c;
    transform = rt::create<PolygonBuffer>();
    transform->buffer = c->buffer;
    transform->indexes = c->indexes;
    transform->startIndex = c->startIndex;
    transform->triCount = c->triCount;
    transform->source = c->source;
    lastFrame = -1;
}

double SkinCollider::rayIntersection(const Ray& r, bool bestMatch) {
    applyTransform();
    return transform->rayIntersection(r, bestMatch);
}

void SkinCollider::applyTransform() {
    // The posed positions are reused only while jointsUpdated is clear and the frame is the one
    // last recorded.
    if (!obj->jointsUpdated && lastFrame == obj->lastFrame) return;
    lastFrame = obj->lastFrame;
    obj->syncJoints();
    auto& skin = *obj->skinData;
    const auto& src = col->buffer;
    auto& dst = transform->buffer;
    size_t bpv = size_t(skin.bonesPerVertex > 0 ? skin.bonesPerVertex : 0);
    const auto& palette = obj->currentPalette;
    for (int32_t v = 0; v < skin.vertexCount; v++) {
        size_t p = size_t(v) * 3;
        double x = p < src.size() ? src[p] : 0, y = p + 1 < src.size() ? src[p + 1] : 0,
               z = p + 2 < src.size() ? src[p + 2] : 0;
        double sx = 0, sy = 0, sz = 0;
        for (size_t k = 0; k < bpv; k++) {
            size_t i = size_t(v) * bpv + k;
            double w = i < skin.vertexWeights.size() ? skin.vertexWeights[i] : 0;
            if (w == 0) continue;
            int32_t b = i < skin.vertexJoints.size() ? skin.vertexJoints[i] : -1;
            // A skipped influence is not made up for by the others: with weights 0.75 and 0.25 and
            // the second joint outside the palette, the vertex lands at 0.75 times its first
            // joint's result.
            if (b < 0 || size_t(b) >= palette.size()) continue;
            const Matrix& m = *palette[size_t(b)];
            sx += w * (x * m._11 + y * m._21 + z * m._31 + m._41);
            sy += w * (x * m._12 + y * m._22 + z * m._32 + m._42);
            sz += w * (x * m._13 + y * m._23 + z * m._33 + m._43);
        }
        if (dst.size() < p + 3) dst.resize(p + 3, 0.f);
        dst[p] = float(sx), dst[p + 1] = float(sy), dst[p + 2] = float(sz);
    }
}

}  // namespace h3d::col

QV_REFLECT(h3d::col::SkinCollider, "h3d.col.SkinCollider") {
    b.method("applyTransform", &h3d::col::SkinCollider::applyTransform);
    b.implements<h3d::col::Collider>();
}
