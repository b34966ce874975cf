// Geometric primitives: triangle counts, normals, unindexing, the sphere's and cube's layouts and
// colliders, and the polygon's vertex layout.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "h3d/col/Bounds.h"
#include "h3d/col/Ray.h"
#include "h3d/col/Sphere.h"
#include "h3d/prim/Cube.h"
#include "h3d/prim/Polygon.h"
#include "h3d/prim/Sphere.h"

namespace scene_prim_test {

using h3d::col::Point;
using h3d::prim::Cube;
using h3d::prim::Polygon;
using h3d::prim::Sphere;
using rt::Ref;

namespace {

Polygon::Points pts(std::initializer_list<std::array<double, 3>> list) {
    Polygon::Points out;
    for (auto& p : list) out.push_back(rt::create<Point>(p[0], p[1], p[2]));
    return out;
}

}  // namespace

TEST(ScenePrim, TriangleCountsAndUnindex) {
    auto six = pts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_EQ(rt::create<Polygon>(six)->triCount(), 2);
    EXPECT_EQ(rt::create<Polygon>(six, std::vector<uint16_t>(9, 0))->triCount(), 3);

    // An index list as long as the points: nothing changes, even when it reorders them.
    auto same = rt::create<Polygon>(six, std::vector<uint16_t>{5, 4, 3, 2, 1, 0});
    same->unindex();
    ASSERT_TRUE(same->idx);
    EXPECT_EQ(same->points[0]->x, 0);

    // A square of 4 points and 6 indices: 6 copied points, no index list.
    auto sq = rt::create<Polygon>(pts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), std::vector<uint16_t>{0, 1, 2, 1, 3, 2});
    sq->addNormals();
    sq->unindex();
    EXPECT_FALSE(sq->idx);
    ASSERT_EQ(sq->points.size(), 6u);
    EXPECT_EQ(sq->points[4]->x, 1);
    EXPECT_EQ(sq->points[4]->y, 1);
    ASSERT_EQ(sq->normals->size(), 6u);
    EXPECT_NE(sq->points[1].get(), sq->points[3].get()) << "copies, not shared points";
}

TEST(ScenePrim, Normals) {
    // A flat square of two triangles: four equal unit normals (+z).
    auto sq = rt::create<Polygon>(pts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), std::vector<uint16_t>{0, 1, 2, 1, 3, 2});
    sq->addNormals();
    for (auto& n : *sq->normals) {
        EXPECT_NEAR(n->x, 0, 1e-12);
        EXPECT_NEAR(n->z, 1, 1e-12);
    }
    // Three collinear points: zero normals.
    auto flat = rt::create<Polygon>(pts({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}));
    flat->addNormals();
    for (auto& n : *flat->normals) EXPECT_EQ(n->x * n->x + n->y * n->y + n->z * n->z, 0);

    // The unit cube's corner normals point out between its three faces.
    auto c = rt::create<Cube>();
    c->addNormals();
    const Point& n0 = *(*c->normals)[0];  // corner (0, 0, 0)
    EXPECT_NEAR(n0.x, -1 / std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(n0.y, -1 / std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(n0.z, -1 / std::sqrt(3.0), 1e-9);
    const Point& n7 = *(*c->normals)[7];  // corner (1, 1, 1)
    EXPECT_NEAR(n7.x, 1 / std::sqrt(3.0), 1e-9);

    // Sphere normals stay unit vectors from the centre after the points are moved or scaled.
    auto s = rt::create<Sphere>(2.0, 8, 6);
    s->addNormals();
    s->translate(5, 0, 0);
    s->scale(3);
    const Point& top = *(*s->normals)[0];
    EXPECT_NEAR(top.z, 1, 1e-12);
    EXPECT_NEAR(top.x, 0, 1e-12);
}

TEST(ScenePrim, SphereAndCubeLayouts) {
    auto s = rt::create<Sphere>();
    EXPECT_EQ(s->points.size(), 63u);
    EXPECT_EQ(s->triCount(), 80);
    EXPECT_NEAR(s->points[0]->z, 1, 1e-12);    // row 0: the +z pole
    EXPECT_NEAR(s->points[62]->z, -1, 1e-12);  // last row: the -z pole
    s->addUVs();
    EXPECT_EQ(s->uvs->size(), 63u);
    EXPECT_EQ((*s->uvs)[0]->u, 1);
    EXPECT_EQ((*s->uvs)[62]->v, 1);

    auto c = rt::create<Cube>(2.0, 2.0, 2.0, true);
    auto b = c->getBounds();
    EXPECT_EQ(b->xMin, -1);
    EXPECT_EQ(b->zMax, 1);
    auto col = c->getCollider();
    auto* box = dynamic_cast<h3d::col::Bounds*>(col.get());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->xMin, -1);
    EXPECT_EQ(box->yMax, 1);

    auto u = rt::create<Cube>();
    u->addNormals();
    u->addUniformUVs(2);
    EXPECT_EQ(u->points.size(), 36u);
    EXPECT_EQ(u->normals->size(), 36u);
    EXPECT_EQ(u->uvs->size(), 36u);
    EXPECT_EQ((*u->uvs)[0]->u, 2);  // triangle 1, first corner: (sX, sZ) times 2
    EXPECT_EQ(u->stride(), 8);
    EXPECT_EQ(u->vertexData().size(), 36u * 8);

    // The sphere's collider follows its translation and scale.
    auto sc = rt::create<Sphere>(1.0, 8, 6);
    sc->translate(3, 0, 0);
    sc->scale(2);
    auto sph = sc->getCollider();
    auto* sp = dynamic_cast<h3d::col::Sphere*>(sph.get());
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->x, 3);
    EXPECT_EQ(sp->r, 2);
}

}  // namespace scene_prim_test
