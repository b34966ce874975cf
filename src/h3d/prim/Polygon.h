// Primitives built on the CPU from point lists: Polygon holds editable points with optional
// normals, texture coordinates, colours and indices and turns them into one vertex buffer when
// first drawn; UV is the coordinate pair it stores.
#pragma once

#include <cstdint>
#include <vector>

#include "h3d/Buffer.h"
#include "h3d/Indexes.h"
#include "h3d/col/Point.h"
#include "h3d/prim/Primitive.h"
#include "rt/ClassDecl.h"

namespace h3d::prim {

class UV : public rt::Object {
    QV_CLASS(UV, rt::Object)
public:
    double u = 0, v = 0;
    void construct(double u_ = 0, double v_ = 0) { u = u_, v = v_; }
    rt::Ref<UV> clone() const { return rt::create<UV>(u, v); }
};

class Polygon : public Primitive {
    QV_CLASS(Polygon, Primitive)
public:
    using Points = std::vector<rt::Ref<col::Point>>;
    Points points;
    std::optional<Points> normals;
    std::optional<std::vector<rt::Ref<UV>>> uvs;
    std::optional<std::vector<uint16_t>> idx;
    std::optional<Points> colors;
    double scaled = 0;
    double translatedX = 0, translatedY = 0, translatedZ = 0;

    void construct(Points points, std::optional<std::vector<uint16_t>> idx = std::nullopt);
    void alloc(Engine* engine) override;
    int triCount() override;
    rt::Ref<col::Bounds> getBounds() override;
    hxd::IRef<col::Collider> getCollider() override;
    // One area-weighted, normalised normal per point, from the triangles that share it.
    virtual void addNormals();
    // One vertex per index (copies of the points, normals, colours and pairs), then no index list.
    void unindex();
    void translate(double dx, double dy, double dz);
    void scale(double s);

    // The vertex layout: position, then normal, uv and colour when present.
    int stride() const;
    std::vector<float> vertexData() const;
};

}  // namespace h3d::prim
