/*
 * Builds rotations from a matrix, from angles or from two other quaternions, and writes them out
 * as matrices. saveToMatrix is the way out that toMatrix and toEuler share, and it counts on unit
 * length, which normalize restores and lerpShortArc ensures.
 */
#include "h3d/Quat.h"
#include "rt/Reflect.h"

#include <cmath>

namespace h3d {

void Quat::initRotateMatrix(const Matrix& m) {
    double tr = m._11 + m._22 + m._33;
    // Four routes to the same answer, chosen so that the divisor s, four times one component,
    // stays well away from zero. Here s = 4w.
    if (tr > 0) {
        double s = 2 * std::sqrt(tr + 1);
        set((m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s, s / 4);
    } else if (m._11 > m._22 && m._11 > m._33) {
        // A half turn about X, diag(1, -1, -1), has trace -1 and lands here: s = 4, so x = 1 and w
        // = 0.
        double s = 2 * std::sqrt(1 + m._11 - m._22 - m._33);
        set(s / 4, (m._21 + m._12) / s, (m._31 + m._13) / s, (m._23 - m._32) / s);
    } else if (m._22 > m._33) {
        double s = 2 * std::sqrt(1 + m._22 - m._11 - m._33);
        set((m._21 + m._12) / s, s / 4, (m._32 + m._23) / s, (m._31 - m._13) / s);
    } else {
        double s = 2 * std::sqrt(1 + m._33 - m._11 - m._22);
        set((m._31 + m._13) / s, (m._32 + m._23) / s, s / 4, (m._12 - m._21) / s);
    }
}

void Quat::normalize() {
    double len = x * x + y * y + z * z + w * w;
    if (len < 1e-10) {
        set(0, 0, 0, 1);
        return;
    }
    double k = 1 / std::sqrt(len);
    x *= k, y *= k, z *= k, w *= k;
}

// Multiplies out the half-angle quaternions; gives the same rotation as Matrix::initRotate for the
// same angles.
void Quat::initRotate(double ax, double ay, double az) {
    double sx = std::sin(ax / 2), cx = std::cos(ax / 2);
    double sy = std::sin(ay / 2), cy = std::cos(ay / 2);
    double sz = std::sin(az / 2), cz = std::cos(az / 2);
    set(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
        cx * cy * cz + sx * sy * sz);
}

// The product applies q2 first, then q1, the reverse of Matrix::multiply.
void Quat::multiply(const Quat& q1, const Quat& q2) {
    double nx = q1.x * q2.w + q1.w * q2.x + q1.y * q2.z - q1.z * q2.y;
    double ny = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    double nz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    double nw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    set(nx, ny, nz, nw);
}

rt::Ref<Matrix> Quat::toMatrix() const {
    auto m = rt::create<Matrix>();
    saveToMatrix(*m);
    return m;
}

Matrix& Quat::saveToMatrix(Matrix& m) const {
    double xx = x * x, yy = y * y, zz = z * z;
    double xy = x * y, xz = x * z, yz = y * z, xw = x * w, yw = y * w, zw = z * w;
    m._11 = 1 - 2 * (yy + zz), m._12 = 2 * (xy + zw), m._13 = 2 * (xz - yw), m._14 = 0;
    m._21 = 2 * (xy - zw), m._22 = 1 - 2 * (xx + zz), m._23 = 2 * (yz + xw), m._24 = 0;
    m._31 = 2 * (xz + yw), m._32 = 2 * (yz - xw), m._33 = 1 - 2 * (xx + yy), m._34 = 0;
    m._41 = 0, m._42 = 0, m._43 = 0, m._44 = 1;
    return m;
}

rt::Ref<Vector> Quat::toEuler() const {
    Matrix m;
    saveToMatrix(m);
    return m.getEulerAngles();
}

void Quat::lerpShortArc(const Quat& a, const Quat& b, double k) {
    // With a = (0, 0, 0, 1), b = (0, 0, 0, -1) and k = 0.5, the dot is -1, so c = -0.5 and w adds
    // up to 1; without the sign it would cancel to 0.
    double c = a.dot(b) >= 0 ? k : -k;
    set((1 - k) * a.x + c * b.x, (1 - k) * a.y + c * b.y, (1 - k) * a.z + c * b.z, (1 - k) * a.w + c * b.w);
    // A straight blend cuts inside the unit sphere, so its length must be restored.
    normalize();
}

}  // namespace h3d

QV_REFLECT(h3d::Quat, "h3d.Quat") {
    using Q = h3d::Quat;
    b.constructor<double, double, double, double>();
    b.field("x", &Q::x).field("y", &Q::y).field("z", &Q::z).field("w", &Q::w);
}
