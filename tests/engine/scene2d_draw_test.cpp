// The 2D scene drawn on the GL ES context (Mesa) into a 64 x 64 target and read back at chosen
// pixels: layer order with alpha, a y-sorted layer, a turned and scaled node, masks, tile groups,
// animation frames and text.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scene2d_shot.h"
#include "gpu_fixture.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Graphics.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Text.h"
#include "h2d/Mask.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/TileGroup.h"
#include "hxd/Pixels.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_draw_test {

using gputest::GpuTest;
using rt::Ref;

namespace {

// Draws one frame of the scene over opaque black into a new target; the colour 0xAARRGGBB at
// (x, y) in scene units (one unit per pixel), y downwards.
struct Shot {
    Ref<hxd::Pixels> px;
    uint32_t at(int x, int y) const { return uint32_t(px->getPixel(x, y)) | 0xFF000000u; }
};

Shot shoot(h3d::Engine& e, h2d::Scene& s) { return Shot{scene2dtest::renderPixels(e, s)}; }

Ref<h2d::Bitmap> box(int rgb, int w, int h, double x, double y, const Ref<h2d::Sprite>& parent = nullptr) {
    return scene2dtest::colorBox(rgb, w, h, x, y, parent);
}

bool near(uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 3) return false;
    return true;
}

#define EXPECT_PIXEL(shot, x, y, rgb) EXPECT_TRUE(near((shot).at(x, y), 0xFF000000u | (rgb))) \
    << "at " << (x) << "," << (y) << ": " << std::hex << (shot).at(x, y)

}  // namespace

TEST_F(GpuTest, Scene2dLayersAlphaAndOrder) {
    auto scene = rt::create<h2d::Scene>();
    // Red on layer 1, half-transparent green added later but on layer 0 (so below), and a blue
    // node at half alpha on layer 2.
    auto red = box(0xFF0000, 32, 32, 0, 0);
    scene->add(red, 1);
    auto green = box(0x00FF00, 32, 32, 16, 16);
    green->color->w = 0.5;
    scene->add(green, 0);
    auto blue = box(0x0000FF, 16, 16, 40, 40);
    blue->alpha = 0.5;
    scene->add(blue, 2);
    auto s = shoot(*engine, *scene);
    EXPECT_PIXEL(s, 8, 8, 0xFF0000);
    EXPECT_PIXEL(s, 24, 24, 0xFF0000);   // red is over green
    EXPECT_PIXEL(s, 36, 20, 0x008000);   // green at half over black
    EXPECT_PIXEL(s, 44, 44, 0x004080);   // blue at half over half green
    EXPECT_PIXEL(s, 60, 4, 0x000000);
    EXPECT_EQ(scene->ctx->targetsStackIndex, 0);
    scene->dispose();
}

TEST_F(GpuTest, Scene2dYsortedLayerDrawsLowerNodesOver) {
    auto scene = rt::create<h2d::Scene>();
    auto lower = box(0xFF0000, 20, 20, 0, 20);
    auto upper = box(0x00FF00, 20, 20, 0, 10);
    scene->add(lower, 3);
    scene->add(upper, 3);
    EXPECT_PIXEL(shoot(*engine, *scene), 10, 25, 0x00FF00);  // list order: the later one wins
    scene->ysort(3);
    EXPECT_PIXEL(shoot(*engine, *scene), 10, 25, 0xFF0000);  // sorted: the lower one is over
    scene->dispose();
}

TEST_F(GpuTest, Scene2dTurnedAndScaledNode) {
    auto scene = rt::create<h2d::Scene>();
    auto holder = rt::create<h2d::Sprite>(scene);
    holder->setPos(32, 32);
    holder->set_rotation(std::numbers::pi / 4);
    holder->setScale(2);
    auto sq = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFFFFF, 8, 8)->center(), holder);
    auto s = shoot(*engine, *scene);
    // A 16 x 16 square turned by 45 degrees: |dx| + |dy| <= 11.3 around (32, 32).
    EXPECT_PIXEL(s, 32, 32, 0xFFFFFF);
    EXPECT_PIXEL(s, 42, 32, 0xFFFFFF);
    EXPECT_PIXEL(s, 32, 22, 0xFFFFFF);
    EXPECT_PIXEL(s, 39, 39, 0x000000);  // inside the unturned square, outside the turned one
    scene->dispose();
}

