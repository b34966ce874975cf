// Polygon triangulation: exact ear order on small inputs, coverage (winding and area) with and
// without holes, the hashed path against the plain one, and degenerate input that must end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "hxd/earcut/Earcut.h"
#include "rt/Error.h"

namespace earcut_test {

using hxd::earcut::Earcut;

namespace {

struct P {
    double x, y;
};
using Poly = std::vector<P>;

double turn(const P& p, const P& q, const P& r) { return (q.y - p.y) * (r.x - q.x) - (q.x - p.x) * (r.y - q.y); }

// Signed area by the shoelace formula over [start, end).
double ringArea(const Poly& pts, int start, int end) {
    double s = 0;
    for (int i = start, j = end - 1; i < end; j = i++) s += pts[j].x * pts[i].y - pts[i].x * pts[j].y;
    return s / 2;
}

// The area the triangles should cover: the outer ring minus its holes.
double expectedArea(const Poly& pts, const std::vector<int>& holes) {
    int outerEnd = holes.empty() ? int(pts.size()) : holes[0];
    double a = std::fabs(ringArea(pts, 0, outerEnd));
    for (size_t k = 0; k < holes.size(); k++)
        a -= std::fabs(ringArea(pts, holes[k], k + 1 < holes.size() ? holes[k + 1] : int(pts.size())));
    return a;
}

// Checks the result's shape and every triangle's winding; returns the covered area.
double checkTriangles(const Poly& pts, const std::vector<int>& tris) {
    EXPECT_EQ(tris.size() % 3, 0u);
    double area = 0;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        for (int k = 0; k < 3; k++) {
            EXPECT_GE(tris[t + k], 0);
            EXPECT_LT(tris[t + k], int(pts.size()));
        }
        double tr = turn(pts[tris[t]], pts[tris[t + 1]], pts[tris[t + 2]]);
        EXPECT_LE(tr, 0) << "triangle " << t / 3 << " winds the wrong way";
        area += -tr / 2;
    }
    return area;
}

Poly circle(int n, double cx, double cy, double r, bool reverse = false) {
    Poly p;
    for (int k = 0; k < n; k++) {
        double a = 2 * M_PI * (reverse ? n - k : k) / n;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

// A star whose points alternate between two radii: concave everywhere.
Poly star(int n, double cx, double cy, double r1, double r2) {
    Poly p;
    for (int k = 0; k < n; k++) {
        double a = 2 * M_PI * k / n, r = k % 2 ? r2 : r1;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

Poly join(Poly a, const Poly& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int> cut(const Poly& pts, const std::vector<int>* holes = nullptr) {
    Earcut e;
    return e.triangulate(pts, holes);
}

}  // namespace

TEST(Earcut, SmallInputsGiveTheEarsInTheirExactOrder) {
    const Poly square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Case {
        const char* name;
        Poly pts;
        std::vector<int> expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"two points", {{0, 0}, {1, 1}}, {}},
        // Linked in order; the first ear is at the last point, then the cut skips a node.
        {"square", square, {2, 3, 0, 0, 1, 2}},
        // The other winding is linked backwards, so the same ears come out.
        {"square reversed", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {1, 0, 3, 3, 2, 1}},
        {"triangle", {{0, 0}, {4, 0}, {0, 4}}, {1, 2, 0}},
        // L-shaped hexagon: the reflex corner (1,1) is never an ear.
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {4, 5, 0, 0, 1, 2, 3, 4, 0, 0, 2, 3}},
        // A point in the middle of an edge and a repeated point are cleaned away first; cleaning
        // ends on the node before the last removal, where cutting starts.
        {"mid-edge and duplicate", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {2, 2}, {0, 2}}, {0, 2, 4, 4, 5, 0}},
    };
    for (auto& c : cases) {
        auto tris = cut(c.pts);
        EXPECT_EQ(tris, c.expected) << c.name;
        if (!c.pts.empty()) {
            EXPECT_NEAR(checkTriangles(c.pts, tris), expectedArea(c.pts, {}), 1e-9) << c.name;
        }
    }
}

TEST(Earcut, TrianglesCoverThePolygonMinusItsHoles) {
    Poly square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Poly hole{{3, 3}, {3, 7}, {7, 7}, {7, 3}};
    Poly holeLeft{{1, 1}, {1, 4}, {4, 4}, {4, 1}};
    Poly holeRight{{6, 5}, {9, 5}, {9, 9}, {6, 9}};
    // A concave comb: five teeth of width 1 on a bar, separated by gaps of width 1.
    Poly comb{{0, 0}, {9, 0}};
    for (int k = 4; k >= 0; k--) {
        comb.push_back({2.0 * k + 1, 3});
        comb.push_back({2.0 * k, 3});
        if (k) {
            comb.push_back({2.0 * k, 1});
            comb.push_back({2.0 * k - 1, 1});
        }
    }
    struct Case {
        const char* name;
        Poly pts;
        std::vector<int> holes;
        size_t triangles;  // 0: only the area is checked
    } cases[] = {
        {"one hole", join(square, hole), {4}, 8},
        {"two holes", join(join(square, holeLeft), holeRight), {4, 8}, 14},
        {"two holes given right first", join(join(square, holeRight), holeLeft), {4, 8}, 14},
        {"comb", comb, {}, comb.size() - 2},
        {"star", star(40, 0, 0, 10, 4), {}, 38},
        {"star with a hole", join(star(40, 0, 0, 10, 6), circle(12, 0, 0, 2)), {40}, 0},
        {"hashed circle with two holes", join(join(circle(200, 0, 0, 100), circle(30, -40, 0, 20)), circle(30, 40, 0, 20)),
         {200, 230}, 0},
    };
    for (auto& c : cases) {
        auto tris = cut(c.pts, &c.holes);
        if (c.triangles) {
            EXPECT_EQ(tris.size(), 3 * c.triangles) << c.name;
        }
        EXPECT_NEAR(checkTriangles(c.pts, tris), expectedArea(c.pts, c.holes), 1e-6 * expectedArea(c.pts, {})) << c.name;
    }
}

TEST(Earcut, OneHoleSquareUsesEveryCornerAndNoHoleInterior) {
    Poly pts = join({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}});
    std::vector<int> holes{4};
    auto tris = cut(pts, &holes);
    std::vector<int> uses(pts.size());
    for (int i : tris) uses[i]++;
    for (size_t i = 0; i < pts.size(); i++) EXPECT_GT(uses[i], 0) << i;
}

// Above 80 points the ear test walks the z-order list; it must find the same ears as the full
// walk. A hole far to the left of the polygon has no bridge and is dropped, but its points count:
// with a small one the outline is cut plain, with a large one hashed.
TEST(Earcut, HashedAndPlainCutsAgree) {
    for (auto outline : {circle(60, 0, 0, 50), star(70, 0, 0, 50, 20), star(76, 5, 3, 30, 29)}) {
        std::vector<int> farHole{int(outline.size())};
        Poly plain = join(outline, circle(3, -1000, 0, 10));
        Poly hashed = join(outline, circle(30, -1000, 0, 10));
        ASSERT_LE(plain.size(), 80u);
        ASSERT_GT(hashed.size(), 80u);
        auto tris = cut(plain, &farHole);
        EXPECT_EQ(tris.size(), 3 * (outline.size() - 2));
        EXPECT_EQ(tris, cut(hashed, &farHole));
    }
}

TEST(Earcut, EightyOnePointsHashAndEightyDoNot) {
    // Both convex: both ways cut the same ears in the same order, one position shifted.
    for (int n : {80, 81}) {
        Poly c = circle(n, 0, 0, 10);
        auto tris = cut(c);
        ASSERT_EQ(tris.size(), size_t(3 * (n - 2))) << n;
        EXPECT_EQ((std::vector<int>(tris.begin(), tris.begin() + 6)),
                  (std::vector<int>{n - 2, n - 1, 0, 0, 1, 2}))
            << n;
        EXPECT_NEAR(checkTriangles(c, tris), std::fabs(ringArea(c, 0, n)), 1e-9) << n;
    }
}

TEST(Earcut, DegenerateInputEndsWithoutTriangles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Poly pts;
        std::vector<int> holes;
    } cases[] = {
        {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}},
        {"one point repeated", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {}},
        {"there and back", {{0, 0}, {4, 0}, {8, 0}, {4, 0}}, {}},
        {"NaN", {{0, 0}, {1, 0}, {nan, 1}, {0, 1}}, {}},
        {"infinite", {{0, 0}, {inf, 0}, {1, 1}}, {}},
        {"outer ring too short", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {2}},
        {"flat outer ring with a hole", {{0, 0}, {10, 0}, {20, 0}, {5, 5}, {6, 5}, {5, 6}}, {3}},
    };
    for (auto& c : cases) EXPECT_TRUE(cut(c.pts, &c.holes).empty()) << c.name;
}

