// 3D boxes, rays, spheres and frustums; 2D points, boxes and matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "h2d/col/Bounds.h"
#include "h2d/col/Matrix.h"
#include "h2d/col/Point.h"
#include "h3d/Matrix.h"
#include "h3d/col/Bounds.h"
#include "h3d/col/Frustum.h"
#include "h3d/col/Point.h"
#include "h3d/col/Ray.h"
#include "h3d/col/Sphere.h"
#include "rt/Class.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace geom_bounds_test {

using h3d::Matrix;
using namespace h3d::col;

namespace {

// The six values are stored exactly as given, with no sorting of minimum and maximum, so a test
// can build an inverted box by passing a minimum above its maximum.
rt::Ref<Bounds> box(double x0, double y0, double z0, double x1, double y1, double z1) {
    auto b = rt::create<Bounds>();
    b->xMin = x0, b->yMin = y0, b->zMin = z0, b->xMax = x1, b->yMax = y1, b->zMax = z1;
    return b;
}

// The tolerance is absolute. At 1e20 neighbouring doubles lie 16384 apart, so for the bounds of an
// empty box this amounts to exact equality.
void expectBox(const Bounds& b, double x0, double y0, double z0, double x1, double y1, double z1) {
    EXPECT_NEAR(b.xMin, x0, 1e-12);
    EXPECT_NEAR(b.yMin, y0, 1e-12);
    EXPECT_NEAR(b.zMin, z0, 1e-12);
    EXPECT_NEAR(b.xMax, x1, 1e-12);
    EXPECT_NEAR(b.yMax, y1, 1e-12);
    EXPECT_NEAR(b.zMax, z1, 1e-12);
}

// A perspective-like view-projection for the row convention: looks down +z, w = z.
void perspective(Matrix& m) {
    // Clears what the matrix held, since the next line sets only five of the sixteen values.
    m.zero();
    // (x, y, z, 1) × M gives (x, y, z - 1, z), so (0, 0, 5) becomes (0, 0, 4, 5). The left plane
    // is therefore x + z = 0 and the bottom plane y + z = 0.
    m._11 = 1, m._22 = 1, m._33 = 1, m._34 = 1, m._43 = -1;
}

}  // namespace

TEST(GeomBounds, EmptyUnionAndIntersection) {
    auto b = rt::create<Bounds>();
    EXPECT_TRUE(b->isEmpty());
    // The minimum starts high and the maximum low, so the first point added replaces both and the
    // box collapses onto that point.
    EXPECT_EQ(b->xMin, 1e20);
    EXPECT_EQ(b->zMax, -1e20);
    b->addPoint(1, 2, 3);
    expectBox(*b, 1, 2, 3, 1, 2, 3);
    EXPECT_FALSE(b->isEmpty());

    // The empty box is the unit of union; a union holds both boxes.
    auto u = rt::create<Bounds>();
    u->addBounds(*box(0, 0, 0, 1, 1, 1));
    expectBox(*u, 0, 0, 0, 1, 1, 1);
    // This box is flat on z (0.5 to 0.5) and still counts in the union: x grows down to -1 and y
    // up to 3, while z stays 0 to 1.
    u->addBounds(*box(-1, 0.5, 0.5, 0.5, 3, 0.5));
    expectBox(*u, -1, 0, 0, 1, 3, 1);
    u->addBounds(*rt::create<Bounds>());
    expectBox(*u, -1, 0, 0, 1, 3, 1);

    // `want` lists the three minimums, then the three maximums. A box is empty only when a minimum
    // is strictly above its maximum, so a single shared point is not empty.
    struct Case {
        rt::Ref<Bounds> a, b;
        double want[6];
        bool empty;
    } cases[] = {
        {box(0, 0, 0, 2, 2, 2), box(1, 1, 1, 3, 3, 3), {1, 1, 1, 2, 2, 2}, false},
        {box(0, 0, 0, 1, 1, 1), box(2, 0, 0, 3, 1, 1), {2, 0, 0, 1, 1, 1}, true},  // min above max
        {box(0, 0, 0, 1, 1, 1), box(1, 1, 1, 2, 2, 2), {1, 1, 1, 1, 1, 1}, false},  // touching: a point
        {box(0, 0, 0, 1, 1, 1), rt::create<Bounds>(), {1e20, 1e20, 1e20, -1e20, -1e20, -1e20}, true},
    };
    for (auto& c : cases) {
        Bounds r;
        r.construct();
        r.intersection(*c.a, *c.b);
        expectBox(r, c.want[0], c.want[1], c.want[2], c.want[3], c.want[4], c.want[5]);
        EXPECT_EQ(r.isEmpty(), c.empty);
    }
    // The receiver is also the first operand. On y, 0..2 meets -1..1 and leaves 0..1.
    auto self = box(0, 0, 0, 2, 2, 2);
    self->intersection(*self, *box(1, -1, 1, 5, 1, 5));
    expectBox(*self, 1, 0, 1, 2, 1, 2);

    auto s = box(0, 0, 0, 2, 2, 2);
    // Scaling keeps the centre: 0..2 has centre 1 and half size 1, which doubles to 2 and gives
    // -1..3.
    s->scaleCenter(2);
    expectBox(*s, -1, -1, -1, 3, 3, 3);
}

