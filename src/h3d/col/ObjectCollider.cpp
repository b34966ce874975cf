/*
 * Combines colliders so that a whole scene can be picked through one interface. Each class passes
 * the ray on and interprets the sign of the answer, negative being a miss. Only ObjectCollider
 * changes the ray, moving it into the object's space and bringing the hit back.
 */
#include "h3d/col/ObjectCollider.h"

#include <cmath>

#include "h3d/Matrix.h"
#include "h3d/scene/Object.h"
#include "rt/Reflect.h"

namespace h3d::col {

void ObjectCollider::construct(const rt::Ref<scene::Object>& o, ColliderRef c) {
    obj = o;
    collider = std::move(c);
    tmpRay = rt::create<Ray>();
}

// tmpRay is shared by all calls on this collider, so calls must not overlap.
double ObjectCollider::rayIntersection(const Ray& r, bool bestMatch) {
    // Works on a local copy: the caller's ray is never touched, which keeps it valid even when
    // the collider below throws.
    Ray& local = *tmpRay;
    const Matrix& inv = *obj->getInvPos();
    local.px = r.px * inv._11 + r.py * inv._21 + r.pz * inv._31 + inv._41;
    local.py = r.px * inv._12 + r.py * inv._22 + r.pz * inv._32 + inv._42;
    local.pz = r.px * inv._13 + r.py * inv._23 + r.pz * inv._33 + inv._43;
    // A direction takes no translation, so the fourth row is left out here.
    local.lx = r.lx * inv._11 + r.ly * inv._21 + r.lz * inv._31;
    local.ly = r.lx * inv._12 + r.ly * inv._22 + r.lz * inv._32;
    local.lz = r.lx * inv._13 + r.ly * inv._23 + r.lz * inv._33;
    local.normalize();
    double d = collider->rayIntersection(local, bestMatch);
    if (d < 0) return d;
    // d is measured in the object's space: under a uniform scale of 2, a local 3 is 6 in the
    // world. The hit point is therefore moved back and its distance measured there.
    double hx = local.px + d * local.lx, hy = local.py + d * local.ly, hz = local.pz + d * local.lz;
    const Matrix& m = *obj->getAbsPos();
    double wx = hx * m._11 + hy * m._21 + hz * m._31 + m._41;
    double wy = hx * m._12 + hy * m._22 + hz * m._32 + m._42;
    double wz = hx * m._13 + hy * m._23 + hz * m._33 + m._43;
    double dx = wx - r.px, dy = wy - r.py, dz = wz - r.pz;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Without bestMatch the first hit in list order is enough. For answers 5, -1 and 3 that returns 5,
// while bestMatch returns 3. Null entries are skipped.
double GroupCollider::rayIntersection(const Ray& r, bool bestMatch) {
    double best = -1;
    for (auto& c : colliders) {
        if (!c) continue;
        double d = c->rayIntersection(r, bestMatch);
        if (d < 0) continue;
        if (!bestMatch) return d;
        if (best < 0 || d < best) best = d;
    }
    return best;
}

// Only the sign of a's answer is used; the distance comes from b. The first shape must report a
// hit wherever one on b is wanted.
double OptimizedCollider::rayIntersection(const Ray& r, bool bestMatch) {
    if (a->rayIntersection(r, bestMatch) < 0) return -1;
    return b->rayIntersection(r, bestMatch);
}

}  // namespace h3d::col

QV_REFLECT(h3d::col::ObjectCollider, "h3d.col.ObjectCollider") {
    b.implements<h3d::col::Collider>();
}

QV_REFLECT(h3d::col::GroupCollider, "h3d.col.GroupCollider") {
    b.constructor<>();
    b.implements<h3d::col::Collider>();
}

QV_REFLECT(h3d::col::OptimizedCollider, "h3d.col.OptimizedCollider") {
    b.implements<h3d::col::Collider>();
}
