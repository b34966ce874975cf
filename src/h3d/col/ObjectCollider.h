// Colliders over other colliders: ObjectCollider asks a scene object's local collider in the
// object's space and answers in world units, GroupCollider asks a list, OptimizedCollider asks a
// cheap shape before the exact one.
#pragma once

#include <vector>

#include "h3d/col/Collider.h"
#include "h3d/col/Ray.h"
#include "hxd/InterfaceRef.h"
#include "rt/ClassDecl.h"

namespace h3d::scene {
class Object;
}

namespace h3d::col {

using ColliderRef = hxd::IRef<Collider>;

class ObjectCollider : public rt::Object, public Collider {
    QV_CLASS(ObjectCollider, rt::Object)
public:
    rt::Ref<scene::Object> obj;
    ColliderRef collider;
    rt::Ref<Ray> tmpRay;

    void construct(const rt::Ref<scene::Object>& obj, ColliderRef collider);
    // The caller's ray is left as it was.
    double rayIntersection(const Ray& r, bool bestMatch) override;
};

class GroupCollider : public rt::Object, public Collider {
    QV_CLASS(GroupCollider, rt::Object)
public:
    std::vector<ColliderRef> colliders;

    void construct(std::vector<ColliderRef> list = {}) { colliders = std::move(list); }
    double rayIntersection(const Ray& r, bool bestMatch) override;
};

class OptimizedCollider : public rt::Object, public Collider {
    QV_CLASS(OptimizedCollider, rt::Object)
public:
    ColliderRef a, b;

    void construct(ColliderRef cheap, ColliderRef exact) { a = std::move(cheap), b = std::move(exact); }
    double rayIntersection(const Ray& r, bool bestMatch) override;
};

}  // namespace h3d::col
