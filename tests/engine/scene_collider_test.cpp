// Triangle and object colliders: ray hits on the precomputed and buffer triangle tests (including
// their different edge and origin rules), groups, the cheap-first collider, an object collider
// answering in world units, and the collider a scene tree gathers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "h3d/col/Bounds.h"
#include "h3d/col/ObjectCollider.h"
#include "h3d/col/Polygon.h"
#include "h3d/col/Ray.h"
#include "h3d/col/Sphere.h"
#include "h3d/scene/Object.h"

namespace scene_collider_test {

using namespace h3d::col;
using rt::Ref;

namespace {

// The triangle (0,0,0) (1,0,0) (0,1,0), normal +z, as both collider kinds.
const std::vector<float> kTri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const std::vector<uint16_t> kIdx = {0, 1, 2};

Ref<Ray> ray(double px, double py, double pz, double lx, double ly, double lz) {
    auto r = rt::create<Ray>();
    r->set(px, py, pz, lx, ly, lz);
    return r;
}

// A collider that answers a fixed distance and counts its calls.
class Fixed : public rt::Object, public Collider {
public:
    double answer = -1;
    int calls = 0;
    void construct(double a) { answer = a; }
    double rayIntersection(const Ray&, bool) override {
        calls++;
        return answer;
    }
};

// An object whose local collider is the given one.
class Shaped : public h3d::scene::Object {
public:
    ColliderRef shape;
    ColliderRef getLocalCollider() override { return shape; }
};

}  // namespace

TEST(SceneCollider, TriangleHitsAndEdgeRules) {
    auto poly = rt::create<Polygon>();
    poly->addBuffers(kTri, kIdx);
    auto buf = rt::create<PolygonBuffer>();
    buf->setData(kTri, kIdx);
    struct Row {
        const char* what;
        double px, py, pz, lx, ly, lz;
        double polygon, buffer;  // -1: no hit
    };
    const Row rows[] = {
        {"from the front", 0.25, 0.25, 1, 0, 0, -1, 1, 1},
        {"from behind", 0.25, 0.25, -1, 0, 0, 1, -1, -1},
        {"outside the triangle", 0.75, 0.75, 1, 0, 0, -1, -1, -1},
        {"on the long edge (u + w = 1)", 0.5, 0.5, 1, 0, 0, -1, -1, 1},
        {"on the edge along x", 0.5, 0, 1, 0, 0, -1, 1, 1},
        {"on the first corner", 0, 0, 1, 0, 0, -1, 1, 1},
        {"origin on the plane", 0.25, 0.25, 0, 0, 0, -1, 0, -1},
        {"parallel to the plane", 0.25, 0.25, 1, 1, 0, 0, -1, -1},
        {"slanted, length 1", 0.25 - 0.6, 0.25, 0.8, 0.6, 0, -0.8, 1, 1},
    };
    for (auto& r : rows) {
        auto rr = ray(r.px, r.py, r.pz, r.lx, r.ly, r.lz);
        EXPECT_NEAR(poly->rayIntersection(*rr, false), r.polygon, 1e-6) << r.what;
        EXPECT_NEAR(buf->rayIntersection(*rr, true), r.buffer, 1e-6) << r.what;
    }
}

TEST(SceneCollider, NearestHitAndListBounds) {
    // Two stacked triangles at z 0 and z 2 (the second added last, so tested first).
    std::vector<float> v = kTri;
    for (int i = 0; i < 3; i++) v.insert(v.end(), {kTri[i * 3], kTri[i * 3 + 1], 2});
    std::vector<uint16_t> idx = {0, 1, 2, 3, 4, 5};
    auto r = ray(0.25, 0.25, 5, 0, 0, -1);
    auto poly = rt::create<Polygon>();
    poly->addBuffers(v, idx);
    EXPECT_NEAR(poly->rayIntersection(*r, false), 3, 1e-9);  // the last triangle added comes first
    EXPECT_NEAR(poly->rayIntersection(*r, true), 3, 1e-9);
    std::vector<uint16_t> rev = {3, 4, 5, 0, 1, 2};
    auto poly2 = rt::create<Polygon>();
    poly2->addBuffers(v, rev);
    EXPECT_NEAR(poly2->rayIntersection(*r, false), 5, 1e-9);
    EXPECT_NEAR(poly2->rayIntersection(*r, true), 3, 1e-9);

    auto buf = rt::create<PolygonBuffer>();
    buf->setData(v, idx);
    EXPECT_NEAR(buf->rayIntersection(*r, false), 5, 1e-6);
    EXPECT_NEAR(buf->rayIntersection(*r, true), 3, 1e-6);

    // Triangle counts from the start index; out-of-range indices and positions read as 0.
    struct Count { int start, count, want; };
    for (Count c : {Count{3, -1, 3}, Count{0, -1, 4}, Count{0, 2, 2}, Count{12, -1, 0}}) {
        auto b = rt::create<PolygonBuffer>();
        b->setData(v, std::vector<uint16_t>(12, 0), c.start, c.count);
        EXPECT_EQ(b->triCount, c.want) << c.start << "," << c.count;
    }
    auto shortList = rt::create<Polygon>();
    shortList->addBuffers(std::vector<float>{1, 0, 0}, std::vector<uint16_t>{0, 7, 9});  // corners 1 and 2 read 0
    ASSERT_TRUE(shortList->triPlanes);
    EXPECT_EQ(shortList->triPlanes->p0x, 1);
    EXPECT_EQ(shortList->triPlanes->d1x, -1);
    auto far = rt::create<PolygonBuffer>();
    far->setData(kTri, {0, 1, 2}, 1, 1);  // the index beyond the list reads 0: corners 1, 2, 0
    EXPECT_NEAR(far->rayIntersection(*ray(0.1, 0.1, 1, 0, 0, -1), true), 1, 1e-6);
}

TEST(SceneCollider, GroupsAndCheapFirst) {
    auto five = rt::create<Fixed>(5.0), two = rt::create<Fixed>(2.0), miss = rt::create<Fixed>(-1.0);
    auto g = rt::create<GroupCollider>(std::vector<ColliderRef>{miss.get(), five.get(), two.get()});
    auto r = ray(0, 0, 0, 1, 0, 0);
    EXPECT_EQ(g->rayIntersection(*r, false), 5);
    EXPECT_EQ(g->rayIntersection(*r, true), 2);
    EXPECT_EQ(rt::create<GroupCollider>()->rayIntersection(*r, true), -1);

    auto exact = rt::create<Fixed>(4.0);
    auto o1 = rt::create<OptimizedCollider>(ColliderRef(miss.get()), ColliderRef(exact.get()));
    EXPECT_EQ(o1->rayIntersection(*r, true), -1);
    EXPECT_EQ(exact->calls, 0);  // the exact shape is not asked after a miss
    auto o2 = rt::create<OptimizedCollider>(ColliderRef(five.get()), ColliderRef(exact.get()));
    EXPECT_EQ(o2->rayIntersection(*r, true), 4);
}

TEST(SceneCollider, ObjectColliderAnswersInWorldUnits) {
    auto unit = rt::create<Sphere>(0.0, 0.0, 0.0, 1.0);
    struct Row {
        const char* what;
        double scale, x;      // the object's uniform scale and x position
        double px, py, lx;    // the world ray along x
        double want;
    };
    const Row rows[] = {
        {"identity", 1, 0, -5, 0, 1, 4},
        {"scaled by 2", 2, 0, -5, 0, 1, 3},  // surface at x = -2
        {"moved to x 10", 1, 10, 0, 0, 1, 9},
        {"ray of length 2 still in world units", 2, 0, -5, 0, 2, 3},
        {"miss", 1, 0, -5, 3, 1, -1},
    };
    for (auto& row : rows) {
        auto o = rt::create<Shaped>();
        o->shape = unit.get();
        o->setScale(row.scale);
        o->set_x(row.x);
        auto c = o->getGlobalCollider();
        ASSERT_TRUE(c);
        auto r = ray(row.px, row.py, 0, row.lx, 0, 0);
        EXPECT_NEAR(c->rayIntersection(*r, true), row.want, 1e-9) << row.what;
        EXPECT_EQ(r->px, row.px) << row.what;  // the caller's ray is unchanged
        EXPECT_EQ(r->lx, row.lx) << row.what;
    }
    // A local hit at distance 1 inside an object scaled by 2 is 2 world units away.
    auto tri = rt::create<Polygon>();
    tri->addBuffers(kTri, kIdx);
    auto o = rt::create<Shaped>();
    o->shape = tri.get();
    o->setScale(2);
    EXPECT_NEAR(o->getGlobalCollider()->rayIntersection(*ray(0.5, 0.5, 2, 0, 0, -1), true), 2, 1e-9);
}

TEST(SceneCollider, TreeGathersItsColliders) {
    auto a = rt::create<Fixed>(3.0), b = rt::create<Fixed>(1.0);
    auto root = rt::create<h3d::scene::Object>();
    EXPECT_FALSE(root->getCollider());
    auto one = rt::create<Shaped>();
    one->shape = a.get();
    root->addChild(one);
    auto only = root->getCollider();
    ASSERT_TRUE(only);
    EXPECT_TRUE(dynamic_cast<ObjectCollider*>(only.get())) << "a single collider is returned itself";

    // Nested groups flatten: root -> [one, mid -> [two, three]].
    auto mid = rt::create<h3d::scene::Object>();
    auto two = rt::create<Shaped>(), three = rt::create<Shaped>();
    two->shape = b.get();
    three->shape = a.get();
    mid->addChild(two);
    mid->addChild(three);
    root->addChild(mid);
    auto all = root->getCollider();
    auto* g = dynamic_cast<GroupCollider*>(all.get());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->colliders.size(), 3u);
    EXPECT_EQ(all->rayIntersection(*ray(0, 0, 0, 1, 0, 0), true), 1);
    mid->set_noCollide(true);
    EXPECT_TRUE(dynamic_cast<ObjectCollider*>(root->getCollider().get()));
}

}  // namespace scene_collider_test
