// A 4×4 matrix of doubles, as a 3D transform or a colour matrix. Row vectors: a point p becomes
// p × M, the translation is row 4 (_41, _42, _43), and A × B applies A first. Every operation
// works in place and reads all its inputs before writing, so an operand may be the receiver.
#pragma once

#include <span>

#include "h3d/Vector.h"
#include "rt/ClassDecl.h"

namespace h3d {

class Matrix : public rt::Object {
    QV_CLASS(Matrix, rt::Object)
public:
    double _11 = 0, _12 = 0, _13 = 0, _14 = 0;
    double _21 = 0, _22 = 0, _23 = 0, _24 = 0;
    double _31 = 0, _32 = 0, _33 = 0, _34 = 0;
    double _41 = 0, _42 = 0, _43 = 0, _44 = 0;

    // A shared scratch matrix for callers. The operations here use locals of their own, so any
    // of them may also be called on or with tmp.
    static Matrix tmp;

    // A new matrix is all zeros, not the identity.
    void construct() {}

    void zero();
    void identity();
    void initScale(double x = 1, double y = 1, double z = 1);
    // Rotation by angle radians about axis (not zero; normalised here).
    void initRotateAxis(const Vector& axis, double angle);
    // Rotation about X, then Y, then Z (Rx × Ry × Rz).
    void initRotate(double x, double y, double z);
    // Appends a translation (M = M × T).
    void translate(double x = 0, double y = 0, double z = 0);
    // Appends a scale (M = M × S).
    void scale(double x = 1, double y = 1, double z = 1);
    // Appends initRotate(x, y, z).
    void rotate(double x, double y, double z);
    // M = S × M: rows 1, 2, 3 multiplied by x, y, z.
    void prependScale(double x = 1, double y = 1, double z = 1);
    // this = a × b.
    void multiply(const Matrix& a, const Matrix& b);
    // this = a × b for affine matrices: their fourth columns are taken as (0, 0, 0, 1).
    void multiply3x4(const Matrix& a, const Matrix& b);
    // this = the inverse of the affine m; all zeros (also _44) when m's 3×3 is singular.
    void inverse3x4(const Matrix& m);
    // this = the full inverse of m; all zeros when m is singular.
    void initInverse(const Matrix& m);
    void transpose();
    rt::Ref<Matrix> clone() const;
    void load(const Matrix& m);
    // Values row by row; missing ones become 0.
    void loadValues(std::span<const double> values);
    // Angles (x, y, z, w = 1) such that initRotate(x, y, z) rebuilds the rotation part.
    rt::Ref<Vector> getEulerAngles() const;

    // Colour matrices: rows 1 to 3 weigh red, green, blue into each output channel; row 4 adds.
    void colorSaturation(double s);
    void colorContrast(double c);
    void colorLightness(double l);
    // Bit 3k + j makes output channel j take input channel k; blend mixes towards that selection.
    void colorBits(int bits, double blend);

    static rt::Ref<Matrix> I();
    static rt::Ref<Matrix> L(std::span<const double> values);

    // (x, y, z, 1) × this, written back into x, y, z.
    void transformPoint(double& x, double& y, double& z) const {
        double px = x * _11 + y * _21 + z * _31 + _41;
        double py = x * _12 + y * _22 + z * _32 + _42;
        double pz = x * _13 + y * _23 + z * _33 + _43;
        x = px, y = py, z = pz;
    }

    double* values() { return &_11; }
    const double* values() const { return &_11; }
};

}  // namespace h3d
