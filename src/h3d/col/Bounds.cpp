/*
 * Computes with boxes stored as a minimum and maximum per axis: overlap, scaling, moving by a
 * matrix, culling and picking. An inverted axis means empty, and the methods carry that state
 * through their arithmetic. Matrices act on row vectors, so the frustum planes come from sums and
 * differences of matrix columns.
 */
#include "h3d/col/Bounds.h"

#include <algorithm>
#include <cmath>

#include "h3d/Matrix.h"
#include "h3d/col/Ray.h"
#include "h3d/col/Sphere.h"
#include "rt/Reflect.h"

namespace h3d::col {

// All six results are computed before any is stored, so that an aliased input is still intact when
// read. Ranges 0..4 and 3..8 give 3..4, while 0..1 and 3..4 give the inverted 3..1.
void Bounds::intersection(const Bounds& a, const Bounds& b) {
    double x0 = std::max(a.xMin, b.xMin), x1 = std::min(a.xMax, b.xMax);
    double y0 = std::max(a.yMin, b.yMin), y1 = std::min(a.yMax, b.yMax);
    double z0 = std::max(a.zMin, b.zMin), z1 = std::min(a.zMax, b.zMax);
    xMin = x0, xMax = x1, yMin = y0, yMax = y1, zMin = z0, zMax = z1;
}

// For 2..6 and v = 2 the centre is 4 and the new half size 4, giving 0..8. An empty box has a
// negative half size, so a positive v keeps it inverted.
void Bounds::scaleCenter(double v) {
    auto axis = [v](double& lo, double& hi) {
        double c = (lo + hi) * 0.5, h = (hi - lo) * 0.5 * v;
        lo = c - h, hi = c + h;
    };
    axis(xMin, xMax);
    axis(yMin, yMax);
    axis(zMin, zMax);
}

void Bounds::transform(const Matrix& m) {
    const double x0 = xMin, x1 = xMax, y0 = yMin, y1 = yMax, z0 = zMin, z1 = zMax;
    empty();
    // Without this return the 1e20 sentinels would be moved as real corners and produce a huge
    // box.
    if (x1 < x0 && y1 < y0 && z1 < z0) return;
    const double xs[2] = {x0, x1}, ys[2] = {y0, y1}, zs[2] = {z0, z1};
    // A rotation can make any corner the outermost one, so all eight are moved and collected.
    for (double x : xs)
        for (double y : ys)
            for (double z : zs) {
                double px = x, py = y, pz = z;
                m.transformPoint(px, py, pz);
                addPoint(px, py, pz);
            }
}

bool Bounds::inFrustum(const Matrix& m) const {
    const double cx = xMin + xMax, cy = yMin + yMax, cz = zMin + zMax;
    const double ex = xMax - xMin, ey = yMax - yMin, ez = zMax - zMin;
    // Tests the corner farthest along the normal. Centre and size are both left doubled, hence 2 *
    // w; only the sign matters, so the planes need no normalising. For x 2..4 against x <= 1 the
    // sum is -6 + 2 + 2 = -2, so the box is outside.
    auto outside = [&](double nx, double ny, double nz, double w) {
        return nx * cx + ny * cy + nz * cz + std::abs(nx) * ex + std::abs(ny) * ey + std::abs(nz) * ez + 2 * w < 0;
    };
    if (outside(m._14 + m._11, m._24 + m._21, m._34 + m._31, m._44 + m._41)) return false;
    if (outside(m._14 - m._11, m._24 - m._21, m._34 - m._31, m._44 - m._41)) return false;
    if (outside(m._14 + m._12, m._24 + m._22, m._34 + m._32, m._44 + m._42)) return false;
    if (outside(m._14 - m._12, m._24 - m._22, m._34 - m._32, m._44 - m._42)) return false;
    // The near plane is clip z >= 0, a depth range starting at 0, so the fourth column is not
    // added.
    if (outside(m._13, m._23, m._33, m._43)) return false;
    if (outside(m._14 - m._13, m._24 - m._23, m._34 - m._33, m._44 - m._43)) return false;
    return true;
}

// Intersects the ray's ranges inside the three slabs. For a unit box 0..1 and a ray from (-2, 0.5,
// 0.5) along x, the x slab gives 2..3, the others are unbounded, and the result is 2.
double Bounds::rayIntersection(const Ray& r, bool) {
    // IEEE division: a zero direction component gives infinities, which the min/max sort out.
    double t1 = (xMin - r.px) / r.lx, t2 = (xMax - r.px) / r.lx;
    double tNear = std::min(t1, t2), tFar = std::max(t1, t2);
    t1 = (yMin - r.py) / r.ly, t2 = (yMax - r.py) / r.ly;
    tNear = std::max(tNear, std::min(t1, t2)), tFar = std::min(tFar, std::max(t1, t2));
    t1 = (zMin - r.pz) / r.lz, t2 = (zMax - r.pz) / r.lz;
    tNear = std::max(tNear, std::min(t1, t2)), tFar = std::min(tFar, std::max(t1, t2));
    return tFar < tNear ? -1 : tNear;
}

// A box of 2 x 2 x 1 has the diagonal 3 and so the radius 1.5.
void Bounds::sphereInto(Sphere& s) const {
    double dx = xMax - xMin, dy = yMax - yMin, dz = zMax - zMin;
    s.set((xMin + xMax) * 0.5, (yMin + yMax) * 0.5, (zMin + zMax) * 0.5, std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5);
}

}  // namespace h3d::col

QV_REFLECT(h3d::col::Bounds, "h3d.col.Bounds") {
    using B = h3d::col::Bounds;
    b.constructor<>();
    b.field("xMin", &B::xMin).field("xMax", &B::xMax);
    b.field("yMin", &B::yMin).field("yMax", &B::yMax);
    b.field("zMin", &B::zMin).field("zMax", &B::zMax);
    b.implements<h3d::col::Collider>();
}