TEST_F(GpuTest, Scene2dMasksClipAndNest) {
    auto scene = rt::create<h2d::Scene>();
    auto m = rt::create<h2d::Mask>(16, 16, scene);
    box(0xFF0000, 32, 32, 0, 0, m);
    // An inner mask reaching past its outer mask is held to the outer rectangle.
    auto outer = rt::create<h2d::Mask>(20, 20, scene);
    outer->setPos(40, 0);
    auto inner = rt::create<h2d::Mask>(30, 30, outer);
    inner->setPos(10, 10);
    box(0x00FF00, 40, 40, -10, -10, inner);
    box(0x0000FF, 8, 8, 0, 56, scene);  // after the masks: drawn unclipped
    auto s = shoot(*engine, *scene);
    EXPECT_PIXEL(s, 8, 8, 0xFF0000);
    EXPECT_PIXEL(s, 24, 24, 0x000000);
    EXPECT_PIXEL(s, 45, 5, 0x000000);    // outer only: not inside the inner mask
    EXPECT_PIXEL(s, 55, 15, 0x00FF00);   // inside both
    EXPECT_PIXEL(s, 55, 25, 0x000000);   // inside the inner mask, outside the outer one
    EXPECT_PIXEL(s, 4, 60, 0x0000FF);
    EXPECT_FALSE(scene->ctx->hasRenderZone);
    scene->dispose();
}

TEST_F(GpuTest, Scene2dTileGroupAndAnimationFrames) {
    auto scene = rt::create<h2d::Scene>();
    // One texture of four colour columns (red, green, blue, white), 4 x 1 pixels.
    auto pixels = hxd::Pixels::alloc(4, 1, hxd::PixelFormat::BGRA);
    const uint32_t cols[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int i = 0; i < 4; i++) pixels->setPixel(i, 0, int(cols[i]));
    auto sheet = h2d::Tile::fromPixels(*pixels);
    auto frames = sheet->split(4);
    ASSERT_EQ(frames.size(), 4u);
    // A tile group of two quads from the sheet, scaled so that one texel is 8 x 8.
    auto g = rt::create<h2d::TileGroup>(sheet, scene);
    g->add(0, 0, *frames[1]);
    g->add(2, 0, *frames[2]);
    g->setScale(8);
    // An animation stopped on its third frame.
    auto a = rt::create<h2d::Anim>(frames, 0.0, scene);
    a->setPos(40, 40);
    a->setScale(8);
    a->set_currentFrame(2.5);
    auto s = shoot(*engine, *scene);
    EXPECT_PIXEL(s, 4, 4, 0x00FF00);
    EXPECT_PIXEL(s, 12, 4, 0x000000);
    EXPECT_PIXEL(s, 20, 4, 0x0000FF);
    EXPECT_PIXEL(s, 44, 44, 0x0000FF);
    scene->dispose();
}

TEST_F(GpuTest, Scene2dFilledAndOutlinedShapes) {
    auto scene = rt::create<h2d::Scene>();
    auto g = rt::create<h2d::Graphics>(scene);
    // A filled concave L in red with a 4-unit blue outline.
    g->beginFill(0xFF0000);
    g->lineStyle(4, 0x0000FF);
    const double L[7][2] = {{8, 8}, {40, 8}, {40, 24}, {24, 24}, {24, 56}, {8, 56}, {8, 8}};
    for (auto& p : L) g->addVertex(p[0], p[1], g->curR, g->curG, g->curB, g->curA);
    g->endFill();
    // A filled circle without outline.
    g->lineStyle(0);
    g->beginFill(0x00FF00);
    g->drawCircle(48, 48, 8);
    g->endFill();
    auto s = shoot(*engine, *scene);
    EXPECT_PIXEL(s, 16, 16, 0xFF0000);  // inside the L
    EXPECT_PIXEL(s, 32, 40, 0x000000);  // in the L's notch
    EXPECT_PIXEL(s, 30, 8, 0x0000FF);   // on the top edge's outline
    EXPECT_PIXEL(s, 24, 40, 0x0000FF);  // on the inner edge's outline
    EXPECT_PIXEL(s, 48, 48, 0x00FF00);
    EXPECT_PIXEL(s, 58, 58, 0x000000);
    scene->dispose();
}

