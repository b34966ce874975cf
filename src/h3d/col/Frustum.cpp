/*
 * Extracts the clipping planes from a matrix once, so that many spheres can be tested cheaply
 * against them. construct must run before hasSphere, which dereferences the planes unchecked.
 */
#include "h3d/col/Frustum.h"

#include <cmath>

#include "h3d/Matrix.h"
#include "h3d/col/Sphere.h"
#include "rt/Reflect.h"

namespace h3d::col {

// Scales all four numbers alike, which keeps the plane but makes its distances true lengths,
// comparable with a radius. The normal must not be zero.
static rt::Ref<Plane> normalised(double nx, double ny, double nz, double d) {
    double k = 1 / std::sqrt(nx * nx + ny * ny + nz * nz);
    return rt::create<Plane>(nx * k, ny * k, nz * k, d * k);
}

void Frustum::construct(const Matrix& m) {
    // The left bound is w + x >= 0 in clip space. Plane subtracts its d, so the constant term goes
    // in negated.
    pleft = normalised(m._14 + m._11, m._24 + m._21, m._34 + m._31, -(m._44 + m._41));
    pright = normalised(m._14 - m._11, m._24 - m._21, m._34 - m._31, m._41 - m._44);
    ptop = normalised(m._14 - m._12, m._24 - m._22, m._34 - m._32, m._42 - m._44);
    pbottom = normalised(m._14 + m._12, m._24 + m._22, m._34 + m._32, -(m._44 + m._42));
    pnear = normalised(m._13, m._23, m._33, -m._43);
    pfar = normalised(m._14 - m._13, m._24 - m._23, m._34 - m._33, m._43 - m._44);
    checkNearFar = true;
}

bool Frustum::hasSphere(const Sphere& s) const {
    // With radius 2, a centre at distance -1.5 still reaches inside, while one at -3 does not.
    auto behind = [&s](const Plane& p) { return p.distance(s.x, s.y, s.z) < -s.r; };
    if (behind(*pleft) || behind(*pright) || behind(*ptop) || behind(*pbottom)) return false;
    if (checkNearFar && (behind(*pnear) || behind(*pfar))) return false;
    return true;
}

}  // namespace h3d::col

QV_REFLECT(h3d::col::Frustum, "h3d.col.Frustum") {
    using F = h3d::col::Frustum;
    b.field("pleft", &F::pleft).field("pright", &F::pright).field("ptop", &F::ptop);
    b.field("pbottom", &F::pbottom).field("pnear", &F::pnear).field("pfar", &F::pfar);
    b.field("checkNearFar", &F::checkNearFar);
}
