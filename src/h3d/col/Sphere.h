// A sphere: centre (x, y, z), radius r.
#pragma once

#include "h3d/col/Collider.h"
#include "rt/ClassDecl.h"

namespace h3d::col {

class Sphere : public rt::Object, public Collider {
    QV_CLASS(Sphere, rt::Object)
public:
    double x = 0, y = 0, z = 0, r = 0;
    void construct(double x_ = 0, double y_ = 0, double z_ = 0, double r_ = 0) { x = x_, y = y_, z = z_, r = r_; }
    void set(double x_, double y_, double z_, double r_) { x = x_, y = y_, z = z_, r = r_; }
    // The nearer crossing, measured from the ray's origin; negative behind it, -1 for a miss.
    double rayIntersection(const Ray& ray, bool bestMatch) override;
};

}  // namespace h3d::col
