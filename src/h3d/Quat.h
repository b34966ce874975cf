// The rotation quaternion (x, y, z, w; w the scalar part), with its conversions to and from the
// rotation matrices of the row-vector convention.
#pragma once

#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "rt/ClassDecl.h"

namespace h3d {

class Quat : public rt::Object {
    QV_CLASS(Quat, rt::Object)
public:
    double x = 0, y = 0, z = 0, w = 0;
    void construct(double x_ = 0, double y_ = 0, double z_ = 0, double w_ = 1) {
        x = x_, y = y_, z = z_, w = w_;
    }
    void set(double x_, double y_, double z_, double w_) { x = x_, y = y_, z = z_, w = w_; }
    void load(const Quat& q) { x = q.x, y = q.y, z = q.z, w = q.w; }

    // From the upper 3×3 of a rotation matrix; a scaled matrix gives an unnormalised quaternion.
    void initRotateMatrix(const Matrix& m);
    // Unit length; a quaternion of squared length below 1e-10 becomes the identity.
    void normalize();
    // From angles in radians about x, y and z.
    void initRotate(double ax, double ay, double az);
    // this = q1 × q2 (Hamilton product); q1 or q2 may be this.
    void multiply(const Quat& q1, const Quat& q2);
    rt::Ref<Matrix> toMatrix() const;
    // Writes the rotation into all sixteen values of m (not normalised first).
    Matrix& saveToMatrix(Matrix& m) const;
    rt::Ref<Vector> toEuler() const;

    double dot(const Quat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    // this = (1 - k) a + ±k b, normalised: the blend of two rotation keys, taking b or its
    // negation (the same rotation) whichever lies on the short arc from a. a or b may be this.
    void lerpShortArc(const Quat& a, const Quat& b, double k);
};

}  // namespace h3d
