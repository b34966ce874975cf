// A ray collider over a skinned mesh's triangles in their current pose: the bind-pose positions
// are moved by the skin's palette whenever the skin's pose changed since the last test.
#pragma once

#include <cstdint>

#include "h3d/col/Collider.h"
#include "h3d/col/Polygon.h"
#include "rt/ClassDecl.h"

namespace h3d::scene {
class Skin;
}

namespace h3d::col {

class SkinCollider : public rt::Object, public Collider {
    QV_CLASS(SkinCollider, rt::Object)
public:
    rt::Ref<scene::Skin> obj;
    rt::Ref<PolygonBuffer> col;        // bind pose
    rt::Ref<PolygonBuffer> transform;  // current pose, same indexes
    int32_t lastFrame = 0;

    SkinCollider();
    ~SkinCollider() override;
    void construct(const rt::Ref<scene::Skin>& obj, const rt::Ref<PolygonBuffer>& col);
    double rayIntersection(const Ray& r, bool bestMatch) override;
    void applyTransform();
};

}  // namespace h3d::col
