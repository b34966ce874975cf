// The geometry hot paths: matrix products and inverses, point transforms, and the per-object box
// tests (frustum, ray, transform) run for every object each frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "h3d/Matrix.h"
#include "h3d/Quat.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/col/Ray.h"
#include "h3d/col/Sphere.h"

namespace {

// Starts from the identity, so whatever m held before is lost and callers can pass a fresh matrix.
// The result is affine, which the 3x4 operations below rely on, and the uniform scale keeps it
// invertible: the determinant is 1.5 * 1.5 * 1.5 = 3.375.
void rotated(h3d::Matrix& m) {
    m.identity();
    m.rotate(0.3, -0.2, 1.1);
    m.scale(1.5, 1.5, 1.5);
    m.translate(4, -5, 6);
}

// One matrix operation on prepared operands, called over and over.
template <class Op>
void runMatrixOp(benchmark::State& st, Op op) {
    // Both operands hold the same transform. The result has its own matrix, so the operands are
    // the same on every pass.
    h3d::Matrix a, b, r;
    rotated(a);
    rotated(b);
    for (auto _ : st) {
        op(r, a, b);
        // Makes r count as used; without it the optimiser could drop an inlined operation whose
        // result nobody reads.
        benchmark::DoNotOptimize(r);
    }
}

using M = h3d::Matrix;
void BM_MatrixMultiply(benchmark::State& st) {
    runMatrixOp(st, [](M& r, const M& a, const M& b) { r.multiply(a, b); });
}
BENCHMARK(BM_MatrixMultiply);
void BM_MatrixMultiply3x4(benchmark::State& st) {
    runMatrixOp(st, [](M& r, const M& a, const M& b) { r.multiply3x4(a, b); });
}
BENCHMARK(BM_MatrixMultiply3x4);
void BM_MatrixInverse(benchmark::State& st) {
    runMatrixOp(st, [](M& r, const M& a, const M&) { r.initInverse(a); });
}
BENCHMARK(BM_MatrixInverse);
void BM_MatrixInverse3x4(benchmark::State& st) {
    runMatrixOp(st, [](M& r, const M& a, const M&) { r.inverse3x4(a); });
}
BENCHMARK(BM_MatrixInverse3x4);

// 1024 points through one matrix, as a mesh's CPU-side vertices would be.
void BM_VectorTransform(benchmark::State& st) {
    h3d::Matrix m;
    rotated(m);
    std::vector<h3d::Vector> pts(1024);
    for (size_t i = 0; i < pts.size(); i++) pts[i].construct(double(i), 1, -double(i));
    for (auto _ : st) {
        for (auto& p : pts) p.transform(m);
        benchmark::DoNotOptimize(pts.data());
    }
    // Counts points and not passes, so the reported rate is per point: 1024 for each pass.
    st.SetItemsProcessed(st.iterations() * int64_t(pts.size()));
}
BENCHMARK(BM_VectorTransform);

void BM_QuatToMatrix(benchmark::State& st) {
    h3d::Quat q;
    q.initRotate(0.3, -0.2, 1.1);
    h3d::Matrix m;
    for (auto _ : st) {
        q.saveToMatrix(m);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_QuatToMatrix);

// A 32 by 32 grid of boxes, 0.8 wide with gaps of 0.2, all between z = 2 and z = 3. Box 33 has x =
// 33 % 32 - 16 = -15 and y = 33 / 32 - 16 = -15, so it runs from (-15, -15, 2) to (-14.2, -14.2,
// 3).
struct Boxes {
    std::vector<h3d::col::Bounds> boxes = std::vector<h3d::col::Bounds>(1024);
    Boxes() {
        for (size_t i = 0; i < boxes.size(); i++) {
            double x = double(i % 32) - 16, y = double(i / 32) - 16;
            boxes[i].construct();
            boxes[i].addPoint(x, y, 2);
            boxes[i].addPoint(x + 0.8, y + 0.8, 3);
        }
    }
};

// A simple perspective matrix. With points as row vectors, w becomes z, so a point is within the
// sides while 0.2 * |x| <= z: up to 10 at z = 2 and 15 at z = 3. The grid reaches beyond that, so
// the frustum test meets boxes both inside and outside.
void viewProjection(h3d::Matrix& m) {
    m.zero();
    m._11 = 0.2, m._22 = 0.2, m._33 = 1, m._34 = 1, m._43 = -1;
}

void BM_BoundsInFrustum(benchmark::State& st) {
    Boxes b;
    h3d::Matrix m;
    viewProjection(m);
    for (auto _ : st) {
        int n = 0;
        // Adding up the results and keeping n stops the tests from being removed as unused.
        for (auto& box : b.boxes) n += box.inFrustum(m);
        benchmark::DoNotOptimize(n);
    }
    st.SetItemsProcessed(st.iterations() * int64_t(b.boxes.size()));
}
BENCHMARK(BM_BoundsInFrustum);

void BM_BoundsRay(benchmark::State& st) {
    Boxes b;
    h3d::col::Ray r;
    // The ray runs almost along z and does hit the grid: 12 units on, at z = 2, it is at (0.22,
    // 0.44), inside box 528, which starts at (0, 0).
    r.set(0.1, 0.2, -10, 0.01, 0.02, 1);
    r.normalize();
    for (auto _ : st) {
        double best = 1e30;
        for (auto& box : b.boxes) {
            double d = box.rayIntersection(r, true);
            // A negative distance counts as a miss. The nearest hit wins, and best stays at 1e30
            // if no box is hit.
            if (d >= 0 && d < best) best = d;
        }
        benchmark::DoNotOptimize(best);
    }
    st.SetItemsProcessed(st.iterations() * int64_t(b.boxes.size()));
}
BENCHMARK(BM_BoundsRay);

void BM_BoundsTransform(benchmark::State& st) {
    Boxes b;
    h3d::Matrix m;
    rotated(m);
    h3d::col::Bounds out;
    for (auto _ : st) {
        for (auto& box : b.boxes) {
            // The transform changes its box in place, so it works on out, reloaded each time;
            // transforming the grid itself would make the boxes drift from pass to pass.
            out.load(box);
            out.transform(m);
        }
        benchmark::DoNotOptimize(out);
    }
    st.SetItemsProcessed(st.iterations() * int64_t(b.boxes.size()));
}
BENCHMARK(BM_BoundsTransform);

void BM_SphereRay(benchmark::State& st) {
    h3d::col::Sphere s;
    s.construct(0, 0, 5, 1);
    h3d::col::Ray r;
    // Parallel to z and 0.1, 0.2 off the centre, so the ray hits the unit sphere, entering after
    // about 14.03 units.
    r.set(0.1, 0.2, -10, 0, 0, 1);
    for (auto _ : st) benchmark::DoNotOptimize(s.rayIntersection(r, true));
}
BENCHMARK(BM_SphereRay);

}  // namespace
