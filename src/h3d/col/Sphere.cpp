/*
 * Finds where a ray first crosses a sphere by solving one quadratic.
 */
#include "h3d/col/Sphere.h"

#include <cmath>

#include "h3d/col/Ray.h"
#include "rt/Reflect.h"

namespace h3d::col {

double Sphere::rayIntersection(const Ray& ray, bool) {
    // Solved from q = p + l, one direction length along the ray, hence the final 1 - ...
    double qx = ray.px + ray.lx, qy = ray.py + ray.ly, qz = ray.pz + ray.lz;
    double a = ray.lx * ray.lx + ray.ly * ray.ly + ray.lz * ray.lz;
    double b = 2 * (ray.lx * (x - qx) + ray.ly * (y - qy) + ray.lz * (z - qz));
    double c = qx * qx + qy * qy + qz * qz + x * x + y * y + z * z - 2 * (qx * x + qy * y + qz * z) - r * r;
    // Radius 1 at the origin, ray from (-3, 0, 0) along (1, 0, 0): q is (-2, 0, 0), a = 1, b = 4,
    // c = 3, d = 4, and the result is 1 - (2 - 4) / 2 = 2.
    double d = b * b - 4 * a * c;
    if (d < 0) return -1;
    return 1 - (std::sqrt(d) - b) / (2 * a);
}

}  // namespace h3d::col

QV_REFLECT(h3d::col::Sphere, "h3d.col.Sphere") {
    using S = h3d::col::Sphere;
    b.constructor<double, double, double, double>();
    b.field("x", &S::x).field("y", &S::y).field("z", &S::z).field("r", &S::r);
    b.implements<h3d::col::Collider>();
}
