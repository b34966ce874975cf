// What picking asks of every 3D shape: where a ray first meets it.
#pragma once

#include "rt/ClassDecl.h"

namespace h3d::col {

class Ray;

class Collider {
    QV_INTERFACE(Collider)
public:
    virtual ~Collider() = default;
    // Distance along the ray to the hit, in lengths of the ray's direction; negative (normally
    // -1) for no hit. With bestMatch a shape made of parts returns its nearest hit.
    virtual double rayIntersection(const Ray& r, bool bestMatch) = 0;
};

}  // namespace h3d::col
