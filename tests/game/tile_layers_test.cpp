// Tile infos (groups, border kinds, soil squares, animation table), the animated tile layer's
// geometry, the two tile shaders on the GL ES context (Mesa) and the world scene's passes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cdb/Json.h"
#include "h2d/Bitmap.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/Vector.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Texture.h"
#include "h3d/shader/Base2d.h"
#include "hxd/Pixels.h"
#include "hxd/res/Image.h"
#include "map/TileInfos.h"
#include "rt/Error.h"
#include "map/fx/Scene.h"
#include "map/fx/TileAnim.h"
#include "map/fx/TileGroupAnim.h"
#include "map/fx/TileWaterShader.h"
#include "sdl/GL.h"
#include "shared/hxsl_trees.h"

namespace tile_layers_test {

using rt::Ref;

namespace {

// A tileset of w x h tiles of 16 pixels without texture, with the given properties (JSON).
Ref<map::TileInfos> makeInfos(int w, int h, const std::string& json) {
    auto tile = rt::create<h2d::Tile>(nullptr, 0, 0, w * 16, h * 16);
    auto t = rt::createEmpty<map::TileInfos>();
    t->constructTile(tile, cdb::parseJson(std::string_view(json)), 16);
    return t;
}

std::string set(const char* t, int x, int y, int w, int h, const std::string& opts) {
    return std::string("{\"t\":\"") + t + "\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
           ",\"w\":" + std::to_string(w) + ",\"h\":" + std::to_string(h) + ",\"opts\":{" + opts + "}}";
}

}  // namespace

TEST(TileInfos, GroupsAnimationsAndShadeOffsets) {
    std::string sets = "[" + set("group", 0, 0, 2, 1, "\"name\":\"tree\"") + "," +
                       set("group", 4, 2, 2, 1, "\"name\":\"tree_shade\"") + "," +
                       set("group", 0, 1, 2, 1, "\"name\":\"animWater\",\"value\":{\"w\":2,\"speed\":0.5}") + "," +
                       set("group", 0, 3, 3, 1, "\"name\":\"animLava\",\"value\":2") + "," +
                       set("group", 4, 3, 1, 1, "\"name\":\"animZero\",\"value\":{\"w\":0}") + "," +
                       set("group", 6, 0, 1, 1, "\"name\":\"\"") + "," + set("group", 7, 0, 1, 1, "") + "]";
    auto t = makeInfos(8, 4, "{\"stride\":8,\"props\":[],\"sets\":" + sets + "}");
    auto& g = *t->groups;
    EXPECT_EQ(t->stride, 8);
    EXPECT_EQ(t->tl.size(), 32u);
    ASSERT_EQ(g.anims.size(), 4u);  // the default group, then the three "anim..." groups
    EXPECT_EQ(g.anims[1]->name, rt::String("animWater"));
    EXPECT_EQ(g.anims[1]->delta, 2);
    EXPECT_EQ(g.anims[1]->speed, 0.5);
    EXPECT_EQ(g.anims[2]->speed, 2.0);
    EXPECT_EQ(g.anims[2]->delta, 1);
    EXPECT_EQ(g.anims[3]->delta, 1);  // a step of 0 tiles counts as 1
    EXPECT_EQ(g.ginf.count(rt::String("tree")), 1u);
    EXPECT_EQ(g.ginf.count(rt::String("")), 0u);
    EXPECT_EQ(g.ginf.at(rt::String("tree"))->anim, 0);
    EXPECT_EQ(g.animTag(8), 1);
    EXPECT_EQ(g.animTag(24 + 2), 2);
    EXPECT_EQ(g.animTag(0), 0);
    EXPECT_EQ(g.animTag(1000), 0);
    // The shade of a tree tile is the tile at the same place in "tree_shade".
    EXPECT_EQ(g.offset(0, rt::String("_shade")), 4 + 2 * 8);
    EXPECT_EQ(g.offset(1, rt::String("_shade")), 5 + 2 * 8);
    EXPECT_EQ(g.offset(8, rt::String("_shade")), -1);
    EXPECT_EQ(g.offset(6, rt::String("_shade")), -1);
    EXPECT_EQ(g.offset(-1, rt::String("_shade")), -1);
    // The table: two entries per group, the default's width 2 so that it leaves u alone.
    ASSERT_EQ(t->animFrames.size(), 8u);
    EXPECT_DOUBLE_EQ(t->animFrames[0]->x, -0.5 / 8);
    EXPECT_DOUBLE_EQ(t->animFrames[0]->y, 2);
    EXPECT_DOUBLE_EQ(t->animFrames[1]->y, 2);
    EXPECT_DOUBLE_EQ(t->animFrames[2]->x, -0.5 / 8);
    EXPECT_DOUBLE_EQ(t->animFrames[3]->x, 0.5 / 8);
    EXPECT_DOUBLE_EQ(t->animFrames[3]->y, 2.0 / 8);
    EXPECT_EQ(t->shader->MaxAnims, 8);
    // A second of steps: speed 0.5 advances 2.5 tiles, shown in jumps of 2.
    t->update(60);
    EXPECT_DOUBLE_EQ(g.anims[1]->current, 2.5);
    EXPECT_DOUBLE_EQ(t->animFrames[2]->z, 2.0 / 8);
    EXPECT_DOUBLE_EQ(t->animFrames[3]->z, 2.0 / 8);
    // Speed 2 over a 3-tile strip: 10 tiles, modulo 9.
    EXPECT_DOUBLE_EQ(g.anims[2]->current, 1);
    EXPECT_DOUBLE_EQ(t->animFrames[4]->z, 1.0 / 8);
}

TEST(TileInfos, BorderKindsAndBottomMarks) {
    std::string sets = "[" + set("border", 0, 0, 3, 3, "") + "," + set("border", 3, 0, 3, 3, "\"borderMode\":\"corner\"") +
                       "," + set("border", 0, 3, 3, 3, "\"borderMode\":\"bottom\"") + "," +
                       set("border", 3, 3, 1, 3, "") + "," + set("border", 4, 3, 3, 1, "") + "]";
    auto t = makeInfos(8, 6, "{\"stride\":8,\"props\":[],\"sets\":" + sets + "}");
    const char* plain[3][3] = {{"TopLeft", "Top", "TopRight"}, {"Left", nullptr, "Right"}, {"BottomLeft", "Bottom", "BottomRight"}};
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) {
            rt::String want = plain[j][i] ? rt::String(plain[j][i]) : rt::String();
            EXPECT_EQ(t->condCol(i + j * 8), want) << i << "," << j;
            EXPECT_EQ(t->condCol(3 + i + j * 8), rt::String("No"));
            EXPECT_EQ(t->condCol(i + (3 + j) * 8), rt::String());
            EXPECT_TRUE(t->bottomBorder(i + (3 + j) * 8));
            EXPECT_EQ(t->bottomBorder(i + j * 8), j == 2 && i != 1) << i << "," << j;
            EXPECT_FALSE(t->bottomBorder(3 + i + j * 8));
        }
    // One tile wide: the column-0 kinds; one tile high: the top row only.
    EXPECT_EQ(t->condCol(3 + 3 * 8), rt::String("TopLeft"));
    EXPECT_EQ(t->condCol(3 + 4 * 8), rt::String("Left"));
    EXPECT_EQ(t->condCol(3 + 5 * 8), rt::String("BottomLeft"));
    EXPECT_EQ(t->condCol(4 + 3 * 8), rt::String("TopLeft"));
    EXPECT_EQ(t->condCol(5 + 3 * 8), rt::String("Top"));
    EXPECT_EQ(t->condCol(6 + 3 * 8), rt::String("TopRight"));
}

