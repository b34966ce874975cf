/*
 * Computes the box operations that need more than a comparison per side: overlap, scaling about
 * the centre and rotation.
 */
#include "h2d/col/Bounds.h"
#include "rt/Reflect.h"

#include <algorithm>
#include <cmath>

namespace h2d::col {

rt::Ref<Bounds> Bounds::intersection(const Bounds& b) const {
    auto r = rt::create<Bounds>();
    r->xMin = std::max(xMin, b.xMin), r->yMin = std::max(yMin, b.yMin);
    r->xMax = std::min(xMax, b.xMax), r->yMax = std::min(yMax, b.yMax);
    // 0 to 10 against 20 to 30 gives 20 to 10 at first, raised here to 20 to 20.
    if (r->xMax < r->xMin) r->xMax = r->xMin;
    if (r->yMax < r->yMin) r->yMax = r->yMin;
    return r;
}

void Bounds::scaleCenter(double v) {
    double cx = (xMin + xMax) * 0.5, cy = (yMin + yMax) * 0.5;
    // A box from 0 to 10 scaled by 2 runs from -5 to 15; a negative v swaps the sides and leaves
    // an empty box.
    double hx = (xMax - xMin) * 0.5 * v, hy = (yMax - yMin) * 0.5 * v;
    set(cx - hx, cy - hy, cx + hx, cy + hy);
}

void Bounds::rotate(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    // Copied first, because empty() overwrites the sides. The result encloses the turned box, so
    // repeated turns can make it grow.
    const double x0 = xMin, y0 = yMin, x1 = xMax, y1 = yMax;
    empty();
    auto corner = [&](double px, double py) { addPoint(c * px - s * py, s * px + c * py); };
    corner(x0, y0);
    corner(x1, y0);
    corner(x0, y1);
    corner(x1, y1);
}

}  // namespace h2d::col

QV_REFLECT(h2d::col::Bounds, "h2d.col.Bounds") {
    using B = h2d::col::Bounds;
    b.constructor<>();
    b.field("xMin", &B::xMin).field("yMin", &B::yMin).field("xMax", &B::xMax).field("yMax", &B::yMax);
}
