// The big primitive: how batches fill staging lists and split into GPU pairs, what add/addSub write
// (transforms, layouts by stride, indexes), bounds, counts and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "h3d/Matrix.h"
#include "h3d/col/Bounds.h"
#include "h3d/prim/BigPrimitive.h"
#include "recording_driver.h"
#include "rt/Error.h"

namespace bigprim_test {

using h3d::prim::BigPrimitive;

namespace {

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::Error& e) {
        return e.message().utf8();
    }
    return "";
}

// n vertices of stride 3 at (k, 0, 0) and one triangle (0, 1, 2).
std::vector<float> line(int n) {
    std::vector<float> v;
    for (int k = 0; k < n; k++) v.insert(v.end(), {float(k), 0, 0});
    return v;
}
const std::vector<uint16_t> tri = {0, 1, 2};

}  // namespace

TEST(BigPrimitive, BatchesSplitIntoPairsBelow8192Vertices) {
    rectest::RecordingEngine re;
    int vbufs = re.driver->liveVertexBuffers, ibufs = re.driver->liveIndexBuffers;  // the engine's shared ones
    auto p = rt::create<BigPrimitive>(3);
    auto src = line(3000);
    for (int b = 0; b < 3; b++) p->add(src, tri);
    // The third batch (6000 + 3000 >= 8192) flushed the first two as one pair.
    ASSERT_EQ(p->buffers.size(), 1u);
    EXPECT_EQ(p->buffers[0]->vertices, 6000);
    EXPECT_EQ(p->allIndexes[0]->count, 6);
    EXPECT_EQ(re.driver->indexData.at(p->allIndexes[0]->ibuf), (std::vector<uint16_t>{0, 1, 2, 3000, 3001, 3002}));
    EXPECT_EQ(p->vertexCount(), 9000) << "staged vertices count";
    EXPECT_EQ(p->triCount(), 3) << "staged indexes count";

    p->render(*re.engine);
    ASSERT_EQ(p->buffers.size(), 2u);
    EXPECT_EQ(p->buffers[1]->vertices, 3000);
    EXPECT_EQ(re.driver->indexData.at(p->allIndexes[1]->ibuf), (std::vector<uint16_t>{0, 1, 2}));
    ASSERT_EQ(re.driver->draws.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(re.driver->draws[i].indexes, p->allIndexes[i]->ibuf);
        EXPECT_EQ(re.driver->draws[i].vertexes, p->buffers[i]->buffer->vbuf.get());
    }
    EXPECT_EQ(re.driver->valuesOf(*p->buffers[1])[3 * 2999], 2999.f);
    p->dispose();
    EXPECT_EQ(re.driver->liveVertexBuffers, vbufs);
    EXPECT_EQ(re.driver->liveIndexBuffers, ibufs);
}

// Each flushed pair keeps the box of what it draws (the indexed corners, not every vertex it
// holds); a pair its owner hides is not drawn, and clearing forgets both lists.
TEST(BigPrimitive, PairsKeepTheirBoxesAndHiddenPairsAreSkipped) {
    rectest::RecordingEngine re;
    auto p = rt::create<BigPrimitive>(3);
    auto src = line(5000);
    p->add(src, tri);
    p->add(src, tri, 0, 10, 2);  // flushes the first batch alone
    p->flush();
    ASSERT_EQ(p->buffers.size(), 2u);
    ASSERT_EQ(p->bufferBounds.size(), 2u);
    const h3d::col::Bounds& a = *p->bufferBounds[0];
    const h3d::col::Bounds& b = *p->bufferBounds[1];
    EXPECT_EQ(a.xMin, 0);
    EXPECT_EQ(a.xMax, 2);
    EXPECT_EQ(a.yMax, 0);
    EXPECT_EQ(b.yMin, 10);
    EXPECT_EQ(b.zMin, 2);
    EXPECT_EQ(p->hiddenBuffers, (std::vector<uint8_t>{0, 0})) << "every pair drawn by default";
    p->hiddenBuffers[0] = 1;
    p->render(*re.engine);
    ASSERT_EQ(re.driver->draws.size(), 1u);
    EXPECT_EQ(re.driver->draws[0].indexes, p->allIndexes[1]->ibuf);
    p->clear();
    EXPECT_TRUE(p->bufferBounds.empty());
    EXPECT_TRUE(p->hiddenBuffers.empty());
}

