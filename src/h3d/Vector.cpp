#include "h3d/Vector.h"

QV_REFLECT(h3d::Vector, "h3d.Vector") {
    using V = h3d::Vector;
    b.constructor<double, double, double, double>();
    b.field("x", &V::x);
    b.field("y", &V::y);
    b.field("z", &V::z);
    b.field("w", &V::w);
}