TEST(TileInfos, SoilSquaresAndSharedDefaults) {
    // Row 0: three tiles of soilRepeat 1, then one of 2. Row 4: a run of 20 tiles of 3.
    std::string props = "[";
    for (int k = 0; k < 32 * 20; k++) {
        int y = k / 32, x = k % 32;
        std::string p = "null";
        if (y == 0 && x < 3) p = "{\"soilRepeat\":1}";
        if (y == 0 && x == 3) p = "{\"soilRepeat\":2,\"collide\":\"Full\",\"cover\":true,\"hideHero\":2,\"randomPos\":true}";
        if (y == 4 && x < 20) p = "{\"soilRepeat\":3}";
        props += (k ? "," : "") + p;
    }
    props += "]";
    auto t = makeInfos(32, 20, "{\"stride\":32,\"sets\":[],\"props\":" + props + "}");
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) EXPECT_EQ(t->soilRepeat(i + j * 32), 3 | (0 << 4)) << i << "," << j;
    EXPECT_EQ(t->soilRepeat(3), 1 | (3 << 4));
    EXPECT_EQ(t->soilRepeat(4), 0);
    // A run longer than 15 tiles makes a square of 15, the size's 4 bits.
    int k = 4 * 32;
    EXPECT_EQ(t->soilRepeat(k), 15 | (k << 4));
    EXPECT_EQ(t->soilRepeat(k + 14 + 14 * 32), 15 | (k << 4));
    EXPECT_EQ(t->soilRepeat(k + 15), 5 | ((k + 15) << 4));
    // Every tile has a record; those without properties share the default one.
    ASSERT_EQ(t->tprops.size(), size_t(32 * 20));
    EXPECT_EQ(t->tprops[10].get(), t->tprops[11].get());
    EXPECT_EQ(t->tprops[10].get(), map::TileInfos::defaultProps().get());
    const map::TileProps* p = t->propsOf(3);
    EXPECT_EQ(p->collide, rt::String("Full"));
    EXPECT_TRUE(p->cover && p->randomPos);
    EXPECT_EQ(p->hideHero, 2);
    EXPECT_EQ(t->propsOf(32 * 20), nullptr);
}