// Four runs of 128 triangles, the first and third inside the clip box of an identity
// view-projection: a culled render draws those two alone, each in one call; a plain render all
// but the sections marked hidden.
TEST(BigPrimitive, CulledRenderDrawsTheSectionsInView) {
    rectest::RecordingEngine re;
    auto p = rt::create<BigPrimitive>(3);
    for (float x : {-0.5f, 5.f, 0.5f, -7.f}) {
        std::vector<float> v;
        std::vector<uint16_t> idx;
        for (int t = 0; t < BigPrimitive::SECTION_TRIANGLES; t++)
            for (int k = 0; k < 3; k++) {
                v.insert(v.end(), {x + 0.01f * float(k), 0.01f * float(k % 2), 0.5f});
                idx.push_back(uint16_t(idx.size()));
            }
        p->add(v, idx);
    }
    auto m = rt::create<h3d::Matrix>();
    m->identity();
    p->renderCulled(*re.engine, *m);
    ASSERT_EQ(p->buffers.size(), 1u);
    ASSERT_EQ(p->sections.at(0).size(), 4u);
    ASSERT_EQ(re.driver->draws.size(), 2u);
    EXPECT_EQ(re.driver->draws[0].startIndex, 0);
    EXPECT_EQ(re.driver->draws[0].triangles, 128);
    EXPECT_EQ(re.driver->draws[1].startIndex, 2 * 128 * 3);
    EXPECT_EQ(re.driver->draws[1].triangles, 128);
    re.driver->draws.clear();
    m->initScale(0.1, 0.1, 1);
    p->renderCulled(*re.engine, *m);
    ASSERT_EQ(re.driver->draws.size(), 1u) << "adjacent sections in view draw in one call";
    EXPECT_EQ(re.driver->draws[0].triangles, 4 * 128);
    // Sections their owner hides are skipped by a plain render, the shown ones between drawn
    // together; with none hidden again, the pair is one whole draw.
    re.driver->draws.clear();
    p->sections[0][1].hidden = true;
    p->render(*re.engine);
    ASSERT_EQ(re.driver->draws.size(), 2u);
    EXPECT_EQ(re.driver->draws[0].startIndex, 0);
    EXPECT_EQ(re.driver->draws[0].triangles, 128);
    EXPECT_EQ(re.driver->draws[1].startIndex, 2 * 128 * 3);
    EXPECT_EQ(re.driver->draws[1].triangles, 2 * 128);
    re.driver->draws.clear();
    p->sections[0][1].hidden = false;
    p->render(*re.engine);
    ASSERT_EQ(re.driver->draws.size(), 1u);
    EXPECT_EQ(re.driver->draws[0].triangles, 4 * 128);
    p->dispose();
}

TEST(BigPrimitive, LargeBatchesAndLimits) {
    rectest::RecordingEngine re;
    auto p = rt::create<BigPrimitive>(4);
    // A first batch of 10000 has nothing to flush; the static list grows to 16384 vertices.
    p->begin(10000, 3);
    EXPECT_TRUE(p->buffers.empty());
    EXPECT_GE(p->tmpBuf->size(), 16384u * 4);
    for (int k = 0; k < 10000 * 4; k++) p->pushVertexValue(k);
    for (int i : {0, 1, 9999}) p->pushIndex(i);
    // The next batch, however small, flushes it alone.
    p->begin(3, 3);
    ASSERT_EQ(p->buffers.size(), 1u);
    EXPECT_EQ(p->buffers[0]->vertices, 10000);
    EXPECT_EQ(re.driver->indexData.at(p->allIndexes[0]->ibuf), (std::vector<uint16_t>{0, 1, 9999}));
    EXPECT_EQ(p->startIndex, 0);

    EXPECT_EQ(errorOf([&] { p->begin(65535, 0); }), "Too many vertices in begin()");
    auto q = rt::create<BigPrimitive>(3);
    EXPECT_EQ(errorOf([&] { q->begin(65534, 0); }), "");
}