TEST(GeomBounds, TransformUnderAMatrix) {
    // The rotation takes (x, y) to (-y, x), so x 0..2 and y 0..1 become x -1..0 and y 0..2. The
    // move by 10, appended after it, then gives x 9..10.
    Matrix m;
    m.identity();
    m.rotate(0, 0, M_PI / 2);
    m.translate(10, 0, 0);
    auto b = box(0, 0, 0, 2, 1, 1);
    b->transform(m);
    expectBox(*b, 9, 0, 0, 10, 2, 1);

    // A fully empty box must come through unchanged. If its corners were rotated like ordinary
    // points, the new minimum would be the smallest of them and the box would turn huge instead of
    // empty.
    auto e = rt::create<Bounds>();
    e->transform(m);
    EXPECT_EQ(e->xMin, 1e20);
    EXPECT_EQ(e->xMax, -1e20);

    // Empty on x only: still transformed, the inverted axis spanning the moved corners.
    auto half = box(1e20, 0, 0, -1e20, 1, 1);
    // isEmpty() is already true when one axis is inverted, yet transform() skips only the box that
    // is inverted throughout. The + 1 in the expected x values is lost to rounding at 1e20, so
    // those checks really test that the two signs have swapped.
    Matrix t;
    t.identity();
    t.translate(1, 0, 0);
    half->transform(t);
    EXPECT_EQ(half->xMin, -1e20 + 1);
    EXPECT_EQ(half->xMax, 1e20 + 1);
    EXPECT_EQ(half->yMax, 1);
}

TEST(GeomBounds, RayHits) {
    auto unit = box(0, 0, 0, 1, 1, 1);
    // The result is the ray parameter where the line enters the box, in units of the direction's
    // length. A miss gives -1, but an entry behind the origin is negative too: for the box behind,
    // x = 1 is reached at -2 and x = 0 at -1, and the smaller value is returned.
    struct Case {
        const char* name;
        double p[3], l[3], want;
    } cases[] = {
        {"hits the front face", {-1, 0.5, 0.5}, {1, 0, 0}, 1},
        {"box behind the origin", {-1, 0.5, 0.5}, {-1, 0, 0}, -2},
        {"starts inside", {0.5, 0.5, 0.5}, {1, 0, 0}, -0.5},
        {"parallel, outside the slab", {-1, 2, 0.5}, {1, 0, 0}, -1},
        {"misses diagonally", {-1, -1, 0.5}, {1, -1, 0}, -1},
        {"diagonal into a corner", {-1, -1, -1}, {1, 1, 1}, 1},
        {"direction of length 2 counts lengths", {-3, 0.5, 0.5}, {2, 0, 0}, 1.5},
    };
    for (auto& c : cases) {
        Ray r;
        r.set(c.p[0], c.p[1], c.p[2], c.l[0], c.l[1], c.l[2]);
        EXPECT_NEAR(unit->rayIntersection(r, true), c.want, 1e-12) << c.name;
    }

    auto sphere = rt::create<Sphere>(0, 0, 0, 1);
    // With radius 1, a start at x = -3 meets the sphere at x = -1 after 2 units. From the centre
    // the first crossing is also at x = -1, so that result equals the value for a miss.
    struct SCase {
        const char* name;
        double p[3], want;
    } scases[] = {
        {"head-on", {-3, 0, 0}, 2},
        {"passes above", {-3, 2, 0}, -1},
        {"grazes", {-3, 1, 0}, 3},
        {"from inside: the crossing behind", {0, 0, 0}, -1},
    };
    for (auto& c : scases) {
        Ray r;
        r.set(c.p[0], c.p[1], c.p[2], 1, 0, 0);
        EXPECT_NEAR(sphere->rayIntersection(r, false), c.want, 1e-12) << c.name;
    }
    // Both shapes answer through the collider interface.
    Collider* colliders[] = {unit.get(), sphere.get()};
    Ray r;
    r.set(-5, 0.5, 0.5, 1, 0, 0);
    EXPECT_NEAR(colliders[0]->rayIntersection(r, true), 5, 1e-12);
    EXPECT_GT(colliders[1]->rayIntersection(r, true), 0);
    EXPECT_TRUE(rt::isOfType(rt::Value(rt::Ref<rt::Object>(unit)), &Collider::staticClass()));
}

