// A box primitive: 8 corners and 12 triangles, optionally centred; texture coordinates per face
// after unindexing.
#pragma once

#include "h3d/prim/Polygon.h"

namespace h3d::prim {

class Cube : public Polygon {
    QV_CLASS(Cube, Polygon)
public:
    double sizeX = 0, sizeY = 0, sizeZ = 0;

    void construct(double x = 1, double y = 1, double z = 1, bool centered = false);
    // 36 vertices, one per index, each face mapped over its own sizes times scale.
    void addUniformUVs(double scale = 1);
    hxd::IRef<col::Collider> getCollider() override;
    // The engine's shared unit cube (not centred) with smooth corner normals and uniform UVs.
    static rt::Ref<Cube> defaultUnitCube();
};

}  // namespace h3d::prim