TEST(BigPrimitive, FlushWithoutIndexesKeepsNothing) {
    rectest::RecordingEngine re;
    auto p = rt::create<BigPrimitive>(3);
    p->begin(3, 0);
    for (int k = 0; k < 9; k++) p->pushVertexValue(k);
    p->flush();
    EXPECT_TRUE(p->buffers.empty());
    EXPECT_EQ(p->bufPos, 0);
    EXPECT_EQ(p->vertexCount(), 0);

    // Cleared while staging: the next batch's indexes start a fresh list at vertex 0.
    p->add(line(5), tri);
    p->clear();
    EXPECT_EQ(p->idxPos, 0);
    EXPECT_TRUE(p->getBounds()->isEmpty());
    p->add(line(3), tri);
    p->render(*re.engine);
    ASSERT_EQ(p->allIndexes.size(), 1u);
    EXPECT_EQ(re.driver->indexData.at(p->allIndexes[0]->ibuf), (std::vector<uint16_t>{0, 1, 2}));
}

TEST(BigPrimitive, AddSubTransformsByStride) {
    rectest::RecordingEngine re;
    const double pi = std::numbers::pi;
    // Rotation pi/2 and scale 2: point (1, 0, 0) to (0, 2, 0), its normal to (0, 1, 0), unscaled.
    auto p = rt::create<BigPrimitive>(8);
    std::vector<float> v8 = {1, 0, 0, 1, 0, 0, 0.25f, 0.5f, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0};
    p->addSub(v8, tri, 0, 0, 3, 1, 10, 0, 0, pi / 2, 2, -1, 0.5, 0.25);
    p->flush();
    auto out = re.driver->valuesOf(*p->buffers[0]);
    const float want[8] = {10, 2, 0, 0, 1, 0, 0.75f, 0.75f};
    for (int k = 0; k < 8; k++) EXPECT_NEAR(out[size_t(k)], want[k], 1e-6) << k;
    EXPECT_NEAR(p->bounds->xMin, 8, 1e-9);  // (0, 1, 0) lands at (8, 0, 0)
    EXPECT_NEAR(p->bounds->yMax, 2, 1e-9);
    EXPECT_NEAR(p->bounds->zMax, 2, 1e-9);

    // A larger source stride skips the extra values; stride 11 scales the colour and copies the rest.
    struct Case {
        int stride;
        std::vector<float> expect;
    };
    std::vector<float> src = {1, 2, 3, 0, 0, 1, 0.5f, 0.5f, 0.2f, 0.4f, 0.6f, 7, 8, 99};
    for (const Case& c : std::vector<Case>{{3, {1, 2, 3}},
                                           {4, {1, 2, 3, 1}},
                                           {5, {1, 2, 3, 1, 1}},
                                           {6, {1, 2, 3, 0, 0, 1}},
                                           {7, {1, 2, 3, 0, 0, 1, 1}},
                                           {10, {1, 2, 3, 0, 0, 1, 1, 1, 0.2f, 0.4f}},
                                           {13, {1, 2, 3, 0, 0, 1, 1, 1, 0.1f, 0.2f, 0.3f, 7, 8}}}) {
        // Source vertices of 14 values; only the first `stride` of the primitive's layout count.
        auto q = rt::create<BigPrimitive>(c.stride);
        std::vector<float> three;
        for (int k = 0; k < 3; k++) {
            std::vector<float> s = src;
            if (c.stride < 6) s.erase(s.begin() + 3, s.begin() + 6);  // no normal in the layout
            three.insert(three.end(), s.begin(), s.end());
        }
        int srcStride = int(three.size() / 3);
        q->addSub(three, tri, 0, 0, 3, 1, 0, 0, 0, 0, 1, srcStride, 0.5, 0.5, 0.5);
        q->flush();
        auto o = re.driver->valuesOf(*q->buffers[0]);
        ASSERT_EQ(o.size(), size_t(3 * c.stride));
        for (size_t k = 0; k < c.expect.size(); k++) EXPECT_NEAR(o[k], c.expect[k], 1e-6) << "stride " << c.stride << " value " << k;
    }

    // A matrix moves points with its translation and normals without it, normalised.
    auto m = rt::create<BigPrimitive>(6);
    auto mat = rt::create<h3d::Matrix>();
    mat->initScale(3, 3, 3);
    mat->translate(1, 1, 1);
    std::vector<float> v6 = {1, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0};
    m->addSub(v6, tri, 0, 0, 3, 1, 0, 0, 0, 0, 1, -1, 0, 0, 1, mat.get());
    m->flush();
    auto mo = re.driver->valuesOf(*m->buffers[0]);
    const float wantM[18] = {4, 1, 1, 0, 0, 1, 1, 4, 1, 0, 0, 0, 1, 1, 4, 1, 0, 0};
    for (int k = 0; k < 18; k++) EXPECT_NEAR(mo[size_t(k)], wantM[k], 1e-6) << k;
}

