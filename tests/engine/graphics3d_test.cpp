// 3D line graphics and boxes: the segment quads a pen writes (start point, segment vector, uv,
// colour), colours and widths, mitred polylines of the second mode, a box that rebuilds only when
// it changes and loses its lines out of the scene; and lines drawn on the GL ES context, their
// width in pixels and a box drawn over a nearer object.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fx3d_fixture.h"
#include "h3d/col/Bounds.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/prim/Cube.h"
#include "h3d/scene/Graphics.h"
#include "h3d/scene/Mesh.h"
#include "h3d/shader/LineShader.h"

namespace graphics3d_test {

using h3d::scene::Box;
using h3d::scene::Graphics;
using rt::Ref;

namespace {

class Lines : public fx3dtest::SceneShot {
protected:
    // The staged values of vertex i (before the lines reach the GPU).
    static std::vector<double> staged(const Graphics& g, int i) {
        const auto& buf = *g.bprim->tmpBuf;
        return std::vector<double>(buf.begin() + i * 12, buf.begin() + (i + 1) * 12);
    }
    static std::vector<int> stagedIndexes(const Graphics& g) {
        return std::vector<int>(g.bprim->tmpIdx->begin(), g.bprim->tmpIdx->begin() + g.bprim->idxPos);
    }
    // Pixels of one column whose red channel is lit, from the top.
    int litRows(int column) const {
        int n = 0;
        for (int y = 0; y < H; y++)
            if (pixel(column, y).r > 128) n++;
        return n;
    }
};

std::vector<double> rounded(std::vector<double> v) {
    for (double& d : v) d = std::round(d * 1e6) / 1e6;
    return v;
}

}  // namespace

TEST_F(Lines, PenSegmentsColoursAndWidths) {
    auto g = rt::create<Graphics>();
    // lineTo without moveTo starts at the origin; the colour's alpha byte is ignored.
    g->setColor(int(0x80FF8000u));
    EXPECT_EQ((std::vector<double>{g->curR, g->curG, g->curB, g->curA}), (std::vector<double>{1, 128 / 255.0, 0, 1}));
    g->lineTo(1, 2, 3);
    // Four vertices carrying the start and the segment's vector, uv (0,0), (0,1), (1,0), (1,1).
    for (int i = 0; i < 4; i++) {
        double u = i / 2, v = i % 2;
        EXPECT_EQ(rounded(staged(*g, i)), rounded({0, 0, 0, 1, 2, 3, u, v, 1, 128 / 255.0, 0, 1})) << i;
    }
    EXPECT_EQ(stagedIndexes(*g), (std::vector<int>{0, 1, 2, 2, 3, 1}));
    g->lineTo(1, 2, 5);  // from the pen
    EXPECT_EQ(rounded(staged(*g, 4)), rounded({1, 2, 3, 0, 0, 2, 0, 0, 1, 128 / 255.0, 0, 1}));
    auto b = g->bprim->getBounds();
    EXPECT_EQ((std::vector<double>{b->xMin, b->zMin, b->xMax, b->zMax}), (std::vector<double>{0, 0, 1, 5}));

    // Widths: 0 keeps the current one; the last width set is the shader's, for every segment.
    struct Row {
        double size;
        int color;
        double width;
        double red;
    };
    const Row rows[] = {{0, 0xFF0000, 1.5, 1}, {2, 0x00FF00, 2, 0}, {5, 0xFF0000, 5, 1}, {0, 0x0000FF, 5, 0}};
    for (const Row& r : rows) {
        g->lineStyle(r.size, r.color);
        EXPECT_EQ(g->lineShader->width, r.width);
        EXPECT_EQ(g->curR, r.red);
        EXPECT_EQ(g->curA, 1);
    }
    EXPECT_EQ(g->lineShader->priority, -100);
    EXPECT_EQ(g->material->mainPass()->culling, h3d::mat::Face::None);
}

// The second mode: a closed square of width 1 gets mitred corners half a unit out and in on both
// axes; an open polyline continues straight at its ends and leaves its last pair unindexed.
TEST_F(Lines, MitredPolylines) {
    auto g = rt::create<Graphics>();
    g->is3D = true;
    g->lineStyle(1, 0xFFFFFF);
    g->moveTo(0, 0, 7);
    for (auto p : {std::pair{2.0, 0.0}, {2.0, 2.0}, {0.0, 2.0}, {0.0, 0.0}}) g->lineTo(p.first, p.second, 7);
    g->flush();
    ASSERT_EQ(g->bprim->bufPos, 4 * 2 * 12);
    const double corners[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (int i = 0; i < 4; i++) {
        // The outer vertex lies away from the square's centre (1, 1), the inner towards it.
        double ox = corners[i][0] < 1 ? -0.5 : 0.5, oy = corners[i][1] < 1 ? -0.5 : 0.5;
        auto a = staged(*g, 2 * i), b = staged(*g, 2 * i + 1);
        std::vector<double> pa = rounded({a[0], a[1], a[2], a[6], a[7]}), pb = rounded({b[0], b[1], b[2], b[6], b[7]});
        std::vector<double> in = {corners[i][0] - ox, corners[i][1] - oy, 7}, out = {corners[i][0] + ox, corners[i][1] + oy, 7};
        EXPECT_TRUE((std::vector<double>(pa.begin(), pa.begin() + 3) == in && std::vector<double>(pb.begin(), pb.begin() + 3) == out) ||
                    (std::vector<double>(pa.begin(), pa.begin() + 3) == out && std::vector<double>(pb.begin(), pb.begin() + 3) == in))
            << i;
        EXPECT_EQ(pa[3], 0);  // u 0 and 1 across, v alternating along
        EXPECT_EQ(pb[3], 1);
        EXPECT_EQ(pa[4], i % 2);
    }
    // The closing pair joins back to the first pair of the flush.
    auto idx = stagedIndexes(*g);
    ASSERT_EQ(idx.size(), 24u);
    EXPECT_EQ((std::vector<int>(idx.end() - 6, idx.end())), (std::vector<int>{6, 7, 0, 0, 7, 1}));

    g->clear();
    g->moveTo(0, 0, 0);
    g->lineTo(1, 0, 0);
    g->lineTo(2, 0, 0);
    g->flush();
    EXPECT_EQ(g->bprim->bufPos, 3 * 2 * 12);
    EXPECT_EQ(g->bprim->idxPos, 2 * 6);
    // Straight: every pair lies half a unit to each side of the line.
    for (int i = 0; i < 6; i++) EXPECT_NEAR(std::abs(staged(*g, i)[1]), 0.5, 1e-12) << i;
}

TEST_F(Lines, BoxRebuildsOnlyWhenItChanges) {
    makeScene();
    auto box = rt::create<Box>(int(0xFFFF0000u), nullptr, true, s3d);
    render();
    EXPECT_EQ(box->bprim->vertexCount(), 12 * 4);
    EXPECT_EQ(box->bprim->triCount(), 12 * 2);
    EXPECT_EQ((std::vector<double>{box->prevXMin, box->prevZMax}), (std::vector<double>{-0.5, 0.5}));
    auto firstBuffer = box->bprim->buffers.at(0);
    render();
    EXPECT_EQ(box->bprim->vertexCount(), 12 * 4);
    EXPECT_EQ(box->bprim->buffers.at(0), firstBuffer);  // nothing rebuilt
    auto b = rt::create<h3d::col::Bounds>();
    b->addPoint(-1, -1, -1);
    b->addPoint(1, 1, 2);
    box->bounds = b;
    render();
    EXPECT_EQ(box->bprim->vertexCount(), 12 * 4);
    EXPECT_NE(box->bprim->buffers.at(0), firstBuffer);
    EXPECT_EQ(box->prevZMax, 2);
    EXPECT_EQ(box->getLocalCollider().get(), nullptr);

    // Out of the scene the lines go; back in, a Graphics stays empty, and so does a box until its
    // box changes, since its previous box still matches.
    auto g = rt::create<Graphics>(s3d);
    g->lineTo(1, 1, 1);
    render();
    EXPECT_EQ(g->bprim->vertexCount(), 4);
    for (h3d::scene::Object* o : {static_cast<h3d::scene::Object*>(g.get()), static_cast<h3d::scene::Object*>(box.get())}) {
        o->remove();
        s3d->addChild(o);
    }
    render();
    EXPECT_EQ(g->bprim->vertexCount(), 0);
    EXPECT_EQ(box->bprim->vertexCount(), 0);
    b->addPoint(3, 3, 3);
    render();
    EXPECT_EQ(box->bprim->vertexCount(), 12 * 4);
}

// Lines on the context: a horizontal line shows in its colour, as many pixels thick as its width
// (the last width set, for every segment); a box without depth test is drawn over a nearer cube,
// one with it is hidden there.
TEST_F(Lines, DrawnWidthsAndABoxOverANearerObject) {
    makeScene();
    auto g = rt::create<Graphics>(s3d);
    g->lineStyle(2, 0xFF0000);
    g->moveTo(-3, 0, 1);
    g->lineTo(-0.5, 0, 1);
    g->lineStyle(6, 0xFF0000);
    g->moveTo(0.5, 0, -1);
    g->lineTo(3, 0, -1);
    render();
    EXPECT_EQ(at(-2, 0, 1), fx3dtest::rgb(0xFF0000));
    EXPECT_EQ(at(2, 0, -1), fx3dtest::rgb(0xFF0000));
    EXPECT_EQ(at(0, 0, 0), fx3dtest::rgb(kBackground));
    // The width is in pixels of the engine's surface (the pass's pixel size); this target is W wide.
    const double wide = 6.0 * W / engine->width;
    int px, py;
    project(-2, 0, 1, px, py);
    EXPECT_NEAR(litRows(px), wide, 1);
    project(2, 0, -1, px, py);
    EXPECT_NEAR(litRows(px), wide, 1);

    g->remove();
    auto cube = rt::create<h3d::prim::Cube>(3.0, 0.2, 3.0, true);
    cube->unindex();
    cube->addNormals();
    cube->addUniformUVs(1);
    auto wall = rt::create<h3d::scene::Mesh>(cube, rt::create<h3d::mat::Material>(h3d::mat::Texture::fromColor(0x0000FF)), s3d);
    wall->set_y(-3);  // between the camera and the box
    struct Row {
        bool depth;
        int color;  // at the box's front top edge
    };
    const Row rows[] = {{true, 0x0000FF}, {false, 0xFF0000}};
    for (const Row& r : rows) {
        auto box = rt::create<Box>(int(0xFFFF0000u), nullptr, r.depth, s3d);
        render(r.depth ? "-depth" : "-nodepth");
        EXPECT_EQ(at(0.2, -0.5, 0.5), fx3dtest::rgb(r.color)) << r.depth;
        EXPECT_EQ(at(0, 0, 0), fx3dtest::rgb(0x0000FF));
        box->remove();
    }
}

}  // namespace graphics3d_test
