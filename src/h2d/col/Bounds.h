// An axis-aligned 2D box. The empty box has its minima at 1e20 and maxima at -1e20, so that the
// first point or box added is taken whole.
#pragma once

#include "rt/ClassDecl.h"

namespace h2d::col {

class Bounds : public rt::Object {
    QV_CLASS(Bounds, rt::Object)
public:
    static constexpr double EMPTY = 1e20;

    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    // A new box is empty.
    void construct() { empty(); }

    void empty() {
        xMin = yMin = EMPTY;
        xMax = yMax = -EMPTY;
    }
    bool isEmpty() const { return xMax < xMin || yMax < yMin; }
    void set(double x0, double y0, double x1, double y1) { xMin = x0, yMin = y0, xMax = x1, yMax = y1; }
    void load(const Bounds& b) { xMin = b.xMin, yMin = b.yMin, xMax = b.xMax, yMax = b.yMax; }
    void addPoint(double x, double y) {
        if (x < xMin) xMin = x;
        if (x > xMax) xMax = x;
        if (y < yMin) yMin = y;
        if (y > yMax) yMax = y;
    }
    // Grows this box to hold b (the union).
    void addBounds(const Bounds& b) {
        if (b.xMin < xMin) xMin = b.xMin;
        if (b.xMax > xMax) xMax = b.xMax;
        if (b.yMin < yMin) yMin = b.yMin;
        if (b.yMax > yMax) yMax = b.yMax;
    }
    bool contains(double x, double y) const { return x >= xMin && x < xMax && y >= yMin && y < yMax; }
    bool intersects(const Bounds& b) const {
        return !(xMin > b.xMax || yMin > b.yMax || xMax < b.xMin || yMax < b.yMin);
    }
    // The overlap as a new box; boxes that do not meet give one of zero width or height at the
    // larger minimum, never an empty one.
    rt::Ref<Bounds> intersection(const Bounds& b) const;
    // Keeps the centre and multiplies the half size by v.
    void scaleCenter(double v);
    // The box around its four corners rotated by angle radians about the origin.
    void rotate(double angle);
};

}  // namespace h2d::col