TEST(GeomBounds, RayAndPointNormalize) {
    // The first direction has length 1e-6 and becomes zero instead of a unit vector, so callers
    // must expect a zero direction after normalize(). Ray and Point share the table because they
    // follow the same rule.
    struct Case {
        double in[3], out[3];
    } cases[] = {
        {{0, 0, 0.000001}, {0, 0, 0}},
        {{0, 3, 4}, {0, 0.6, 0.8}},
        {{1, 0, 0}, {1, 0, 0}},
    };
    for (auto& c : cases) {
        Ray r;
        r.set(0, 0, 0, c.in[0], c.in[1], c.in[2]);
        r.normalize();
        EXPECT_NEAR(r.lx, c.out[0], 1e-15);
        EXPECT_NEAR(r.ly, c.out[1], 1e-15);
        EXPECT_NEAR(r.lz, c.out[2], 1e-15);
        Point p;
        p.construct(c.in[0], c.in[1], c.in[2]);
        p.normalize();
        EXPECT_NEAR(p.z, c.out[2], 1e-15);
    }
}

TEST(GeomBounds, FrustumCulling) {
    Matrix m;
    perspective(m);
    // The left plane keeps x + z >= 0. The far left box reaches at most -10 + 5 = -5 and is
    // culled, while the straddling one reaches 0 + 5 and is kept.
    struct Case {
        const char* name;
        rt::Ref<Bounds> b;
        bool in;
    } cases[] = {
        {"ahead", box(-0.5, -0.5, 4, 0.5, 0.5, 5), true},
        {"behind the camera", box(-0.5, -0.5, -5, 0.5, 0.5, -4), false},
        {"far to the left", box(-20, -0.5, 4, -10, 0.5, 5), false},
        {"straddles the left plane", box(-20, -0.5, 4, 0, 0.5, 5), true},
        {"below", box(-0.5, -30, 4, 0.5, -20, 5), false},
    };
    for (auto& c : cases) EXPECT_EQ(c.b->inFrustum(m), c.in) << c.name;

    auto f = rt::create<Frustum>(m);
    EXPECT_TRUE(f->checkNearFar);
    // Plane normals have unit length, which lets hasSphere() compare a plane distance directly
    // with a radius. Only nx and nz are summed because this matrix gives the left plane no y part.
    EXPECT_NEAR(f->pleft->nx * f->pleft->nx + f->pleft->nz * f->pleft->nz, 1, 1e-12);
    Sphere s;
    s.construct(0, 0, 5, 1);
    EXPECT_TRUE(f->hasSphere(s));
    s.set(-20, 0, 5, 1);
    EXPECT_FALSE(f->hasSphere(s));
    // Exactly at distance -r from the left plane: kept.
    const Plane& pl = *f->pleft;
    s.set(0, 0, 5, 1);
    double dist = pl.distance(0, 0, 5);
    // Moves the centre back along the plane normal by dist + 1, so its distance becomes dist -
    // (dist + 1) = -1.
    s.set(-(dist + 1) * pl.nx, 0, 5 - (dist + 1) * pl.nz, 1);
    EXPECT_NEAR(pl.distance(s.x, s.y, s.z), -1, 1e-12);
    // Takes the radius from the measured distance, so that rounding in the move above cannot push
    // the sphere past the limit being tested.
    s.set(s.x, s.y, s.z, -pl.distance(s.x, s.y, s.z));
    EXPECT_TRUE(f->hasSphere(s));
    // Behind the near plane only matters with checkNearFar.
    s.set(0, 0, -5, 1);
    EXPECT_FALSE(f->hasSphere(s));

    Sphere around;
    // The sphere is centred on the box, and its radius is half the diagonal: sqrt(4 + 4 + 1) / 2 =
    // 1.5.
    box(0, 0, 0, 2, 2, 1)->sphereInto(around);
    EXPECT_DOUBLE_EQ(around.x, 1);
    EXPECT_DOUBLE_EQ(around.z, 0.5);
    EXPECT_DOUBLE_EQ(around.r, 1.5);
}

