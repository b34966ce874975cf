// Quaternions: to and from rotation matrices in every branch, normalisation, products and the
// short-arc blend of rotation keys.
#include <gtest/gtest.h>

#include <cmath>

#include "geom_test_util.h"
#include "h3d/Quat.h"

namespace geom_quat_test {

using geomtest::expectMatrix;
using h3d::Matrix;
using h3d::Quat;

namespace {

// q and -q are the same rotation.
void expectSameRotation(const Quat& a, const Quat& b, double eps = 1e-9) {
    double s = a.dot(b) < 0 ? -1 : 1;
    EXPECT_NEAR(a.x, s * b.x, eps);
    EXPECT_NEAR(a.y, s * b.y, eps);
    EXPECT_NEAR(a.z, s * b.z, eps);
    EXPECT_NEAR(a.w, s * b.w, eps);
}

}  // namespace

TEST(GeomQuat, DefaultIsIdentity) {
    auto q = rt::create<Quat>();
    expectMatrix(*q->toMatrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(GeomQuat, MatrixRoundTripInEveryBranch) {
    const double h = std::sqrt(0.5);
    struct Case {
        const char* name;
        double q[4];
    } cases[] = {
        {"trace > 0", {0.1, 0.2, 0.3, 0.927361849549570}},
        {"180 about x", {1, 0, 0, 0}},
        {"180 about y", {0, 1, 0, 0}},
        {"180 about z", {0, 0, 1, 0}},
        {"90 about z", {0, 0, h, h}},
        {"180 about (1,1,0)", {h, h, 0, 0}},
    };
    for (auto& c : cases) {
        Quat q, back;
        q.construct(c.q[0], c.q[1], c.q[2], c.q[3]);
        q.normalize();
        Matrix m;
        q.saveToMatrix(m);
        back.initRotateMatrix(m);
        SCOPED_TRACE(c.name);
        expectSameRotation(back, q);
    }
    // 90° about z in the row convention turns +x into +y.
    Quat z;
    z.construct(0, 0, h, h);
    auto m = z.toMatrix();
    expectMatrix(*m, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-12);
}

TEST(GeomQuat, AgreesWithMatrixRotation) {
    // initRotate of the quaternion and of the matrix give the same rotation, and toEuler goes back.
    Quat q;
    q.initRotate(0.3, -0.2, 1.1);
    Matrix fromQ, direct;
    q.saveToMatrix(fromQ);
    direct.initRotate(0.3, -0.2, 1.1);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(fromQ.values()[i], direct.values()[i], 1e-12) << i;
    auto e = q.toEuler();
    EXPECT_NEAR(e->x, 0.3, 1e-9);
    EXPECT_NEAR(e->y, -0.2, 1e-9);
    EXPECT_NEAR(e->z, 1.1, 1e-9);

    Quat pi;
    pi.initRotate(M_PI, 0, 0);
    EXPECT_NEAR(pi.x, 1, 1e-12);
    EXPECT_NEAR(pi.w, 0, 1e-12);
}

TEST(GeomQuat, Normalize) {
    Quat tiny, big;
    tiny.construct(0.5e-5, 0.5e-5, 0, 0);  // length² 0.5e-10
    tiny.normalize();
    EXPECT_EQ(tiny.w, 1);
    EXPECT_EQ(tiny.x, 0);
    big.construct(1, 1, 1, 1);  // length² 4
    big.normalize();
    EXPECT_EQ(big.x, 0.5);
    EXPECT_EQ(big.w, 0.5);
}

TEST(GeomQuat, MultiplyComposesAndMayAlias) {
    Quat a, b, fresh;
    a.initRotate(0.2, 0, 0);
    b.initRotate(0, 0.5, 0.1);
    fresh.multiply(a, b);
    Quat self;
    self.load(a);
    self.multiply(self, b);
    expectSameRotation(self, fresh, 0);
    Quat right;
    right.load(b);
    right.multiply(a, right);
    expectSameRotation(right, fresh, 0);

    // The product of two quarter turns about z is a half turn.
    Quat q;
    q.initRotate(0, 0, M_PI / 2);
    q.multiply(q, q);
    Quat half;
    half.initRotate(0, 0, M_PI);
    expectSameRotation(q, half, 1e-12);
}

TEST(GeomQuat, BlendTakesTheShortArc) {
    Quat a, b, negB, mid, midNeg;
    a.initRotate(0, 0, 0.2);
    b.initRotate(0, 0, 1.0);
    negB.construct(-b.x, -b.y, -b.z, -b.w);  // the same rotation from the other hemisphere
    mid.lerpShortArc(a, b, 0.5);
    midNeg.lerpShortArc(a, negB, 0.5);
    expectSameRotation(mid, midNeg, 1e-12);
    Quat want;
    want.initRotate(0, 0, 0.6);
    expectSameRotation(mid, want, 1e-12);
    // The ends are the keys; the receiver may be an operand.
    Quat e;
    e.lerpShortArc(a, negB, 1);
    expectSameRotation(e, b, 1e-12);
    e.load(a);
    e.lerpShortArc(e, b, 0);
    expectSameRotation(e, a, 1e-12);
}

}  // namespace geom_quat_test
