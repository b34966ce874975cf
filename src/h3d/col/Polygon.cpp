/*
 * Finds where a ray meets a triangle mesh, in two ways. Polygon turns buffers into a linked list
 * of triangles with precomputed terms and tests them in doubles. PolygonBuffer keeps the raw
 * buffers and works out each triangle during the test. Both count only triangles whose normal
 * faces the ray, and both stop at the first hit unless bestMatch is set.
 */
#include "h3d/col/Polygon.h"

#include <cmath>

#include "h3d/col/Ray.h"
#include "rt/Reflect.h"

namespace h3d::col {

// Caches what the inside test needs on every ray. Two equal vertices give a zero normal, so
// rayIntersection leaves before it uses the invDenom that came from a division by zero.
void TriPlane::init(double x0, double y0, double z0, double x1, double y1, double z1, double x2, double y2, double z2) {
    p0x = x0, p0y = y0, p0z = z0;
    d1x = x1 - x0, d1y = y1 - y0, d1z = z1 - z0;
    d2x = x2 - x0, d2y = y2 - y0, d2z = z2 - z0;
    dot00 = d1x * d1x + d1y * d1y + d1z * d1z;
    dot01 = d1x * d2x + d1y * d2y + d1z * d2z;
    dot11 = d2x * d2x + d2y * d2y + d2z * d2z;
    invDenom = 1 / (dot00 * dot11 - dot01 * dot01);
    nx = d1y * d2z - d1z * d2y;
    ny = d1z * d2x - d1x * d2z;
    nz = d1x * d2y - d1y * d2x;
    d = nx * p0x + ny * p0y + nz * p0z;
}

// Finds the plane hit k, then the hit's coordinates u and w along the two edges. For the triangle
// (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25, 0.25, 2) down z, dn is -1, k is 2, and u = w =
// 0.25 lies inside.
double TriPlane::rayIntersection(const Ray& r) const {
    double dn = r.lx * nx + r.ly * ny + r.lz * nz;
    if (dn >= 0) return -1;
    double k = (d - (r.px * nx + r.py * ny + r.pz * nz)) / dn;
    if (!(k >= 0)) return -1;  // negative or not a number
    double vx = r.px + k * r.lx - p0x, vy = r.py + k * r.ly - p0y, vz = r.pz + k * r.lz - p0z;
    double dot02 = vx * d1x + vy * d1y + vz * d1z;
    double dot12 = vx * d2x + vy * d2y + vz * d2z;
    double u = invDenom * (dot11 * dot02 - dot01 * dot12);
    double w = invDenom * (dot00 * dot12 - dot01 * dot02);
    return u >= 0 && w >= 0 && u + w < 1 ? k : -1;
}

// stride counts floats per vertex, the position being the first three: index 2 with stride 8 reads
// floats 16 to 18. Indices or floats out of range read as 0, and leftover indices that make no
// full triangle are ignored.
void Polygon::addBuffers(std::span<const float> vertices, std::span<const uint16_t> indices, int stride) {
    auto index = [&](size_t i) -> size_t { return i < indices.size() ? indices[i] : 0; };
    auto value = [&](size_t i) -> double { return i < vertices.size() ? vertices[i] : 0.0; };
    size_t tris = indices.size() / 3;
    size_t s = size_t(stride < 0 ? 0 : stride);
    for (size_t t = 0; t < tris; t++) {
        size_t a = index(3 * t) * s, b = index(3 * t + 1) * s, c = index(3 * t + 2) * s;
        auto tp = rt::create<TriPlane>();
        tp->init(value(a), value(a + 1), value(a + 2), value(b), value(b + 1), value(b + 2), value(c), value(c + 1),
                 value(c + 2));
        // Prepending keeps triangles of earlier calls and makes the newest one the first to be
        // tested.
        tp->next = triPlanes;
        triPlanes = tp;
    }
}

double Polygon::rayIntersection(const Ray& r, bool bestMatch) {
    double best = -1;
    for (TriPlane* t = triPlanes.get(); t; t = t->next.get()) {
        double k = t->rayIntersection(r);
        if (k < 0) continue;
        if (!bestMatch) return k;
        if (best < 0 || k < best) best = k;
    }
    return best;
}

void PolygonBuffer::setData(std::vector<float> vertices, std::vector<uint16_t> indices, int start, int count) {
    buffer = std::move(vertices);
    indexes = std::move(indices);
    startIndex = start;
    // A negative count means all triangles from start on: 12 indices with start 3 give 3.
    triCount = count < 0 ? (int(indexes.size()) - start) / 3 : count;
}

// The Möller–Trumbore test on tightly packed xyz positions, with products in floats and the
// division in doubles.
double PolygonBuffer::rayIntersection(const Ray& r, bool bestMatch) {
    if (triCount <= 0) return -1;
    const float px = float(r.px), py = float(r.py), pz = float(r.pz);
    const float lx = float(r.lx), ly = float(r.ly), lz = float(r.lz);
    auto index = [&](int64_t i) -> size_t { return i >= 0 && size_t(i) < indexes.size() ? indexes[size_t(i)] : 0; };
    auto value = [&](size_t i) -> float { return i < buffer.size() ? buffer[i] : 0.0f; };
    double best = -1;
    for (int t = 0; t < triCount; t++) {
        // 64 bits keep the index sum from overflowing with a large start or count.
        int64_t i = int64_t(startIndex) + 3 * int64_t(t);
        size_t a = index(i) * 3, b = index(i + 1) * 3, c = index(i + 2) * 3;
        float c0x = value(a), c0y = value(a + 1), c0z = value(a + 2);
        float e1x = value(b) - c0x, e1y = value(b + 1) - c0y, e1z = value(b + 2) - c0z;
        float e2x = value(c) - c0x, e2y = value(c + 1) - c0y, e2z = value(c + 2) - c0z;
        float pvx = ly * e2z - lz * e2y, pvy = lz * e2x - lx * e2z, pvz = lx * e2y - ly * e2x;
        float det = e1x * pvx + e1y * pvy + e1z * pvz;
        // A negative det is a back face and one near zero a ray parallel to the triangle; both are
        // skipped before the division.
        if (double(det) < 1e-10) continue;
        double invDet = 1 / double(det);
        float tx = px - c0x, ty = py - c0y, tz = pz - c0z;
        double u = invDet * double(tx * pvx + ty * pvy + tz * pvz);
        if (u < 0 || u > 1) continue;
        float qx = ty * e1z - tz * e1y, qy = tz * e1x - tx * e1z, qz = tx * e1y - ty * e1x;
        double w = invDet * double(lx * qx + ly * qy + lz * qz);
        if (w < 0 || u + w > 1) continue;
        double dist = invDet * double(e2x * qx + e2y * qy + e2z * qz);
        // Drops hits behind the origin or practically on it.
        if (dist < 1e-10) continue;
        if (!bestMatch) return dist;
        if (best < 0 || dist < best) best = dist;
    }
    return best;
}

}  // namespace h3d::col

QV_REFLECT(h3d::col::TriPlane, "h3d.col.TriPlane") {
    b.constructor<>();
}

QV_REFLECT(h3d::col::Polygon, "h3d.col.Polygon") {
    b.constructor<>();
    b.implements<h3d::col::Collider>();
}

// Registers the index range, but not the vertex and index data.
QV_REFLECT(h3d::col::PolygonBuffer, "h3d.col.PolygonBuffer") {
    b.constructor<>();
    b.field("startIndex", &h3d::col::PolygonBuffer::startIndex);
    b.field("triCount", &h3d::col::PolygonBuffer::triCount);
    b.implements<h3d::col::Collider>();
}
