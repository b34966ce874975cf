// An axis-aligned 3D box. The empty box has its minima at 1e20 and maxima at -1e20, so that
// growing it by a first point or box takes that point or box whole.
#pragma once

#include "h3d/col/Collider.h"
#include "rt/ClassDecl.h"

namespace h3d {
class Matrix;
}

namespace h3d::col {

class Sphere;

class Bounds : public rt::Object, public Collider {
    QV_CLASS(Bounds, rt::Object)
public:
    static constexpr double EMPTY = 1e20;

    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    // A new box is empty.
    void construct() { empty(); }

    void empty() {
        xMin = yMin = zMin = EMPTY;
        xMax = yMax = zMax = -EMPTY;
    }
    // Empty on some axis (a minimum above its maximum).
    bool isEmpty() const { return xMax < xMin || yMax < yMin || zMax < zMin; }
    void load(const Bounds& b) {
        xMin = b.xMin, xMax = b.xMax, yMin = b.yMin, yMax = b.yMax, zMin = b.zMin, zMax = b.zMax;
    }
    void addPoint(double x, double y, double z) {
        if (x < xMin) xMin = x;
        if (x > xMax) xMax = x;
        if (y < yMin) yMin = y;
        if (y > yMax) yMax = y;
        if (z < zMin) zMin = z;
        if (z > zMax) zMax = z;
    }
    // Grows this box to hold b (the union).
    void addBounds(const Bounds& b) {
        if (b.xMin < xMin) xMin = b.xMin;
        if (b.xMax > xMax) xMax = b.xMax;
        if (b.yMin < yMin) yMin = b.yMin;
        if (b.yMax > yMax) yMax = b.yMax;
        if (b.zMin < zMin) zMin = b.zMin;
        if (b.zMax > zMax) zMax = b.zMax;
    }
    // The overlap of a and b; a disjoint pair leaves a minimum above its maximum. a or b may be this.
    void intersection(const Bounds& a, const Bounds& b);
    // Keeps the centre and multiplies the half size by v on each axis.
    void scaleCenter(double v);
    // The box around the eight corners moved by m; an empty box stays empty.
    void transform(const Matrix& m);
    // False when the whole box lies outside one plane of the view-projection m. No square root.
    bool inFrustum(const Matrix& m) const;
    // The slab test: the entry distance, negative when the ray starts inside, -1 for a miss.
    double rayIntersection(const Ray& r, bool bestMatch) override;
    // The sphere around the box: its centre, half its diagonal.
    void sphereInto(Sphere& s) const;
};

}  // namespace h3d::col
