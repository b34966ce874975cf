// Vertex content of vector graphics, nine-slice boxes and sprite batches, without drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "h2d/Graphics.h"
#include "h2d/ScaleGrid.h"
#include "h2d/SpriteBatch.h"
#include "h2d/col/Bounds.h"
#include "scene2d_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_shapes_test {

using rt::Ref;

namespace {

Ref<h2d::Tile> tile(int w, int h, int dx = 0, int dy = 0) { return rt::create<h2d::Tile>(nullptr, 0, 0, w, h, dx, dy); }

int vertices(const h2d::GraphicsContent& c) { return int(c.tmp.size() / 8); }
int triangles(const h2d::GraphicsContent& c) { return int(c.index.size() / 3); }

}  // namespace

TEST(Scene2dGraphics, FillsOutlinesAndTheirCounts) {
    scene2dtest::NoEngine cpuOnly;
    auto g = rt::create<h2d::Graphics>();
    // A filled rectangle: five points, a fan of two triangles; the closing point is unused.
    g->beginFill(0xFF0000);
    g->drawRect(0, 0, 10, 5);
    EXPECT_EQ(vertices(*g->content), 5);
    EXPECT_EQ(g->content->index, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_FLOAT_EQ(g->content->tmp[4], 1);  // red
    // Circles: 16 segments for radius 10 (from 3.14, not pi), at least 3.
    struct Circle {
        double r;
        int points;
    } circles[] = {{10, 17}, {1, 4}, {0.1, 4}};
    for (auto& c : circles) {
        g->clear();
        g->beginFill(0xFFFFFF);
        g->drawCircle(0, 0, c.r);
        EXPECT_EQ(vertices(*g->content), c.points) << c.r;
        EXPECT_EQ(triangles(*g->content), c.points - 3) << c.r;
    }
    // A concave L of six points goes through the triangulator: four triangles.
    g->clear();
    g->beginFill(0xFFFFFF);
    const double L[6][2] = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    for (auto& p : L) g->addVertex(p[0], p[1], 1, 1, 1, 1);
    g->endFill();
    EXPECT_EQ(triangles(*g->content), 4);
    // A fill begun and ended without points adds nothing; nor does an empty node add bounds.
    g->clear();
    g->beginFill(0);
    g->endFill();
    EXPECT_TRUE(g->content->tmp.empty());
    auto b = g->getBounds();
    EXPECT_EQ(b->xMin, b->xMax);
    // Outlines: a rectangle's right angles are mitred (two vertices each), a needle's tip bevelled.
    g->lineStyle(2, 0x00FF00);
    g->drawRect(0, 0, 10, 10);
    EXPECT_EQ(vertices(*g->content), 8);
    EXPECT_EQ(triangles(*g->content), 8);
    g->clear();
    g->lineStyle(2, 0x00FF00);
    const double needle[4][2] = {{0, 0}, {100, 1}, {0, 2}, {0, 0}};
    for (auto& p : needle) g->addVertex(p[0], p[1], 0, 0, 0, 0);
    g->flush();
    // Three joins: the two near-right base corners are mitred, the sharp tip bevelled (3 vertices).
    EXPECT_EQ(vertices(*g->content), 7);
    EXPECT_EQ(triangles(*g->content), 7);
}

TEST(Scene2dGraphics, ContentSplitsIntoPartsBetweenShapes) {
    auto c = rt::create<h2d::GraphicsContent>();
    c->tmp.assign(262143, 0);
    EXPECT_FALSE(c->next());
    EXPECT_EQ(c->tmp.size(), 262143u);
    c->tmp.push_back(0);
    c->index = {0, 1, 2};
    EXPECT_TRUE(c->next());
    EXPECT_EQ(c->buffers.size(), 1u);
    EXPECT_TRUE(c->tmp.empty());
    EXPECT_TRUE(c->index.empty());
}

// Over a driver that draws nothing, a graphic gets no GPU storage and makes its buffers again at
// every draw: the memory manager neither keeps nor counts index buffers that hold nothing (a
// headless game's registry of them grew by one a frame for each graphic on screen).
TEST(Scene2dGraphics, DrawnWithoutAGpuHoldsNoIndexBuffers) {
    auto& engine = scene2dtest::nullEngine();
    auto g = rt::create<h2d::Graphics>();
    g->beginFill(0xFF0000);
    g->drawRect(0, 0, 10, 5);
    g->endFill();
    g->content->render(engine);  // the graphic's own buffers, made at its first draw
    size_t held = engine.mem->indexes.size();
    double used = engine.mem->usedMemory;
    long objects = rt::Object::liveObjects();
    for (int frame = 0; frame < 3; frame++) g->content->render(engine);
    EXPECT_EQ(engine.mem->indexes.size(), held);
    EXPECT_EQ(engine.mem->usedMemory, used);
    EXPECT_EQ(rt::Object::liveObjects(), objects);
}

TEST(Scene2dScaleGrid, NineSlicePieces) {
    // At the tile's own size the nine pieces sit where they are in the tile.
    auto same = rt::create<h2d::ScaleGrid>(tile(24, 24), 8, 8);
    same->updateContent();
    EXPECT_EQ(same->count(), 9);
    auto b = same->getBounds();
    EXPECT_EQ(b->xMax, 24);
    // 100 wide with repeated edges: ten 8-unit top pieces and a 4-unit cut piece at 88.
    auto wide = rt::create<h2d::ScaleGrid>(tile(24, 24), 8, 8);
    wide->tileBorders = true;
    wide->set_width(100);
    wide->updateContent();
    const auto& w = wide->content->tmp;
    int tops = 0;
    float cutX = -1, cutW = -1;
    for (size_t q = 0; q < w.size() / 32; q++) {
        const float* quad = &w[q * 32];
        if (quad[1] != 0 || quad[0] < 8 || quad[0] >= 92) continue;  // top edge pieces only
        tops++;
        if (quad[8] - quad[0] < 8) cutX = quad[0], cutW = quad[8] - quad[0];
    }
    EXPECT_EQ(tops, 11);
    EXPECT_EQ(cutX, 88);
    EXPECT_EQ(cutW, 4);
    // A change of size empties the content; it is built again on demand.
    wide->set_height(50);
    EXPECT_TRUE(wide->content->isEmpty());
    EXPECT_EQ(wide->getBounds()->yMax, 50);
}

TEST(Scene2dSpriteBatch, ElementsQuadsAndMotion) {
    scene2dtest::NoEngine cpuOnly;
    auto batch = rt::create<h2d::SpriteBatch>(tile(16, 16));
    auto e = batch->alloc(tile(16, 16));
    batch->flush();
    EXPECT_EQ(batch->bufferVertices, 4);
    EXPECT_FLOAT_EQ(batch->tmpBuf[0], 0);
    EXPECT_FLOAT_EQ(batch->tmpBuf[8], 16.1f);  // right edge pushed out by 0.1
    // Turned elements: a quarter turn puts the (dx + width) corner below the position.
    batch->hasRotationScale = true;
    e->x = e->y = 10;
    e->rotation = std::numbers::pi / 2;
    batch->flush();
    EXPECT_NEAR(batch->tmpBuf[8], 10, 1e-5);
    EXPECT_NEAR(batch->tmpBuf[9], 26, 1e-5);
    // Invisible elements give no quad; bounds still hold them.
    e->visible = false;
    batch->flush();
    EXPECT_EQ(batch->bufferVertices, 0);
    EXPECT_GT(batch->getBounds()->yMax, 25);
    // Removal keeps the list whole; add in front of an empty batch makes both ends.
    batch->clear();
    EXPECT_FALSE(batch->first);
    auto f = batch->add(rt::create<h2d::BatchElement>(tile(1, 1)), true);
    EXPECT_EQ(batch->first, f);
    EXPECT_EQ(batch->last, f.get());
    // A basic element: friction per sixtieth of a second.
    auto m = rt::create<h2d::BasicElement>(tile(1, 1));
    m->friction = 0.5;
    m->vx = 60;
    m->update(1.0 / 60);
    EXPECT_DOUBLE_EQ(m->x, 1);
    EXPECT_DOUBLE_EQ(m->vx, 30);
}

}  // namespace scene2d_shapes_test