TEST(Earcut, OddHolesStillGiveValidTriangles) {
    Poly square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* name;
        Poly pts;
        std::vector<int> holes;
        double area;  // -1: only validity is checked
    } cases[] = {
        // A single-point hole is kept (it is bridged, not cleaned away) and covers nothing.
        {"point hole", join(square, {{5, 5}}), {4}, 100},
        {"empty hole range", square, {4, 4}, 100},
        {"hole outside to the left", join(square, {{-9, 1}, {-9, 2}, {-8, 2}}), {4}, 100},
        {"hole outside to the right", join(square, {{20, 1}, {20, 2}, {21, 2}}), {4}, -1},
        {"hole overlapping the edge", join(square, {{8, 2}, {8, 6}, {12, 6}, {12, 2}}), {4}, -1},
        {"hole equal to the outer ring", join(square, square), {4}, -1},
        {"duplicate hole points", join(square, {{3, 3}, {3, 3}, {3, 7}, {7, 7}, {7, 7}, {7, 3}}), {4}, 84},
    };
    for (auto& c : cases) {
        auto tris = cut(c.pts, &c.holes);
        EXPECT_EQ(tris.size() % 3, 0u) << c.name;
        for (int i : tris) ASSERT_TRUE(i >= 0 && i < int(c.pts.size())) << c.name;
        if (c.area >= 0) {
            EXPECT_NEAR(checkTriangles(c.pts, tris), c.area, 1e-9) << c.name;
        }
    }
}