TEST(TileGroupAnim, QuadsBoundsAndRanges) {
    auto tile = rt::create<h2d::Tile>(nullptr, 0, 0, 64, 16);
    auto g = rt::create<map::fx::TileGroupAnim>(tile, nullptr);
    EXPECT_EQ(g->content->xMin, std::numeric_limits<double>::infinity());
    EXPECT_EQ(g->content->xMax, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(g->count(), 0);
    auto t = tile->sub(16, 0, 16, 16);
    for (int i = 0; i < 10; i++) g->content->add(i * 16, 8, *t, i % 3);
    EXPECT_EQ(g->count(), 10);
    EXPECT_EQ(g->content->triCount(), 20);
    ASSERT_EQ(g->content->tmp.size(), size_t(10 * 4 * 9));
    // Left vertices use entry 2k, right ones 2k + 1.
    const auto& v = g->content->tmp;
    EXPECT_EQ(v[8], 0.0f);  // tile 0 (anim 0): entries 0 and 1
    EXPECT_EQ(v[9 + 8], 1.0f);
    EXPECT_EQ(v[36 + 8], 2.0f);   // tile 1 (anim 1), top-left: entry 2
    EXPECT_EQ(v[36 + 9 + 8], 3.0f);
    EXPECT_EQ(v[36 + 18 + 8], 2.0f);
    EXPECT_EQ(v[36 + 27 + 8], 3.0f);
    EXPECT_EQ(v[36 + 27 + 0], 32.0f);
    EXPECT_EQ(v[36 + 27 + 1], 24.0f);
    EXPECT_EQ(g->content->xMin, 0);
    EXPECT_EQ(g->content->xMax, 160);
    EXPECT_EQ(g->content->yMin, 8);
    EXPECT_EQ(g->content->yMax, 24);
    g->reset();
    EXPECT_EQ(g->count(), 0);
    EXPECT_EQ(g->content->yMax, -std::numeric_limits<double>::infinity());
    EXPECT_THROW(g->set_isWater(false), rt::Error);
}

// Drawing on the GL ES context into 64 x 64 pixels.
class TileDraw : public ::testing::Test {
protected:
    Ref<h3d::impl::GlDriver> driver;
    Ref<h3d::Engine> engine;
    void SetUp() override {
        sdl::GL::makeOffscreenContext();
        driver = rt::create<h3d::impl::GlDriver>();
        engine = rt::create<h3d::Engine>(driver, 64, 64);
        engine->init();
        ASSERT_TRUE(engine->ready);
        engine->backgroundColor = std::nullopt;
        engine->begin();
    }
    void TearDown() override {
        if (engine) engine->dispose();
        h3d::Engine::CURRENT = nullptr;
    }
    // A texture of four flat 16 x 16 tiles: red, green, blue, and a tile transparent on its left
    // half and opaque blue on its right half.
    Ref<h2d::Tile> tileset() {
        auto px = hxd::Pixels::alloc(64, 16, hxd::PixelFormat::RGBA);
        const int32_t colours[4] = {int32_t(0xFFFF0000), int32_t(0xFF00FF00), int32_t(0xFF0000FF), 0};
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 64; x++)
                px->setPixel(x, y, x >= 56 ? int32_t(0xFF0000FF) : colours[x / 16]);
        return h2d::Tile::fromPixels(*px);
    }
    Ref<hxd::Pixels> shoot(h2d::Scene& s) {
        auto t = rt::create<h3d::mat::Texture>(64, 64, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        engine->pushTarget(t);
        engine->clear(int(0xFF000000));
        s.setFixedSize(64, 64);
        s.render(*engine);
        engine->popTarget();
        auto px = t->capturePixels();
        t->dispose();
        return px;
    }
    static uint32_t at(const hxd::Pixels& p, int x, int y) { return uint32_t(p.getPixel(x, y)) | 0xFF000000u; }
};

TEST_F(TileDraw, AnimShiftsAStrip) {
    // Tiles 0 and 1 (red, green) form an animated strip of 2 tiles.
    auto tiles = tileset();
    auto props = cdb::parseJson(std::string_view("{\"stride\":4,\"props\":[],\"sets\":[" +
                                                 set("group", 0, 0, 2, 1, "\"name\":\"animStrip\"") + "]}"));
    auto t = rt::createEmpty<map::TileInfos>();
    t->constructTile(tiles, props, 16);
    auto scene = rt::create<h2d::Scene>();
    auto g = rt::create<map::fx::TileGroupAnim>(t->tile, nullptr);
    g->content->add(0, 0, *t->tl[0], 1);   // animated
    g->content->add(16, 0, *t->tl[2], 0);  // not animated
    scene->addChild(g);
    t->layers.push_back(g);
    t->ready();
    hxtest::expectCompiles(*hxtest::linkBehindOutput({rt::create<h3d::shader::Base2d>(), rt::create<map::fx::TileAnim>()}));
    auto a = shoot(*scene);
    EXPECT_EQ(at(*a, 8, 8), 0xFFFF0000u);
    EXPECT_EQ(at(*a, 24, 8), 0xFF0000FFu);
    // One tile of shift: the strip shows its next tile, the other tile stays.
    t->animFrames[2]->z = t->animFrames[3]->z = 1.0 / 4;
    auto b = shoot(*scene);
    EXPECT_EQ(at(*b, 8, 8), 0xFF00FF00u);
    EXPECT_EQ(at(*b, 2, 2), 0xFF00FF00u);
    EXPECT_EQ(at(*b, 14, 14), 0xFF00FF00u);
    EXPECT_EQ(at(*b, 24, 8), 0xFF0000FFu);
    // Two tiles: round the 2-tile strip to its start.
    t->animFrames[2]->z = t->animFrames[3]->z = 2.0 / 4;
    EXPECT_EQ(at(*shoot(*scene), 8, 8), 0xFFFF0000u);
    scene->dispose();
}

TEST_F(TileDraw, RangesDrawPartOfTheLayer) {
    auto tiles = tileset();
    auto scene = rt::create<h2d::Scene>();
    auto g = rt::create<map::fx::TileGroupAnim>(tiles, nullptr);
    for (int i = 0; i < 4; i++) g->content->add(i * 16, 0, *tiles->sub(0, 0, 16, 16), 0);
    scene->addChild(g);
    auto drawn = [&] {
        auto p = shoot(*scene);
        std::string s;
        for (int i = 0; i < 4; i++) s += at(*p, i * 16 + 8, 8) == 0xFFFF0000u ? "x" : ".";
        return s;
    };
    EXPECT_EQ(drawn(), "xxxx");
    g->rangeMin = 1;
    g->rangeMax = 3;
    EXPECT_EQ(drawn(), ".xx.");  // tiles 1 and 2: triangles 2 to 5
    g->rangeMax = -1;
    EXPECT_EQ(drawn(), ".xxx");
    g->rangeMax = 100;  // past the end: to the end
    EXPECT_EQ(drawn(), ".xxx");
    EXPECT_EQ(g->count(), 4);  // after the upload, from the buffer
    scene->dispose();
}

TEST_F(TileDraw, WaterShowsThePassBelow) {
    hxtest::expectCompiles(*hxtest::linkBehindOutput({rt::create<h3d::shader::Base2d>(), rt::create<map::fx::TileWaterShader>()}));
    auto tiles = tileset();
    auto scene = rt::create<map::fx::Scene>();
    auto under = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFF0000, 64, 64), nullptr);
    scene->addChild(under);
    auto water = rt::create<map::fx::TileGroupAnim>(tiles, nullptr);
    // The half-transparent tile over the left, fully opaque blue over the right.
    water->content->add(0, 16, *tiles->sub(48, 0, 16, 16), 0);
    water->content->add(32, 16, *tiles->sub(32, 0, 16, 16), 0);
    water->set_isWater(true);
    scene->addChild(water);
    auto p = shoot(*scene);
    EXPECT_EQ(scene->currentPass, 1);
    EXPECT_EQ(scene->targets.size(), 2u);
    // Transparent texels show red unchanged; opaque ones red graded (identity here) plus blue.
    EXPECT_EQ(at(*p, 2, 20), 0xFFFF0000u);
    EXPECT_EQ(at(*p, 13, 20), 0xFFFF00FFu);
    EXPECT_EQ(at(*p, 40, 24), 0xFFFF00FFu);
    // Outside the water tiles, the new pass was cleared: nothing drawn before the water shows.
    EXPECT_EQ(at(*p, 40, 50), 0xFF000000u);
    // The colour matrix grades what shows through opaque water only.
    water->wshader->colorMatrix->identity();
    scene->dispose();
}

