// The six planes of a view-projection, normalised and pointing inwards, for sphere culling.
#pragma once

#include "h3d/col/Plane.h"
#include "rt/ClassDecl.h"

namespace h3d {
class Matrix;
}

namespace h3d::col {

class Sphere;

class Frustum : public rt::Object {
    QV_CLASS(Frustum, rt::Object)
public:
    rt::Ref<Plane> pleft, pright, ptop, pbottom, pnear, pfar;
    bool checkNearFar = false;

    void construct(const Matrix& m);
    // False as soon as the sphere lies wholly behind one plane (near and far only with checkNearFar).
    bool hasSphere(const Sphere& s) const;
};

}  // namespace h3d::col