TEST(Earcut, HolePositionsThatGoBackwardsOrPastTheEndFail) {
    Poly pts = join({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}});
    for (std::vector<int> holes : {std::vector<int>{9}, {4, 2}, {6, 5}, {4, 9}}) {
        try {
            cut(pts, &holes);
            ADD_FAILURE() << "no failure for holes starting at " << holes[0];
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.message().utf8(), "Invalid hole position");
        }
    }
}

TEST(Earcut, SelfIntersectingOutlinesStillEnd) {
    // A figure eight has no ear at its crossing: the later passes cut it.
    Poly eight{{0, 0}, {2, 2}, {4, 0}, {4, 2}, {2, 0}, {0, 2}};
    auto tris = cut(eight);
    EXPECT_FALSE(tris.empty());
    EXPECT_EQ(tris.size() % 3, 0u);

    // Random scribbles, small and hashed: every call ends with valid positions.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(0, 100);
    std::uniform_int_distribution<int> grid(0, 4);
    Earcut e;
    for (int round = 0; round < 300; round++) {
        int n = 3 + round % 120;
        Poly pts(n);
        for (auto& p : pts) p = round % 3 ? P{coord(rng), coord(rng)} : P{double(grid(rng)), double(grid(rng))};
        std::vector<int> holes;
        if (round % 4 == 0 && n > 10) holes = {n / 2, n / 2 + n / 4};
        auto t = e.triangulate(pts, &holes);
        ASSERT_EQ(t.size() % 3, 0u) << round;
        for (int i : t) ASSERT_TRUE(i >= 0 && i < n) << round;
    }
}

TEST(Earcut, ReusesItsNodesOnceItHasServedTheLargestPolygon) {
    Earcut e;
    Poly big = join(star(300, 0, 0, 100, 60), circle(20, 0, 0, 10));
    std::vector<int> holes{300};
    auto first = e.triangulate(big, &holes);
    size_t nodes = e.allocatedNodes();
    EXPECT_EQ(e.triangulate(Poly{{0, 0}, {1, 0}, {1, 1}}), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(e.triangulate(big, &holes), first);
    EXPECT_EQ(e.allocatedNodes(), nodes);
}

}  // namespace earcut_test
