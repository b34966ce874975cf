// Consecutive tiles of the 2D scene drawn in one call on the GL ES context (Mesa): the calls a
// scene makes, the order of overlapping tiles across texture and state changes, and the pixels of
// a batched tile against the same tile drawn alone through the base shader.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gpu_fixture.h"
#include "h2d/Bitmap.h"
#include "h2d/Drawable.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "h3d/shader/ColorAdd.h"
#include "hxd/Pixels.h"
#include "scene2d_shot.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_batch_test {

using gputest::GpuTest;
using rt::Ref;

namespace {

// The scene drawn into a 64 x 64 target; the draw calls of that frame come back in `calls`.
Ref<hxd::Pixels> shoot(h3d::Engine& e, h2d::Scene& s, int* calls = nullptr) {
    e.begin();
    auto px = scene2dtest::renderPixels(e, s);
    if (calls) *calls = e.drawCalls;
    return px;
}

uint32_t at(const Ref<hxd::Pixels>& px, int x, int y) { return uint32_t(px->getPixel(x, y)) | 0xFF000000u; }

// A texture of four texels (red, green, blue, white) and its four one-texel tiles.
std::vector<Ref<h2d::Tile>> sheetTiles() {
    auto pixels = hxd::Pixels::alloc(4, 1, hxd::PixelFormat::BGRA);
    const uint32_t cols[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int i = 0; i < 4; i++) pixels->setPixel(i, 0, int(cols[i]));
    return h2d::Tile::fromPixels(*pixels)->split(4);
}

}  // namespace

TEST_F(GpuTest, Scene2dBatchOneCallForTilesOfOneTexture) {
    auto scene = rt::create<h2d::Scene>();
    auto tiles = sheetTiles();
    // Sixteen 8 x 8 squares in a row of four rows, each one texel of the same texture.
    for (int i = 0; i < 16; i++) {
        auto b = rt::create<h2d::Bitmap>(tiles[size_t(i % 4)], scene);
        b->setPos((i % 4) * 16, (i / 4) * 16);
        b->setScale(8);
    }
    int calls = 0;
    auto px = shoot(*engine, *scene, &calls);
    EXPECT_EQ(calls, 1);
    const uint32_t want[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int i = 0; i < 16; i++) {
        int x = (i % 4) * 16, y = (i / 4) * 16;
        EXPECT_EQ(at(px, x + 4, y + 4), want[i % 4]) << "square " << i;
        EXPECT_EQ(at(px, x + 12, y + 4), 0xFF000000u) << "gap after square " << i;
    }
    scene->dispose();
}

TEST_F(GpuTest, Scene2dBatchKeepsTheOrderAcrossTexturesStatesAndShaders) {
    auto scene = rt::create<h2d::Scene>();
    auto tiles = sheetTiles();
    // Overlapping squares, each over the one before: red (sheet), a colour tile (another
    // texture), green (sheet again), an added blue (another blend mode), white with an extra
    // shader (drawn alone), red again (sheet).
    auto square = [&](const Ref<h2d::Tile>& t, int x) {
        auto b = rt::create<h2d::Bitmap>(t, scene);
        b->setPos(x, 8);
        if (t->width == 1) b->setScale(16);
        return b;
    };
    square(tiles[0], 0);
    square(h2d::Tile::fromColor(0xFFFF00, 16, 16), 8);
    square(tiles[1], 16);
    square(tiles[2], 24)->blendMode = h2d::BlendMode::Add;
    auto shaded = square(tiles[3], 32);
    auto add = rt::create<h3d::shader::ColorAdd>();
    add->color = rt::create<h3d::Vector>(-1, 0, -1);  // white becomes green
    shaded->addShader(add);
    square(tiles[0], 40);
    int calls = 0;
    auto px = shoot(*engine, *scene, &calls);
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(at(px, 4, 12), 0xFFFF0000u);   // red
    EXPECT_EQ(at(px, 12, 12), 0xFFFFFF00u);  // yellow over red
    EXPECT_EQ(at(px, 20, 12), 0xFF00FF00u);  // green over yellow
    EXPECT_EQ(at(px, 28, 12), 0xFF00FFFFu);  // blue added to green
    EXPECT_EQ(at(px, 36, 12), 0xFF00FF00u);  // the shaded square over the blue one
    EXPECT_EQ(at(px, 44, 12), 0xFFFF0000u);  // red last, over the shaded square
    scene->dispose();
}

TEST_F(GpuTest, Scene2dBatchedTileHasThePixelsOfTheBaseShader) {
    // A turned, scaled, tinted and half-transparent sub-tile with smooth sampling, over a square:
    // drawn batched, then with an extra shader that adds nothing (drawn alone through the base
    // shader), every pixel the same.
    auto pixels = hxd::Pixels::alloc(8, 8, hxd::PixelFormat::BGRA);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) pixels->setPixel(x, y, int(0xFF000000u | uint32_t(x * 32) << 16 | uint32_t(y * 32) << 8 | 0x40));
    auto sheet = h2d::Tile::fromPixels(*pixels);
    Ref<hxd::Pixels> shots[2];
    for (int pass = 0; pass < 2; pass++) {
        auto scene = rt::create<h2d::Scene>();
        auto under = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x804020, 40, 40), scene);
        under->setPos(10, 10);
        auto b = rt::create<h2d::Bitmap>(sheet->sub(1, 2, 6, 5, -3, -2), scene);
        b->setPos(31.3, 30.7);
        b->set_scaleX(7.3);
        b->set_scaleY(5.9);
        b->set_rotation(0.37 * std::numbers::pi);
        b->smooth = true;
        b->color->set(0.9, 0.6, 0.8, 0.7);
        if (pass == 1) {
            auto add = rt::create<h3d::shader::ColorAdd>();
            add->color = rt::create<h3d::Vector>(0, 0, 0);
            b->addShader(add);
        }
        shots[pass] = shoot(*engine, *scene);
        scene->dispose();
    }
    int differ = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) differ += at(shots[0], x, y) != at(shots[1], x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_NE(at(shots[0], 32, 32), at(shots[0], 12, 12));  // the turned tile is drawn
}

TEST_F(GpuTest, Scene2dBatchIsDrawnBeforeItsTextureChanges) {
    // A tile held for the batch, then its texture's pixels replaced by a drawable drawn before the
    // next tile: the first square shows the old pixels, the second the new ones.
    auto pixels = hxd::Pixels::alloc(1, 1, hxd::PixelFormat::BGRA);
    pixels->setPixel(0, 0, int(0xFFFF0000u));
    auto tile = h2d::Tile::fromPixels(*pixels);
    struct Repaint : h2d::Drawable {
        Ref<h2d::Tile> tile;
        void draw(h2d::RenderContext&) override {
            auto p = hxd::Pixels::alloc(1, 1, hxd::PixelFormat::BGRA);
            p->setPixel(0, 0, int(0xFF0000FFu));
            tile->getTexture()->uploadPixels(*p);
        }
    };
    auto scene = rt::create<h2d::Scene>();
    auto first = rt::create<h2d::Bitmap>(tile, scene);
    first->setScale(16);
    auto repaint = rt::create<Repaint>();
    repaint->tile = tile;
    scene->addChild(repaint);
    auto second = rt::create<h2d::Bitmap>(tile, scene);
    second->setPos(32, 0);
    second->setScale(16);
    auto px = shoot(*engine, *scene);
    EXPECT_EQ(at(px, 8, 8), 0xFFFF0000u);
    EXPECT_EQ(at(px, 40, 8), 0xFF0000FFu);
    scene->dispose();
}

}  // namespace scene2d_batch_test