TEST_F(TileDraw, ScenePassesAndCapture) {
    auto scene = rt::create<map::fx::Scene>();
    auto box = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x00FF00, 16, 16), nullptr);
    scene->addChild(box);
    auto p = shoot(*scene);
    EXPECT_EQ(at(*p, 8, 8), 0xFF00FF00u);
    EXPECT_EQ(at(*p, 30, 30), 0xFF000000u);
    ASSERT_EQ(scene->targets.size(), 1u);
    auto first = scene->targets[0];
    shoot(*scene);
    EXPECT_EQ(scene->targets[0], first);  // kept from frame to frame
    // A pass more builds a second target; the next frame of one pass rebuilds them all.
    auto water = rt::create<map::fx::TileGroupAnim>(tileset(), nullptr);
    water->set_isWater(true);
    scene->addChild(water);
    shoot(*scene);
    EXPECT_EQ(scene->targets.size(), 2u);
    water->remove();
    shoot(*scene);
    EXPECT_EQ(scene->targets.size(), 2u);  // this frame used one pass: the next one rebuilds
    shoot(*scene);
    ASSERT_EQ(scene->targets.size(), 1u);
    EXPECT_NE(scene->targets[0], first);
    // The grading matrix colours the whole picture.
    scene->colorMatrix->identity();
    scene->colorMatrix->_11 = 0;
    scene->colorMatrix->_22 = 0;
    scene->colorMatrix->_33 = 1;
    scene->colorMatrix->_43 = 0;
    box->remove();
    scene->addChild(rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFFFFF, 64, 64), nullptr));
    EXPECT_EQ(at(*shoot(*scene), 8, 8), 0xFF0000FFu);
    auto kept = scene->captureBitmap();
    EXPECT_TRUE(scene->targets.empty());
    shoot(*scene);
    EXPECT_FALSE(kept->tile->getTexture()->isDisposed());
    kept->tile->getTexture()->dispose();
    // An invisible scene draws nothing, not even its last pass.
    scene->set_visible(false);
    EXPECT_EQ(at(*shoot(*scene), 8, 8), 0xFF000000u);
    scene->dispose();
    EXPECT_TRUE(scene->targets.empty());
}

}  // namespace tile_layers_test