TEST(BigPrimitive, SubRangesAndFailures) {
    rectest::RecordingEngine re;
    auto p = rt::create<BigPrimitive>(3);
    p->add(line(4), tri);
    // Vertices 2..4 and triangle 1 of a source: indexes rebased to the batch start (4).
    std::vector<uint16_t> idx = {0, 1, 2, 2, 3, 4};
    p->addSub(line(5), idx, 2, 1, 3, 1);
    p->render(*re.engine);
    EXPECT_EQ(re.driver->indexData.at(p->allIndexes[0]->ibuf), (std::vector<uint16_t>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(re.driver->valuesOf(*p->buffers[0])[3 * 4], 2.f);

    EXPECT_EQ(errorOf([] { rt::create<BigPrimitive>(2); }), "Minimum stride = 3");
    EXPECT_EQ(errorOf([&] { p->add(line(3), tri, 0, 0, 0, 0, 1, 2); }), "only stride >= 3 allowed");
    auto q = rt::create<BigPrimitive>(6);
    EXPECT_EQ(errorOf([&] { q->add(line(3), tri, 0, 0, 0, 0, 1, 3); }), "only stride >= 6 allowed");
    // A range past the source lists is refused, not read.
    EXPECT_EQ(errorOf([&] { p->addSub(line(3), tri, 1, 0, 3, 1); }), "Outside of source buffers");
    EXPECT_EQ(errorOf([&] { p->addSub(line(3), tri, 0, 1, 3, 1); }), "Outside of source buffers");
}

TEST(BigPrimitive, PushedValuesGrowANonStaticList) {
    rectest::RecordingEngine re;
    int before = rt::Object::liveObjects();
    {
        auto p = rt::create<BigPrimitive>(3, true);
        p->isStatic = false;
        for (int b = 0; b < 2; b++) {
            p->begin(1000, 3);
            for (int k = 0; k < 3000; k++) p->pushVertexValue(k);
            for (int i : {0, 1, 999}) p->pushIndex(i);
        }
        p->render(*re.engine);
        ASSERT_EQ(p->buffers.size(), 1u);
        EXPECT_TRUE(p->buffers[0]->has(h3d::BufferFlag::RawFormat));
        EXPECT_EQ(re.driver->indexData.at(p->allIndexes[0]->ibuf), (std::vector<uint16_t>{0, 1, 999, 1000, 1001, 1999}));
        EXPECT_EQ(p->triCount(), 2);
        p->dispose();
    }
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

}  // namespace bigprim_test
