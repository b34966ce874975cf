// Vectors and 4×4 matrices: the row-vector convention, products, inverses against hand-computed
// values, Euler angles and the colour matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom_test_util.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "rt/Class.h"

namespace geom_matrix_test {

using geomtest::expectMatrix;
using h3d::Matrix;
using h3d::Vector;

TEST(GeomVector, NormalizeKeepsWAndZeroesTinyVectors) {
    // The length is taken over x, y and z only: (3, 0, 4) has length 5 whatever w is. A vector
    // that is tiny or zero becomes zero, which avoids dividing by a length near 0.
    struct Case {
        double in[4], out[4];
    } cases[] = {
        {{0, 0, 1e-6, 5}, {0, 0, 0, 5}},
        {{3, 0, 4, 2}, {0.6, 0, 0.8, 2}},
        {{0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (auto& c : cases) {
        auto v = rt::create<Vector>(c.in[0], c.in[1], c.in[2], c.in[3]);
        v->normalize();
        EXPECT_NEAR(v->x, c.out[0], 1e-12);
        EXPECT_NEAR(v->y, c.out[1], 1e-12);
        EXPECT_NEAR(v->z, c.out[2], 1e-12);
        EXPECT_EQ(v->w, c.out[3]);
    }
    EXPECT_EQ(rt::create<Vector>()->w, 1);
}

TEST(GeomMatrix, NewIsZeroAndFactories) {
    // A new matrix is all zeros, not the identity, so one that is to be built up by appending must
    // come from I() or be given identity() first.
    auto m = rt::create<Matrix>();
    expectMatrix(*m, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    expectMatrix(*Matrix::I(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // L() fills row by row. Missing values become 0, and those past the sixteenth are ignored, as
    // the 99 below shows.
    std::vector<double> four{1, 2, 3, 4};
    expectMatrix(*Matrix::L(four), {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    auto c = Matrix::L(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 99})->clone();
    expectMatrix(*c, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    c->transpose();
    expectMatrix(*c, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16});
}

// p × M: the translation is row 4, and A × B applies A first.
TEST(GeomMatrix, RowVectorConvention) {
    auto m = Matrix::I();
    m->translate(1, 2, 3);
    expectMatrix(*m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});

    Vector p;
    p.construct(1, 0, 0);
    // The point is multiplied from the left, so row 4 is added to it: (1, 0, 0) + (1, 2, 3) = (2,
    // 2, 3).
    p.transform(*m);
    EXPECT_DOUBLE_EQ(p.x, 2);
    EXPECT_DOUBLE_EQ(p.y, 2);
    EXPECT_DOUBLE_EQ(p.z, 3);
    EXPECT_EQ(p.w, 1);
    p.set(1, 0, 0);
    p.transform3x3(*m);  // a direction ignores the translation
    EXPECT_DOUBLE_EQ(p.x, 1);
    EXPECT_DOUBLE_EQ(p.y, 0);

    // Rotating +x by 90° about z gives +y; then scale by 2, then translate: the order of appends.
    auto t = Matrix::I();
    // Step by step the point goes (1, 0, 0), (0, 1, 0), (0, 2, 0), (10, 2, 0). Were the move
    // appended before the scale, x would end at 20.
    t->rotate(0, 0, M_PI / 2);
    t->scale(2, 2, 2);
    t->translate(10, 0, 0);
    p.set(1, 0, 0);
    p.transform(*t);
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);
    EXPECT_NEAR(p.z, 0, 1e-12);

    // prependScale acts before what the matrix already holds: (1,0,0) scaled by 3, then moved.
    auto s = Matrix::I();
    s->translate(1, 0, 0);
    // 1 × 3 + 1 = 4; an appended scale would give (1 + 1) × 3 = 6.
    s->prependScale(3, 1, 1);
    p.set(1, 0, 0);
    p.transform(*s);
    EXPECT_DOUBLE_EQ(p.x, 4);

    // initRotateAxis about z equals initRotate(0, 0, a).
    Matrix ra, rz;
    Vector axis;
    // The axis has length 5 on purpose: the result matches a plain rotation only if
    // initRotateAxis() normalises it.
    axis.construct(0, 0, 5);
    ra.initRotateAxis(axis, 0.7);
    rz.initRotate(0, 0, 0.7);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(ra.values()[i], rz.values()[i], 1e-12);
}

TEST(GeomMatrix, ProductsAgainstHandValues) {
    std::vector<double> av{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // `b` scales by (2, 3, 4) and moves by (1, 1, 1). The first value of the product is row 1 of
    // `a` times column 1 of `b`: 1 × 2 + 4 × 1 = 6.
    std::vector<double> bv{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1};
    auto a = Matrix::L(av), b = Matrix::L(bv);
    Matrix r;
    r.multiply(*a, *b);
    expectMatrix(r, {6, 10, 16, 4, 18, 26, 36, 8, 30, 42, 56, 12, 42, 58, 76, 16});
    // The receiver as an operand.
    a->multiply(*a, *b);
    expectMatrix(*a, {6, 10, 16, 4, 18, 26, 36, 8, 30, 42, 56, 12, 42, 58, 76, 16});
    // The left factor is built afresh from `av`, because `a` already holds the product.
    b->multiply(*Matrix::L(av), *b);
    expectMatrix(*b, {6, 10, 16, 4, 18, 26, 36, 8, 30, 42, 56, 12, 42, 58, 76, 16});

    // multiply3x4 ignores the fourth columns and fixes them to (0, 0, 0, 1).
    auto c = Matrix::L(std::vector<double>{0, 1, 0, 7, -1, 0, 0, 7, 0, 0, 1, 7, 5, 6, 7, 7});
    auto d = Matrix::L(std::vector<double>{2, 0, 0, 9, 0, 2, 0, 9, 0, 0, 2, 9, 1, 2, 3, 9});
    r.multiply3x4(*c, *d);
    expectMatrix(r, {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 11, 14, 17, 1});
    // Receiver and both operands are one matrix here, so no input may be overwritten while it is
    // still needed.
    c->multiply3x4(*c, *c);
    expectMatrix(*c, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, -1, 11, 14, 1});
}

TEST(GeomMatrix, InversesAgainstHandValues) {
    // Scale (2, 4, 5) then translate (1, 2, 3): inverse scales by (1/2, 1/4, 1/5) after moving back.
    auto m = Matrix::I();
    m->scale(2, 4, 5);
    m->translate(1, 2, 3);
    Matrix inv;
    inv.inverse3x4(*m);
    // The translation of the inverse is the negated move divided by the scale: -1/2, -2/4, -3/5.
    expectMatrix(inv, {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.2, 0, -0.5, -0.5, -0.6, 1});
    Matrix full;
    full.initInverse(*m);
    expectMatrix(full, {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.2, 0, -0.5, -0.5, -0.6, 1});

    // A general 4×4 with a hand-computed inverse (determinant -4).
    std::vector<double> g{1, 1, 1, 0, 0, 3, 1, 2, 2, 3, 1, 0, 1, 0, 2, 1};
    auto gm = Matrix::L(g);
    gm->initInverse(*gm);  // in place
    expectMatrix(*gm, {-3, -0.5, 1.5, 1, 1, 0.25, -0.25, -0.5, 3, 0.25, -1.25, -0.5, -3, 0, 1, 1});

    // A rotation, scale and move round-trip through both inverses.
    auto r = Matrix::I();
    r->rotate(0.3, -0.2, 1.1);
    r->scale(1, 2, 3);
    r->translate(4, -5, 6);
    Matrix i1, i2, p;
    i1.inverse3x4(*r);
    // One inverse is multiplied from the right and the other from the left, so both orders have to
    // give the identity.
    p.multiply(*r, i1);
    expectMatrix(p, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-12);
    i2.initInverse(*r);
    p.multiply(i2, *r);
    expectMatrix(p, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-12);

    // Singular: every value 0, _44 included.
    auto z = Matrix::I();
    z->_22 = 0;
    z->inverse3x4(*z);
    expectMatrix(*z, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    auto y = Matrix::I();
    y->_41 = 5, y->_44 = 0, y->_11 = 0;
    y->initInverse(*y);
    expectMatrix(*y, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

TEST(GeomMatrix, EulerAnglesRebuildTheRotation) {
    const double want[3] = {0.3, -0.2, 1.1};
    // A uniform scale must not affect the angles. With -1 every rotation value changes sign and
    // the determinant turns negative, so the sign has to be recovered along with the size.
    for (double s : {1.0, 2.0, -1.0}) {
        Matrix m;
        m.initRotate(want[0], want[1], want[2]);
        m.scale(s, s, s);
        auto e = m.getEulerAngles();
        EXPECT_NEAR(e->x, want[0], 1e-9) << s;
        EXPECT_NEAR(e->y, want[1], 1e-9) << s;
        EXPECT_NEAR(e->z, want[2], 1e-9) << s;
        EXPECT_EQ(e->w, 1);
    }
    // Gimbal lock (y = π/2): the other branch still gives angles that rebuild the rotation.
    Matrix g, back;
    // At this angle the x and z rotations turn about the same line, so many pairs describe one
    // rotation. That is why the rebuilt matrices are compared and not the angles.
    g.initRotate(0.4, M_PI / 2, 0);
    auto e = g.getEulerAngles();
    back.initRotate(e->x, e->y, e->z);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(back.values()[i], g.values()[i], 1e-9) << i;
}

TEST(GeomMatrix, ColourMatrices) {
    auto sat = Matrix::I();
    // At -1 every column holds the same three weights, so red, green and blue outputs all equal
    // one grey value. The weights add up to 1, which keeps white white.
    sat->colorSaturation(-1);
    expectMatrix(*sat, {0.212671, 0.212671, 0.212671, 0, 0.71516, 0.71516, 0.71516, 0, 0.072169, 0.072169,
                        0.072169, 0, 0, 0, 0, 1});
    auto same = Matrix::I();
    same->colorSaturation(0);
    expectMatrix(*same, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    auto con = Matrix::I();
    con->colorContrast(1);  // value 0.5 stays 0.5: 2 × 0.5 - 0.5
    expectMatrix(*con, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -0.5, -0.5, -0.5, 1});
    // Lightness is added to the translation row: -0.5 + 0.25 = -0.25.
    con->colorLightness(0.25);
    EXPECT_DOUBLE_EQ(con->_41, -0.25);
    EXPECT_DOUBLE_EQ(con->_43, -0.25);

    auto bits = Matrix::I();
    // Bit 3 × row + column, counted from 0, picks a cell, so bits 2, 5 and 8 fill the third
    // column. A column is divided by its number of set bits, here 3, making blue the average of
    // the inputs. The blend of 1 replaces the old matrix completely.
    bits->colorBits((1 << 2) | (1 << 5) | (1 << 8), 1);
    const double t = 1.0 / 3;
    expectMatrix(*bits, {0, 0, t, 0, 0, 0, t, 0, 0, 0, t, 0, 0, 0, 0, 1});
    // Swap red and blue (bits 2 and 6) halfway: rows mix half of each.
    auto swap = Matrix::I();
    // Bit 4 keeps green in its place: half of the old 1 plus half of the new 1 is still 1.
    swap->colorBits((1 << 2) | (1 << 6) | (1 << 4), 0.5);
    expectMatrix(*swap, {0.5, 0, 0.5, 0, 0, 1, 0, 0, 0.5, 0, 0.5, 0, 0, 0, 0, 1});
}

TEST(GeomMatrix, TmpMayBeAnOperand) {
    // `tmp` is a static matrix whose contents outlive each use, so it is reset before anything is
    // appended. The half turn then carries the move from x = 1 to x = -1.
    Matrix::tmp.identity();
    Matrix::tmp.translate(1, 0, 0);
    Matrix::tmp.rotate(0, 0, M_PI);
    EXPECT_NEAR(Matrix::tmp._41, -1, 1e-12);
    EXPECT_NEAR(Matrix::tmp._11, -1, 1e-12);
}

TEST(GeomMatrix, RegisteredFieldsInOrder) {
    auto* c = rt::resolveClass(rt::String("h3d.Matrix"));
    // Stops the test here if the name is not registered, before the class pointer is used.
    ASSERT_NE(c, nullptr);
    auto m = rt::createInstance(c, {});
    // Writes by name and reads back through the C++ member, which shows that both reach the same
    // storage.
    rt::setField(rt::Value(m), rt::String("_42"), rt::Value(2.5));
    EXPECT_EQ(m.cast<Matrix>()->_42, 2.5);
    // The arguments fill x, y, z and w in order, and the whole numbers among them are converted to
    // floating point.
    rt::Value args[] = {rt::Value(1), rt::Value(2), rt::Value(3), rt::Value(0.5)};
    auto v = rt::createInstance(rt::resolveClass(rt::String("h3d.Vector")), args);
    EXPECT_EQ(v.cast<Vector>()->w, 0.5);
    EXPECT_EQ(rt::getField(rt::Value(v), rt::String("z")).toFloat(), 3);
}

}  // namespace geom_matrix_test
