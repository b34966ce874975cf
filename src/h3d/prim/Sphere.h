// A UV sphere primitive: segsH latitude bands of segsW sectors around the z axis.
#pragma once

#include "h3d/prim/Polygon.h"

namespace h3d::prim {

class Sphere : public Polygon {
    QV_CLASS(Sphere, Polygon)
public:
    double ray = 0;
    int segsH = 0, segsW = 0;

    void construct(double ray = 1, int segsW = 8, int segsH = 6);
    // The normal of a point is its direction from the centre (unit length).
    void addNormals() override;
    void addUVs();
    hxd::IRef<col::Collider> getCollider() override;
    // The engine's shared unit sphere (16 by 16) with normals and UVs.
    static rt::Ref<Sphere> defaultUnitSphere();
};

}  // namespace h3d::prim