TEST(Geom2d, BoundsOperations) {
    using B = h2d::col::Bounds;
    auto b = rt::create<B>();
    EXPECT_TRUE(b->isEmpty());
    EXPECT_EQ(b->yMin, 1e20);
    b->addPoint(3, -1);
    b->addPoint(1, 2);
    EXPECT_EQ(b->xMin, 1);
    EXPECT_EQ(b->xMax, 3);
    EXPECT_EQ(b->yMin, -1);

    // Each box is xMin, yMin, xMax, yMax. Unlike the 3D version, the 2D intersection returns a new
    // box and never leaves a maximum below its minimum: for the boxes apart, min(1, 3) = 1 is
    // raised to 2.
    struct Case {
        double a[4], b[4], want[4];
    } cases[] = {
        {{0, 0, 1, 1}, {2, 2, 3, 3}, {2, 2, 2, 2}},  // apart: zero size at the larger minimum
        {{0, 0, 2, 2}, {1, 1, 3, 3}, {1, 1, 2, 2}},
        {{0, 0, 4, 1}, {1, -5, 2, 5}, {1, 0, 2, 1}},
    };
    for (auto& c : cases) {
        B x, y;
        x.set(c.a[0], c.a[1], c.a[2], c.a[3]);
        y.set(c.b[0], c.b[1], c.b[2], c.b[3]);
        auto r = x.intersection(y);
        EXPECT_EQ(r->xMin, c.want[0]);
        EXPECT_EQ(r->yMin, c.want[1]);
        EXPECT_EQ(r->xMax, c.want[2]);
        EXPECT_EQ(r->yMax, c.want[3]);
    }

    B s;
    s.set(0, 0, 2, 4);
    s.scaleCenter(2);
    EXPECT_EQ(s.xMin, -1);
    EXPECT_EQ(s.yMin, -2);
    EXPECT_EQ(s.xMax, 3);
    EXPECT_EQ(s.yMax, 6);

    B r;
    r.set(1, 0, 2, 1);
    // The turn is about the origin, not the box's centre: x 1..2 and y 0..1 become x -1..0 and y
    // 1..2.
    r.rotate(M_PI / 2);
    EXPECT_NEAR(r.xMin, -1, 1e-12);
    EXPECT_NEAR(r.xMax, 0, 1e-12);
    EXPECT_NEAR(r.yMin, 1, 1e-12);
    EXPECT_NEAR(r.yMax, 2, 1e-12);

    B u;
    // addBounds() only widens what is there, so the box has to start out empty. set() above needs
    // no such step, as it gives all four edges.
    u.construct();
    u.addBounds(s);
    u.addBounds(r);
    EXPECT_EQ(u.xMin, -1);
    EXPECT_EQ(u.yMax, 6);
    EXPECT_TRUE(u.contains(0, 0));
    EXPECT_FALSE(u.contains(3, 0));  // max edge is outside
    EXPECT_TRUE(s.intersects(r));
}

TEST(Geom2d, MatrixOperations) {
    using M = h2d::col::Matrix;
    auto id = rt::create<M>();
    EXPECT_EQ(id->a, 1);
    EXPECT_EQ(id->d, 1);
    M m;
    m.construct();
    // The determinant is 2 × 3 - 1 × (-1) = 7, so this matrix can be inverted below.
    m.a = 2, m.b = 1, m.c = -1, m.d = 3, m.x = 5, m.y = -2;
    M r;
    r.multiply(*id, m);
    EXPECT_EQ(r.a, 2);
    EXPECT_EQ(r.c, -1);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, -2);
    r.multiply(m, *id);
    EXPECT_EQ(r.b, 1);
    EXPECT_EQ(r.d, 3);
    EXPECT_EQ(r.x, 5);

    // m1 then m2: move by (1, 0), then scale by 2.
    M t, s;
    t.construct(), s.construct();
    t.x = 1;
    s.a = 2, s.d = 2;
    // The origin goes to 1 and then to 2 in this order; with the operands swapped it stays at 0
    // under the scale and then moves to 1.
    r.multiply(t, s);
    EXPECT_EQ(r.transformX(0, 0), 2);
    r.multiply(s, t);
    EXPECT_EQ(r.transformX(0, 0), 1);

    M inv;
    inv.inverse(m);
    M back;
    back.multiply(m, inv);
    EXPECT_NEAR(back.a, 1, 1e-12);
    EXPECT_NEAR(back.b, 0, 1e-12);
    EXPECT_NEAR(back.x, 0, 1e-12);
    EXPECT_NEAR(back.y, 0, 1e-12);
    EXPECT_NEAR(back.d, 1, 1e-12);
    m.invert();
    EXPECT_EQ(m.a, inv.a);
    EXPECT_EQ(m.x, inv.x);
    EXPECT_EQ(m.y, inv.y);

    M sing;
    sing.construct();
    sing.a = 0;
    // With a = 0 the determinant is 0, and the division leaves infinities or NaN in all six
    // values. Nothing is reported, so a caller has to check for this itself.
    sing.invert();
    for (double v : {sing.a, sing.b, sing.c, sing.d, sing.x, sing.y}) EXPECT_FALSE(std::isfinite(v));
}

}  // namespace geom_bounds_test
