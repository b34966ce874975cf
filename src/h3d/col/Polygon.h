// Triangle colliders: TriPlane is one triangle with its plane precomputed, Polygon a list of them
// made from vertex and index lists, PolygonBuffer the same test run straight on the lists.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "h3d/col/Collider.h"
#include "rt/ClassDecl.h"
#include "rt/Value.h"

namespace h3d::col {

class TriPlane : public rt::Object {
    QV_CLASS(TriPlane, rt::Object)
public:
    rt::Ref<TriPlane> next;
    double p0x = 0, p0y = 0, p0z = 0;
    double d1x = 0, d1y = 0, d1z = 0;
    double d2x = 0, d2y = 0, d2z = 0;
    double dot00 = 0, dot01 = 0, dot11 = 0, invDenom = 0;
    double nx = 0, ny = 0, nz = 0, d = 0;

    void construct() {}
    void init(double x0, double y0, double z0, double x1, double y1, double z1, double x2, double y2, double z2);
    // Distance to the hit, or -1. Hit only from the side the normal d1 x d2 points to; points on
    // the edge opposite the first corner are outside.
    double rayIntersection(const class Ray& r) const;
};

class Polygon : public rt::Object, public Collider {
    QV_CLASS(Polygon, rt::Object)
public:
    rt::Ref<TriPlane> triPlanes;  // the last triangle added first

    void construct() {}
    // Every three indices make a triangle; corners are `stride` values apart. Positions beyond
    // either list read as 0.
    void addBuffers(std::span<const float> vertices, std::span<const uint16_t> indices, int stride = 3);
    double rayIntersection(const Ray& r, bool bestMatch) override;
};

class PolygonBuffer : public rt::Object, public Collider {
    QV_CLASS(PolygonBuffer, rt::Object)
public:
    std::vector<float> buffer;      // x, y, z per vertex
    std::vector<uint16_t> indexes;  // three per triangle
    int startIndex = 0;
    int triCount = 0;
    rt::Value source;  // where the triangles came from (a record of the model primitive)

    void construct() {}
    // A negative triCount tests every triangle from startIndex on.
    void setData(std::vector<float> vertices, std::vector<uint16_t> indices, int startIndex = 0, int triCount = -1);
    // Single-precision ray/triangle test with back faces culled: edges count as inside and hits
    // closer than 1e-10 do not count.
    double rayIntersection(const Ray& r, bool bestMatch) override;
};

}  // namespace h3d::col