TEST_F(GpuTest, Scene2dNineSliceBoxAtTwoSizes) {
    // A 3 x 3 texture: white border, red middle; borders of 1 texel.
    auto pixels = hxd::Pixels::alloc(3, 3, hxd::PixelFormat::BGRA);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++) pixels->setPixel(x, y, int(x == 1 && y == 1 ? 0xFFFF0000 : 0xFFFFFFFF));
    auto t = h2d::Tile::fromPixels(*pixels);
    auto scene = rt::create<h2d::Scene>();
    auto small = rt::create<h2d::ScaleGrid>(t, 1, 1, scene);
    small->setScale(4);  // 12 x 12 units: borders of 4 units
    auto big = rt::create<h2d::ScaleGrid>(t, 1, 1, scene);
    big->set_width(10);
    big->set_height(6);
    big->setPos(16, 32);
    big->setScale(4);  // 40 x 24 units at (16, 32)
    auto s = shoot(*engine, *scene);
    EXPECT_PIXEL(s, 2, 2, 0xFFFFFF);
    EXPECT_PIXEL(s, 6, 6, 0xFF0000);
    EXPECT_PIXEL(s, 10, 6, 0xFFFFFF);
    EXPECT_PIXEL(s, 18, 40, 0xFFFFFF);   // left border keeps its width
    EXPECT_PIXEL(s, 36, 44, 0xFF0000);   // the stretched middle
    EXPECT_PIXEL(s, 53, 44, 0xFFFFFF);   // right border at the new width
    EXPECT_PIXEL(s, 36, 54, 0xFFFFFF);   // bottom border at the new height
    EXPECT_PIXEL(s, 58, 44, 0x000000);
    scene->dispose();
}

TEST_F(GpuTest, Scene2dTextLineWithKerning) {
    // A font of two glyphs from one sheet: 'A' a red 4 x 8 block, 'V' a green one; advance 6,
    // and V after A pulled back by 3.
    auto pixels = hxd::Pixels::alloc(8, 8, hxd::PixelFormat::BGRA);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) pixels->setPixel(x, y, int(x < 4 ? 0xFFFF0000 : 0xFF00FF00));
    auto sheet = h2d::Tile::fromPixels(*pixels);
    auto font = rt::create<h2d::Font>(rt::String("blocks"), 8);
    font->lineHeight = 8;
    font->tile = sheet;
    font->glyphs['A'] = rt::create<h2d::FontChar>(sheet->sub(0, 0, 4, 8), 6);
    font->glyphs['V'] = rt::create<h2d::FontChar>(sheet->sub(4, 0, 4, 8), 6);
    font->glyphs['V']->addKerning('A', -3);
    auto scene = rt::create<h2d::Scene>();
    auto kerned = rt::create<h2d::Text>(font, scene);
    kerned->set_text(rt::String("AV"));
    kerned->setScale(2);
    auto plain = rt::create<h2d::Text>(font, scene);
    plain->set_text(rt::String("VA"));  // no pair: full advance
    plain->setPos(0, 32);
    plain->setScale(2);
    plain->set_textColor(0x00FFFF);  // the text colour multiplies the glyphs: red goes
    auto s = shoot(*engine, *scene);
    EXPECT_PIXEL(s, 2, 4, 0xFF0000);
    EXPECT_PIXEL(s, 9, 4, 0x00FF00);   // V from x 8 (6 + 1 - 3, doubled)
    EXPECT_PIXEL(s, 17, 4, 0x000000);
    EXPECT_PIXEL(s, 2, 36, 0x00FF00);  // green times cyan
    EXPECT_PIXEL(s, 10, 36, 0x000000); // the gap of an unkerned pair
    EXPECT_PIXEL(s, 16, 36, 0x000000); // red times cyan
    plain->set_textColor(0xFFFFFF);
    EXPECT_PIXEL(shoot(*engine, *scene), 16, 36, 0xFF0000);
    EXPECT_EQ(kerned->get_textWidth(), 11);
    scene->dispose();
}

}  // namespace scene2d_draw_test

#undef EXPECT_PIXEL
