/*
 * Fills, combines, inverts and takes apart matrices held as sixteen doubles. The init methods
 * overwrite all sixteen values, while translate, scale, rotate and the colour methods fold one
 * more step into those already there. rotate, colorSaturation and colorContrast build that step as
 * a local matrix and hand it to multiply or multiply3x4. values() lets the loops walk the fields
 * as one array, row by row, so the field order in the class must stay _11 to _44. Both inverses
 * give up through zero() when the determinant is under 1e-10.
 */
#include "h3d/Matrix.h"
#include "rt/Reflect.h"

#include <cmath>
#include <utility>

namespace h3d {

// One object for the whole program: what a caller puts here lasts only until the next one writes
// it.
Matrix Matrix::tmp;

// Clears _44 too, so the result is not an affine matrix until the caller sets it, as initScale
// does.
void Matrix::zero() {
    double* v = values();
    for (int i = 0; i < 16; i++) v[i] = 0;
}

void Matrix::identity() { initScale(1, 1, 1); }

// Must clear first, since only the diagonal is set afterwards. initScale(2, 3, 4) takes the point
// (1, 1, 1) to (2, 3, 4).
void Matrix::initScale(double x, double y, double z) {
    zero();
    _11 = x, _22 = y, _33 = z, _44 = 1;
}

// Writes out the axis-angle formula for row vectors. With axis (0, 0, 1) and a quarter turn, c =
// 0, s = 1 and t = 1, so row 1 is (0, 1, 0) and the X axis turns onto Y.
void Matrix::initRotateAxis(const Vector& axis, double angle) {
    double len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // The formula holds for a unit axis only. A zero axis would give 0 / 0 here and NaN throughout
    // the 3×3.
    double ax = axis.x / len, ay = axis.y / len, az = axis.z / len;
    double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    _11 = c + t * ax * ax, _12 = t * ax * ay + s * az, _13 = t * ax * az - s * ay, _14 = 0;
    _21 = t * ax * ay - s * az, _22 = c + t * ay * ay, _23 = t * ay * az + s * ax, _24 = 0;
    _31 = t * ax * az + s * ay, _32 = t * ay * az - s * ax, _33 = c + t * az * az, _34 = 0;
    _41 = 0, _42 = 0, _43 = 0, _44 = 1;
}

// The three rotations multiplied out by hand, saving two matrix products. Row 1 is (cy cz, cy sz,
// -sy), free of x, and getEulerAngles relies on this to read y and z back.
void Matrix::initRotate(double x, double y, double z) {
    double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
           sz = std::sin(z);
    _11 = cy * cz, _12 = cy * sz, _13 = -sy, _14 = 0;
    _21 = sx * sy * cz - cx * sz, _22 = cx * cz + sx * sy * sz, _23 = sx * cy, _24 = 0;
    _31 = cx * sy * cz + sx * sz, _32 = cx * sy * sz - sx * cz, _33 = cx * cy, _34 = 0;
    _41 = 0, _42 = 0, _43 = 0, _44 = 1;
}

// The product with a translation matrix, reduced to the terms that change. Column 4 is read but
// not written, so the order of the lines does not matter. In an affine matrix _14, _24 and _34 are
// 0 and only row 4 moves: a scale of 2 followed by translate(5, 0, 0) gives _41 = 5, not 10.
void Matrix::translate(double x, double y, double z) {
    _11 += x * _14, _12 += y * _14, _13 += z * _14;
    _21 += x * _24, _22 += y * _24, _23 += z * _24;
    _31 += x * _34, _32 += y * _34, _33 += z * _34;
    _41 += x * _44, _42 += y * _44, _43 += z * _44;
}

// Works on columns, row 4 included, so a translation already present is scaled as well: _41 = 5
// becomes 10 after scale(2, 1, 1). prependScale leaves row 4 alone.
void Matrix::scale(double x, double y, double z) {
    _11 *= x, _21 *= x, _31 *= x, _41 *= x;
    _12 *= y, _22 *= y, _32 *= y, _42 *= y;
    _13 *= z, _23 *= z, _33 *= z, _43 *= z;
}

void Matrix::rotate(double x, double y, double z) {
    Matrix r;
    r.initRotate(x, y, z);
    // The new rotation is the right operand and so comes last: an existing translation is turned
    // about the origin too.
    multiply(*this, r);
}

// Works on whole rows, so the scale acts before everything the matrix already does and the
// translation stays as it was. getEulerAngles uses it to divide the scale out of the rows.
void Matrix::prependScale(double x, double y, double z) {
    _11 *= x, _12 *= x, _13 *= x, _14 *= x;
    _21 *= y, _22 *= y, _23 *= y, _24 *= y;
    _31 *= z, _32 *= z, _33 *= z, _34 *= z;
}

void Matrix::multiply(const Matrix& a, const Matrix& b) {
    // Both operands are copied before the first write. With rotate's multiply(*this, r), the new
    // _11 would otherwise be used in computing _12.
    const double a11 = a._11, a12 = a._12, a13 = a._13, a14 = a._14;
    const double a21 = a._21, a22 = a._22, a23 = a._23, a24 = a._24;
    const double a31 = a._31, a32 = a._32, a33 = a._33, a34 = a._34;
    const double a41 = a._41, a42 = a._42, a43 = a._43, a44 = a._44;
    const double b11 = b._11, b12 = b._12, b13 = b._13, b14 = b._14;
    const double b21 = b._21, b22 = b._22, b23 = b._23, b24 = b._24;
    const double b31 = b._31, b32 = b._32, b33 = b._33, b34 = b._34;
    const double b41 = b._41, b42 = b._42, b43 = b._43, b44 = b._44;
    _11 = a11 * b11 + a12 * b21 + a13 * b31 + a14 * b41;
    _12 = a11 * b12 + a12 * b22 + a13 * b32 + a14 * b42;
    _13 = a11 * b13 + a12 * b23 + a13 * b33 + a14 * b43;
    _14 = a11 * b14 + a12 * b24 + a13 * b34 + a14 * b44;
    _21 = a21 * b11 + a22 * b21 + a23 * b31 + a24 * b41;
    _22 = a21 * b12 + a22 * b22 + a23 * b32 + a24 * b42;
    _23 = a21 * b13 + a22 * b23 + a23 * b33 + a24 * b43;
    _24 = a21 * b14 + a22 * b24 + a23 * b34 + a24 * b44;
    _31 = a31 * b11 + a32 * b21 + a33 * b31 + a34 * b41;
    _32 = a31 * b12 + a32 * b22 + a33 * b32 + a34 * b42;
    _33 = a31 * b13 + a32 * b23 + a33 * b33 + a34 * b43;
    _34 = a31 * b14 + a32 * b24 + a33 * b34 + a34 * b44;
    _41 = a41 * b11 + a42 * b21 + a43 * b31 + a44 * b41;
    _42 = a41 * b12 + a42 * b22 + a43 * b32 + a44 * b42;
    _43 = a41 * b13 + a42 * b23 + a43 * b33 + a44 * b43;
    _44 = a41 * b14 + a42 * b24 + a43 * b34 + a44 * b44;
}

// Leaves out the terms of the fourth columns: 36 multiplications instead of 64. Matrices with a
// real fourth column, such as a perspective projection, need multiply, because here it is neither
// read nor kept.
void Matrix::multiply3x4(const Matrix& a, const Matrix& b) {
    const double a11 = a._11, a12 = a._12, a13 = a._13;
    const double a21 = a._21, a22 = a._22, a23 = a._23;
    const double a31 = a._31, a32 = a._32, a33 = a._33;
    const double a41 = a._41, a42 = a._42, a43 = a._43;
    const double b11 = b._11, b12 = b._12, b13 = b._13;
    const double b21 = b._21, b22 = b._22, b23 = b._23;
    const double b31 = b._31, b32 = b._32, b33 = b._33;
    const double b41 = b._41, b42 = b._42, b43 = b._43;
    _11 = a11 * b11 + a12 * b21 + a13 * b31;
    _12 = a11 * b12 + a12 * b22 + a13 * b32;
    _13 = a11 * b13 + a12 * b23 + a13 * b33;
    _14 = 0;
    _21 = a21 * b11 + a22 * b21 + a23 * b31;
    _22 = a21 * b12 + a22 * b22 + a23 * b32;
    _23 = a21 * b13 + a22 * b23 + a23 * b33;
    _24 = 0;
    _31 = a31 * b11 + a32 * b21 + a33 * b31;
    _32 = a31 * b12 + a32 * b22 + a33 * b32;
    _33 = a31 * b13 + a32 * b23 + a33 * b33;
    _34 = 0;
    // Row 4 of a counts as ending in 1, so the translation of b is added whole, after that of a
    // has passed through the 3×3 of b.
    _41 = a41 * b11 + a42 * b21 + a43 * b31 + b41;
    _42 = a41 * b12 + a42 * b22 + a43 * b32 + b42;
    _43 = a41 * b13 + a42 * b23 + a43 * b33 + b43;
    _44 = 1;
}

void Matrix::inverse3x4(const Matrix& m) {
    const double m11 = m._11, m12 = m._12, m13 = m._13;
    const double m21 = m._21, m22 = m._22, m23 = m._23;
    const double m31 = m._31, m32 = m._32, m33 = m._33;
    const double m41 = m._41, m42 = m._42, m43 = m._43;
    // The cofactors are named by their place in the inverse, already transposed, so they are
    // stored below without another swap.
    const double c11 = m22 * m33 - m23 * m32, c12 = m13 * m32 - m12 * m33, c13 = m12 * m23 - m13 * m22;
    const double c21 = m23 * m31 - m21 * m33, c22 = m11 * m33 - m13 * m31, c23 = m13 * m21 - m11 * m23;
    const double c31 = m21 * m32 - m22 * m31, c32 = m12 * m31 - m11 * m32, c33 = m11 * m22 - m12 * m21;
    // Row 1 of m times the first column of cofactors, which reuses products already made.
    double det = m11 * c11 + m12 * c21 + m13 * c31;
    // The limit is absolute, so very small scales count as singular: a uniform scale of 0.0004 has
    // determinant 6.4e-11 and gives zeros, while 0.0005 gives 1.25e-10 and is inverted.
    if (std::abs(det) < 1e-10) {
        zero();
        return;
    }
    double k = 1 / det;
    _11 = c11 * k, _12 = c12 * k, _13 = c13 * k, _14 = 0;
    _21 = c21 * k, _22 = c22 * k, _23 = c23 * k, _24 = 0;
    _31 = c31 * k, _32 = c32 * k, _33 = c33 * k, _34 = 0;
    // Uses the inverse 3×3 just stored, so it must follow the rows above. For a scale of 2 with
    // translation (6, 0, 0), _11 is 0.5 and _41 is -3: the point 1 goes to 8, and 8 × 0.5 - 3
    // brings it back to 1.
    _41 = -(m41 * _11 + m42 * _21 + m43 * _31);
    _42 = -(m41 * _12 + m42 * _22 + m43 * _32);
    _43 = -(m41 * _13 + m42 * _23 + m43 * _33);
    _44 = 1;
}

void Matrix::initInverse(const Matrix& m) {
    const double* a = m.values();
    // Results gather here, not in the fields, because a points into this matrix when m is the
    // receiver.
    double c[16];
    // Cofactors of the transpose (the adjugate), written row by row.
    c[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    c[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    c[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    c[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    c[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    c[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    c[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    c[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    c[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    c[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    c[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    c[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    c[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    c[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    c[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    c[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Row 1 of m times the first column of the adjugate. It needs c[0], c[4], c[8] and c[12]
    // without the division.
    double det = a[0] * c[0] + a[1] * c[4] + a[2] * c[8] + a[3] * c[12];
    double* v = values();
    // Also an absolute limit: multiplying all sixteen values by 0.001 shrinks the determinant by
    // 1e12, so a scaled-down identity already gives zeros.
    if (std::abs(det) < 1e-10) {
        zero();
        return;
    }
    double k = 1 / det;
    for (int i = 0; i < 16; i++) v[i] = c[i] * k;
}

// Swaps the six pairs across the diagonal. For a pure rotation this equals the inverse; a
// translation would move into column 4.
void Matrix::transpose() {
    std::swap(_12, _21), std::swap(_13, _31), std::swap(_14, _41);
    std::swap(_23, _32), std::swap(_24, _42), std::swap(_34, _43);
}

// The copy is a separate object, so changes to either leave the other as it is.
rt::Ref<Matrix> Matrix::clone() const {
    auto m = rt::create<Matrix>();
    m->load(*this);
    return m;
}

void Matrix::load(const Matrix& m) {
    const double* s = m.values();
    double* v = values();
    for (int i = 0; i < 16; i++) v[i] = s[i];
}

// Values past the sixteenth are ignored. A list of twelve leaves row 4 at zero, _44 included.
void Matrix::loadValues(std::span<const double> list) {
    double* v = values();
    for (size_t i = 0; i < 16; i++) v[i] = i < list.size() ? list[i] : 0;
}

rt::Ref<Vector> Matrix::getEulerAngles() const {
    Matrix m;
    m.load(*this);
    // In a matrix made as scale × rotation, the length of a row is the size of that axis's scale.
    // None may be zero, as their reciprocals are taken below.
    double sx = std::sqrt(m._11 * m._11 + m._12 * m._12 + m._13 * m._13);
    double sy = std::sqrt(m._21 * m._21 + m._22 * m._22 + m._23 * m._23);
    double sz = std::sqrt(m._31 * m._31 + m._32 * m._32 + m._33 * m._33);
    double det = m._11 * (m._22 * m._33 - m._23 * m._32) + m._12 * (m._23 * m._31 - m._33 * m._21) +
                 m._13 * (m._32 * m._21 - m._22 * m._31);
    // A negative determinant means the matrix mirrors, which no angles can express. Turning all
    // three signs leaves a true rotation: diag(-1, 1, 1) becomes diag(1, -1, -1), a half turn
    // about X.
    if (det < 0) sx = -sx, sy = -sy, sz = -sz;
    m.prependScale(1 / sx, 1 / sy, 1 / sz);
    // The size of cos y, from _11 = cy cz and _12 = cy sz. Its sign is lost, which is why there
    // are two candidate answers.
    double cy = std::sqrt(m._11 * m._11 + m._12 * m._12);
    if (cy > 0.01) {
        double ax = std::atan2(m._23, m._33), ay = std::atan2(-m._13, cy), az = std::atan2(m._12, m._11);
        // The second answer takes cos y as negative, which flips the other arguments. For
        // initRotate(0, 0.5, 0) the first gives (0, 0.5, 0) and the second half turns about x and
        // z with y = π - 0.5; the smaller sum of squares wins.
        double bx = std::atan2(-m._23, -m._33), by = std::atan2(-m._13, -cy), bz = std::atan2(-m._12, -m._11);
        if (ax * ax + ay * ay + az * az < bx * bx + by * by + bz * bz) return rt::create<Vector>(ax, ay, az, 1);
        return rt::create<Vector>(bx, by, bz, 1);
    }
    // With y near ±π/2, x and z turn about the same line and cannot be told apart. z is set to 0
    // and x takes the whole turn: then _32 = -sin x and _22 = cos x.
    return rt::create<Vector>(std::atan2(-m._32, m._22), std::atan2(-m._13, cy), 0, 1);
}

// Luminance weights of red, green and blue.
static constexpr double LUMA_R = 0.212671, LUMA_G = 0.71516, LUMA_B = 0.072169;

// Blends between the colour and its luminance. s = 0 changes nothing, s = -1 gives v = 0 and k =
// 1, so all three outputs become the same grey. The weights add up to 1, so each column does too
// and greys keep their value.
void Matrix::colorSaturation(double s) {
    double v = s + 1, k = 1 - v;
    Matrix m;
    m._11 = v + k * LUMA_R, m._12 = k * LUMA_R, m._13 = k * LUMA_R;
    m._21 = k * LUMA_G, m._22 = v + k * LUMA_G, m._23 = k * LUMA_G;
    m._31 = k * LUMA_B, m._32 = k * LUMA_B, m._33 = v + k * LUMA_B;
    // m._44 is still 0 here, which does no harm because multiply3x4 takes it as 1.
    multiply3x4(*this, m);
}

void Matrix::colorContrast(double c) {
    Matrix m;
    m._11 = m._22 = m._33 = c + 1;
    m._41 = m._42 = m._43 = -0.5 * c;
    multiply3x4(*this, m);
}

// Shifts the offsets of whatever the matrix does so far; a later colorContrast scales this shift
// too.
void Matrix::colorLightness(double l) { _41 += l, _42 += l, _43 += l; }

// Only the low nine bits count. An output with several inputs takes their average, and one with
// none becomes 0 at full blend. Bits 0 and 3 (value 9) make red the mean of red and green; 273
// picks each channel for itself.
void Matrix::colorBits(int bits, double blend) {
    // weight[k][j]: how much input channel k feeds output channel j.
    double weight[3][3] = {};
    for (int j = 0; j < 3; j++) {
        int n = 0;
        for (int k = 0; k < 3; k++)
            if (bits & (1 << (3 * k + j))) n++;
        // A second pass, because the share 1 / n is known only once the column is counted. With n
        // = 0 no bit is set and nothing is divided.
        for (int k = 0; k < 3; k++)
            if (bits & (1 << (3 * k + j))) weight[k][j] = 1.0 / n;
    }
    double* v = values();
    // Changes the first three columns of rows 1 to 3; the offsets in row 4 stay as they are.
    for (int r = 0; r < 3; r++) {
        double* row = v + 4 * r;
        // Copied because row[j] is overwritten while later channels still need the old values.
        double in[3] = {row[0], row[1], row[2]};
        for (int j = 0; j < 3; j++) {
            double mixed = in[0] * weight[0][j] + in[1] * weight[1][j] + in[2] * weight[2][j];
            // For the identity's green row with bits 9 and blend 0.5, mixed is 0.5 for red, giving
            // 0.25, and 0 for green, giving 0.5.
            row[j] = (1 - blend) * in[j] + blend * mixed;
        }
    }
}

// A fresh object on each call, so the caller may change it freely.
rt::Ref<Matrix> Matrix::I() {
    auto m = rt::create<Matrix>();
    m->identity();
    return m;
}

rt::Ref<Matrix> Matrix::L(std::span<const double> list) {
    auto m = rt::create<Matrix>();
    m->loadValues(list);
    return m;
}

}  // namespace h3d

// Registers the empty constructor and the sixteen fields by name; the operations are not
// registered here.
QV_REFLECT(h3d::Matrix, "h3d.Matrix") {
    using M = h3d::Matrix;
    b.constructor<>();
    b.field("_11", &M::_11).field("_12", &M::_12).field("_13", &M::_13).field("_14", &M::_14);
    b.field("_21", &M::_21).field("_22", &M::_22).field("_23", &M::_23).field("_24", &M::_24);
    b.field("_31", &M::_31).field("_32", &M::_32).field("_33", &M::_33).field("_34", &M::_34);
    b.field("_41", &M::_41).field("_42", &M::_42).field("_43", &M::_43).field("_44", &M::_44);
}
