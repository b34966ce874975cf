// The 3D level: its height and collision queries over hand-made grids (bridges, ladders, curves,
// steps, wing heights, the delayed collision view), chunk indices, the texture atlas (placement,
// blend rule, mip levels against a cache file made by the same computation, cut-short cache
// files), the level shaders linked and compiled, and the sample Foreland of the futur period
// built from the generated content (heights, slopes, walls and their kinds, water, assets and
// their mirrored variants, tree tops) and drawn by the game's renderer into 320 x 240 on Mesa.
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Asset3D.h"
#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/fx/Invocation.h"
#include "engine/ktx_fixtures.h"
#include "frame_sheets.h"
#include "game/AtlasSpares.h"
#include "game/BigTexture.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "hxd/Math.h"
#include "game_fixture.h"
#include "sprite3d_fixture.h"
#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/col/Frustum.h"
#include "h3d/col/Sphere.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/AnimatedTexture.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/Texture.h"
#include "hxd/Timer.h"
#include "map/fx/ClothShader.h"
#include "h3d/shader/UVDelta.h"
#include "h3d/scene/Object.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Data.h"
#include "h2d/BlendMode.h"
#include "h3d/parts/Particles.h"
#include "hxd/Pixels.h"
#include "hxd/fmt/hmd/Data.h"
#include "hxd/fmt/hmd/Writer.h"
#include "hxd/Res.h"
#include "hxd/fs/LocalFileSystem.h"
#include "hxd/fs/MultiFileSystem.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Chunk.h"
#include "map/DepthBias.h"
#include "map/TileInfos.h"
#include "map/ZLevel3d.h"
#include "game/SceneView.h"
#include "game/State.h"
#include "h3d/anim/Animation.h"
#include "h3d/scene/Light.h"
#include "map/ZLevel3dBuild.h"
#include "map/fx/Composite.h"
#include "map/fx/DeformShader.h"
#include "map/fx/SoilShader.h"
#include "map/fx/WaterShader.h"
#include "map/fx/WindShader.h"
#include "rt/Trace.h"
#include "sdl/GL.h"
#include "shared/hxsl_trees.h"
#include "tool_run.h"
#include "ui/UI.h"
#include "h2d/Scene.h"

namespace level3d_test {

using gametest::GameTest;
using map::CollideKind;
using rt::Ref;
namespace fs = std::filesystem;

namespace {

rt::Value entryRow(const char* id) {
    auto e = rt::create<rt::Anon>();
    e->set(rt::String("id"), rt::Value(rt::String(id)));
    e->set(rt::String("kind"), rt::Value(0));
    return rt::Value(e);
}

// A 3D level of w x h cells, flat at height 0, kinds "No", no bridges.
Ref<map::ZLevel3d> grid(int w, int h, const char* id = "Test3d") {
    auto l = rt::create<map::ZLevel3d>(entryRow(id), rt::Value(rt::create<rt::Anon>()));
    l->width = w, l->height = h;
    l->collideTag = rt::create<map::CollideTags>(w * h, CollideKind::No);
    l->extraCollide = rt::create<map::CollideTags>(w * h, CollideKind::No);
    l->heights.assign(size_t(w * h), 0);
    l->lowHeights.assign(size_t(w * h), 0);
    l->bridgeHeight.assign(size_t(w * h), -100.0);
    l->waterData.assign(size_t(w * h), false);
    l->curves.assign(size_t(w * h), std::nullopt);
    return l;
}

Ref<ent::Entity> at(double x, double y, double z) {
    auto e = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), x, y);
    e->sprite->set_z(z);
    return e;
}

std::string jpegOf(const framesheets::Sheet& s) {
    std::vector<uint8_t> rgb;
    for (uint32_t p : s.rgba) rgb.push_back(uint8_t(p)), rgb.push_back(uint8_t(p >> 8)), rgb.push_back(uint8_t(p >> 16));
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgb.data(), s.w, s.w * 3, s.h, TJPF_RGB, &buf, &size, TJSAMP_444, 95, 0);
    std::string out(reinterpret_cast<char*>(buf), size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

Ref<hxd::res::Image> image(framesheets::Fixture& f, const std::string& path) {
    return Ref<hxd::res::Image>(dynamic_cast<hxd::res::Image*>(f.ctx.loader->load(rt::String(path.c_str()))->toImage().get()));
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

rt::Value variantOf(const char* level, int time) {
    for (auto& row : Data::levelData->all->items)
        if (cdb::member(row, "level").asString() == rt::String(level) && cdb::member(row, "time").toInt() == time) return row;
    return rt::Value();
}

// A model of one geometry of `vertices` points (triangles over them), drawn by two models in the
// material "ground": the ground buffers would pass the 16-bit range.
std::vector<uint8_t> bigGroundModel(int vertices) {
    namespace hmd = hxd::fmt::hmd;
    auto d = rt::create<hmd::Data>();
    d->version = 2;
    std::vector<uint8_t> data;
    auto f32 = [&](float f) {
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        data.insert(data.end(), b, b + 4);
    };
    hmd::Geometry g;
    g.vertexFormat = {{rt::String("position"), 3}, {rt::String("normal"), 3}, {rt::String("uv"), 2}};
    g.vertexStride = 8;
    g.vertexPosition = 0;
    for (int v = 0; v < vertices; v++) {
        for (float f : {float(v % 200), float(v / 200), 0.f, 0.f, 0.f, 1.f, 0.f, 0.f}) f32(f);
        g.vertexCount++;
    }
    g.indexPosition = int(data.size());
    int tris = vertices - 2;
    for (int t = 0; t < tris; t++)
        for (int k : {t, t + 1, t + 2}) data.push_back(uint8_t(k)), data.push_back(uint8_t(k >> 8));
    g.indexCounts = {tris * 3};
    g.bounds = {0, 0, 0, 200, double(vertices / 200 + 1), 0};
    d->geometries.push_back(g);
    hmd::Material m;
    m.name = rt::String("ground");
    m.blendMode = h2d::BlendMode::None;
    m.culling = h3d::mat::Face::Back;
    d->materials.push_back(m);
    for (const char* n : {"A", "B"}) {
        hmd::Model md;
        md.name = rt::String(n);
        md.position = hmd::Position{0, 0, 0, 0, 0, 0, 1, 1, 1};
        md.geometry = 0;
        md.materials = std::vector<int>{0};
        d->models.push_back(md);
    }
    d->data = rt::Bytes::of(data);
    auto out = rt::Bytes::alloc(0);
    rt::create<hmd::Writer>(out)->write(*d);
    return out->data;
}

}  // namespace

// ---- queries

TEST_F(GameTest, Level3dHeightQueries) {
    startGame(stateAt("Pyramid", 0));
    auto l = grid(8, 8);
    l->heights[0] = 2;
    EXPECT_EQ(l->getHeight(8, 0, 0), -1);
    EXPECT_EQ(l->getHeight(0, 8, 0), -1);
    EXPECT_EQ(l->getHeight(-0.1, 0, 0), -1);
    EXPECT_EQ(l->getHeight(0, 0, 0), 2);
    // A bridge deck of 3 over ground 1.
    l->heights[1 + 8] = 1;
    l->setBridge(1, 1, 3.0);
    EXPECT_EQ(l->getHeight(1.5, 1.5, 2.5), 3.0);
    EXPECT_EQ(l->getHeight(1.5, 1.5, 1.9), 1);
    l->clearBrige(1, 1);
    EXPECT_EQ(l->getHeight(1.5, 1.5, 2.5), 1);
    EXPECT_EQ(l->getHeight(1.5, 1.5, 1.9), 1);
    // A bridge whose curve goes 2 down takes movers down to deck - 2.
    l->setBridge(1, 1, 3.0);
    map::Curve c;
    c.curve = map::CurveKind::Flat, c.height = -2, c.x = 1, c.y = 1, c.w = 1, c.h = 1;
    l->curves[1 + 8] = c;
    EXPECT_EQ(l->getHeight(1.5, 1.5, 1.2), 1.0);  // on the deck: 3 + the flat curve -2
    EXPECT_EQ(l->getHeight(1.5, 1.5, 0.9), 1);
    // A ladder over rows 4 and 5 of column 3: both at base 0, two rows up at base too.
    l->extraCollide->set(3 + 4 * 8, CollideKind::Ladder);
    l->extraCollide->set(3 + 5 * 8, CollideKind::Ladder);
    EXPECT_DOUBLE_EQ(l->getHeight(3.5, 4.0, 0), 0 + 4.0 - 5 + 1);
    EXPECT_DOUBLE_EQ(l->getHeight(3.5, 5.5, 0), 5.5 - 5 + 1);
    EXPECT_LT(l->getHeight(3.5, 4.2, 0), l->getHeight(3.5, 5.2, 0));
    // A ladder along the columns over cells 3 and 4 of row 2, read from its second cell: rising to
    // the right while the cell two columns left of that one has the base height, else falling.
    l->extraCollide->set(3 + 2 * 8, CollideKind::VLadder);
    l->extraCollide->set(4 + 2 * 8, CollideKind::VLadder);
    EXPECT_DOUBLE_EQ(l->getHeight(3.0, 2.5, 0), 0);
    EXPECT_DOUBLE_EQ(l->getHeight(4.5, 2.5, 0), 1.5);
    l->heights[2 + 2 * 8] = 2;
    EXPECT_DOUBLE_EQ(l->getHeight(3.0, 2.5, 0), 2);
    EXPECT_DOUBLE_EQ(l->getHeight(4.5, 2.5, 0), 0.5);
    // A sine curve of height 1 over four columns: +1 at its middle.
    map::Curve s;
    s.curve = map::CurveKind::Sinus, s.height = 1, s.x = 2, s.y = 7, s.w = 4, s.h = 1;
    for (int x = 2; x < 6; x++) l->curves[size_t(x + 7 * 8)] = s;
    EXPECT_NEAR(l->getHeight(4, 7.5, 0), 1, 1e-9);
    EXPECT_NEAR(l->getHeight(2, 7.5, 0), 0, 1e-9);
    // "Over" keeps the mover's height; "Disable" too.
    l->extraCollide->set(6, CollideKind::Over);
    EXPECT_EQ(l->getHeight(6.5, 0.5, 7.25), 7.25);
    // isWater and low heights read neutral values outside.
    l->waterData[5] = true;
    EXPECT_TRUE(l->isWater(5.5, 0.2));
    EXPECT_FALSE(l->isWater(50, 50));
    EXPECT_EQ(l->getLowHeight(100, 100), 0);
}

TEST_F(GameTest, Level3dCollideAtStepsAndWingHeights) {
    startGame(stateAt("Pyramid", 0));
    auto l = grid(6, 6);
    l->collideTag->set(2 + 2 * 6, CollideKind::HalfTop);
    auto e = at(1.5, 2.5, 0);
    struct Row {
        int h;
        CollideKind want;
    };
    for (Row r : {Row{0, CollideKind::HalfTop}, Row{1, CollideKind::HalfTop}, Row{2, CollideKind::Full}, Row{-2, CollideKind::Full}}) {
        l->heights[2 + 2 * 6] = r.h;
        EXPECT_EQ(l->getCollideAt(e.get(), 2, 2, 1.5, 2.5), r.want) << r.h;
    }
    // A bridge deck at 2: the mover on it meets the deck's kind.
    l->heights[2 + 2 * 6] = 0;
    l->setBridge(2, 2, 2.0);
    e->sprite->set_z(2);
    EXPECT_EQ(l->getCollideAt(e.get(), 2, 2, 1.5, 2.5), CollideKind::HalfTop);
    e->sprite->set_z(0);
    EXPECT_EQ(l->getCollideAt(e.get(), 2, 2, 1.5, 2.5), CollideKind::HalfTop);
    // Wing heights: the first saved heights survive a second call and come back.
    l->heights[0] = 6;
    l->setWingCollide(true);
    EXPECT_EQ(l->heights[0], 1);
    l->heights[0] = 9;
    l->setWingCollide(true);
    l->setWingCollide(false);
    EXPECT_EQ(l->heights[0], 6);
    EXPECT_FALSE(l->oldHeight);
    e->remove();
}

TEST_F(GameTest, Level3dCollisionViewWaitsHalfASecond) {
    startGame(stateAt("Pyramid", 0));
    auto l = grid(4, 4);
    EXPECT_FALSE(l->collideChange);
    l->setBridge(1, 1, 2.0);
    ASSERT_TRUE(l->collideChange);
    EXPECT_EQ(*l->collideChange, 0.0);
    l->setCollide(0, 0, rt::String("Full"));
    EXPECT_EQ(*l->collideChange, 0.0);  // a second change keeps the count
    l->sync(20);
    ASSERT_TRUE(l->collideChange);
    EXPECT_EQ(*l->collideChange, 20.0);
    l->sync(20);
    EXPECT_FALSE(l->collideChange) << "rebuilt (or removed) once more than 30 steps passed";
}

namespace {

// A wall piece for the cell walk's tables: part A is `aTris` triangles from z 0 to 1 (the piece
// kinds differ by it), part B a quad from z 1 to 2, and a ground part of 4 triangles at z 2; every
// texture coordinate is 0, so a shifted copy shows.
Ref<map::Asset> wallPiece(int aTris) {
    std::vector<float> buf, gbuf;
    std::vector<uint16_t> idx, gidx;
    auto vertex = [](std::vector<float>& b, double x, double z) {
        for (double f : {x, 0.0, z, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}) b.push_back(float(f));
    };
    for (int t = 0; t < aTris; t++) {
        vertex(buf, 0, 0), vertex(buf, 1, 0), vertex(buf, 0.5, 1);
        for (int k = 0; k < 3; k++) idx.push_back(uint16_t(t * 3 + k));
    }
    int b0 = aTris * 3;
    vertex(buf, 0, 1), vertex(buf, 1, 1), vertex(buf, 1, 2), vertex(buf, 0, 2);
    for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(uint16_t(b0 + k));
    for (int q = 0; q < 2; q++) {
        for (int c = 0; c < 4; c++) vertex(gbuf, c & 1, 2);
        for (int k : {0, 1, 2, 1, 3, 2}) gidx.push_back(uint16_t(q * 4 + k));
    }
    auto a = rt::create<map::Asset>(rt::String("piece"), buf, idx);
    int32_t pa = b0 | (aTris << 16), pb = (b0 + 4) | ((aTris + 2) << 16);
    a->parts = {pa, pb, pb};
    a->ground = rt::create<map::Asset>(rt::String("ground"), gbuf, gidx);
    return a;
}

// The triangles of a primitive's staged vertices (stride 8), each as "zmin:zmax", with "*" when
// its texture coordinates were shifted; sorted, space-separated.
std::string triangles(h3d::prim::BigPrimitive& p) {
    std::vector<std::string> out;
    if (!p.tmpBuf || !p.tmpIdx) return "";
    for (int t = 0; t + 2 < p.idxPos; t += 3) {
        double lo = 1e9, hi = -1e9;
        bool shifted = false;
        for (int k = 0; k < 3; k++) {
            const float* v = p.tmpBuf->data() + (*p.tmpIdx)[size_t(t + k)] * p.stride;
            lo = std::min(lo, double(v[2])), hi = std::max(hi, double(v[2]));
            shifted = shifted || v[6] != 0 || v[7] != 0;
        }
        out.push_back(std::to_string(int(std::lround(lo))) + ":" + std::to_string(int(std::lround(hi))) + (shifted ? "*" : ""));
    }
    std::sort(out.begin(), out.end());
    std::string s;
    for (auto& o : out) s += (s.empty() ? "" : " ") + o;
    return s;
}

}  // namespace

// The cell walk of wall, corner and slope pieces on hand-made 3 x 3 grids, one walked cell in the
// middle: which part of which piece goes into the cliffs (cprim), the repeated walls (iprim, their
// texture shifted) or the soil (sprim, the ground part), and the kinds and heights the walk writes.
TEST_F(GameTest, Level3dWallPiecesByStepCornerLadderAndSlope) {
    startGame(stateAt("Pyramid", 0));
    struct Case {
        const char* what;
        std::array<int, 9> heights;  // row by row; the middle cell is walked
        const char* decoded = nullptr;
        int slope = 0;               // the middle cell's slope code
        bool lowDetail = false;      // deep pieces come from a set of their own
        double uvShift = 0.5;
        const char *cliffs, *walls;
        int soil;                    // triangles in the soil
        CollideKind kind;
        int override;
    };
    // Piece kinds by their part A: straight 1 triangle, outer corner 2, curve 3, diagonal 4; the
    // low-detail straight piece 5.
    const Case cases[] = {
        {"two steps under a plateau", {4, 4, 4, 0, 0, 0, 0, 0, 0}, nullptr, 0, false, 0.5, "0:1 3:4 3:4", "1:2* 1:2* 2:3*", 4,
         CollideKind::Top, -100},
        {"the same where the deform glitches: nothing shifted", {4, 4, 4, 0, 0, 0, 0, 0, 0}, nullptr, 0, false, 0, "0:1 3:4 3:4",
         "1:2 1:2 2:3", 4, CollideKind::Top, -100},
        {"up and left higher, the diagonals beside too: a curve", {0, 2, 2, 2, 0, 0, 2, 0, 0}, nullptr, 0, false, 0.5,
         "0:1 0:1 0:1 1:2 1:2", "", 4, CollideKind::No, -100},
        {"up and left higher alone: a diagonal", {0, 2, 0, 2, 0, 0, 0, 0, 0}, nullptr, 0, false, 0.5, "0:1 0:1 0:1 0:1 1:2 1:2", "", 4,
         CollideKind::BottomRight, 2},
        {"up, left and right: the corner, then a straight right", {0, 2, 0, 2, 0, 2, 0, 0, 0}, nullptr, 0, false, 0.5,
         "0:1 0:1 0:1 0:1 0:1 1:2 1:2 1:2 1:2", "", 8, CollideKind::BottomRight, 2},
        {"a VLadder with left and up higher: two straight sides", {0, 2, 0, 2, 0, 0, 0, 0, 0}, "VLadder", 0, false, 0.5,
         "0:1 0:1 1:2 1:2 1:2 1:2", "", 8, CollideKind::Top, -100},
        {"Glitch, step -6: the low-detail set", {-4, -4, -4, -6, -6, -6, -6, -6, -6}, nullptr, 0, true, 0.5,
         "-5:-4 -5:-4 -6:-5 -6:-5 -6:-5 -6:-5 -6:-5", "", 4, CollideKind::Top, -100},
        {"a slope S = b + 6", {0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr, (6 << 4) + 0 + 1, false, 0.5, "0:1 0:1 5:6 5:6",
         "1:2* 1:2* 2:3* 2:3* 3:4* 3:4* 4:5* 4:5*", 4, CollideKind::CornerBR, 6},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto l = grid(3, 3, c.lowDetail ? "Glitch" : "Test3d");
        l->root3d = rt::create<h3d::scene::Object>();
        l->initShaders();
        for (int k = 0; k < 9; k++) l->heights[size_t(k)] = l->lowHeights[size_t(k)] = c.heights[size_t(k)];
        if (c.decoded) {
            l->decodedCollide.assign(9, rt::Value());
            auto row = rt::create<rt::Anon>();
            row->set(rt::String("id"), rt::Value(rt::String(c.decoded)));
            l->decodedCollide[4] = rt::Value(row);
        }
        map::ZLevel3d::Build b;
        b.rand = rt::create<hxd::Rand>(0);
        b.cliffSets = {{wallPiece(1)}, {wallPiece(2)}, {wallPiece(3)}, {wallPiece(4)}};
        if (c.lowDetail) {
            b.deepSame = false;
            b.deepCliffSets = {{wallPiece(5)}, {wallPiece(2)}, {wallPiece(3)}, {wallPiece(4)}};
        }
        b.cliffElement = rt::create<BigTextureElement>(nullptr, AtlasBlend::Normal, nullptr, 0.0, 0.0, 1.0, 1.0);
        b.cliffUvShift = c.uvShift;
        b.slopeCodes.assign(9, 0);
        b.slopeCodes[4] = c.slope;
        b.heightOverride.assign(9, -100);
        map::ZLevel2d::LayerData layer;
        layer.data.assign(9, 0);
        layer.data[4] = 1;  // only the middle cell has a tile
        auto infos = rt::createEmpty<map::TileInfos>();
        l->cellWalk(b, layer, *infos);
        auto& chunk = *l->chunks[0];
        EXPECT_EQ(triangles(*chunk.cprim), c.cliffs);
        EXPECT_EQ(triangles(*chunk.iprim), c.walls);
        EXPECT_EQ(chunk.sprim->idxPos / 3, c.soil);
        EXPECT_EQ(l->collideTag->at(4), c.kind);
        EXPECT_EQ(b.heightOverride[4], c.override);
        l->dispose();
    }
}

TEST_F(GameTest, Level3dChunkIndicesAndShadowBox) {
    startGame(stateAt("Pyramid", 0));
    auto l = grid(100, 80);
    EXPECT_EQ(l->chunkIndex(70, 10), 1);
    EXPECT_EQ(l->chunkIndex(10, 70), 2);
    EXPECT_EQ(l->chunkIndex(99, 79), 3);
    l->initShaders();
    auto a = l->getChunk(3, 3), b = l->getChunk(60, 60), c = l->getChunk(64, 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(l->chunks.size(), 2u);
    EXPECT_EQ(a->soilsObjects.size(), 3u);
    // A cloned chunk shares geometry and has no soil of its own: disposing it does nothing.
    auto k = a->clone();
    EXPECT_FALSE(k->soil);
    EXPECT_EQ(k->soilsObjects.size(), 3u);
    EXPECT_EQ(k->soilsObjects[0]->primitive, a->soilsObjects[0]->primitive);
    k->dispose();
    // The shadow box: from the visible scene's heights, or fixed while nothing is in view.
    auto cam = rt::create<h3d::Camera>();
    cam->target->set(0, 0, 1);
    l->sceneBounds->empty();
    l->calcShadowBounds(*cam);
    ASSERT_TRUE(cam->orthoBounds);
    EXPECT_TRUE(std::isfinite(cam->orthoBounds->zMin) && std::isfinite(cam->orthoBounds->zMax));
    EXPECT_LT(cam->orthoBounds->zMin, cam->orthoBounds->zMax);
    l->sceneBounds->addPoint(0, 0, -2);
    l->sceneBounds->addPoint(1, 1, 6);
    l->calcShadowBounds(*cam);
    EXPECT_EQ(cam->orthoBounds->xMin, -24);
    EXPECT_EQ(cam->orthoBounds->xMax, 9);
    EXPECT_EQ(cam->orthoBounds->zMin, -10 - std::ceil(6 - 1.0));
    EXPECT_EQ(cam->orthoBounds->zMax, 5 - std::floor(-2 - 1.0));
    l->clean();
}

TEST_F(GameTest, Level3dBlendRowsFollowHeight) {
    startGame(stateAt("Pyramid", 0));
    auto l = grid(10, 10);
    l->blendData = hxd::Pixels::alloc(40, 40, hxd::PixelFormat::BGRA);
    l->blendMask = hxd::Pixels::alloc(40, 40, hxd::PixelFormat::BGRA);
    auto rowsPainted = [&](int x) {
        std::vector<int> rows;
        for (int y = 0; y < 40; y++)
            if (uint32_t(l->blendData->getPixel(4 * x + 1, y)) & 0x0000FF) rows.push_back(y);
        return rows;
    };
    l->paintBlend(2, 6, 0x0000FF);
    l->heights[5 + 6 * 10] = 5;
    l->paintBlend(5, 6, 0x0000FF);
    auto flat = rowsPainted(2), raised = rowsPainted(5);
    ASSERT_FALSE(flat.empty());
    ASSERT_EQ(flat.size(), raised.size());
    EXPECT_EQ(flat.front() - raised.front(), 4) << "height 5 paints one cell (4 rows) higher";
    EXPECT_EQ(flat.front(), 23);  // the cell's rows 24..27 and a one-pixel border
    EXPECT_EQ(flat.back(), 28);
    // Paint stays in the picture whatever the height.
    l->heights[0] = -40;
    l->paintBlend(0, 9, 0xFF0000);
    l->heights[1] = 200;
    l->paintBlend(1, 0, 0xFF0000);
}

TEST_F(GameTest, Level3dRainAtDt2AndItsBoundedClimb) {
    Game& g = startGame(stateAt("Pyramid", 0));
    ASSERT_TRUE(g.hero);
    auto* scene = dynamic_cast<h3d::scene::Scene*>(g.s3d.get());
    ASSERT_TRUE(scene);
    // A camera looking straight up: rising never leaves its view through the top plane.
    scene->camera->pos->set(0, 0, 0);
    scene->camera->target->set(0.1, 0.1, 50);
    // The storm's timing and the drops' places come from the game's seed: one seed, one rain.
    hxd::Math::seedRandom(21);
    auto first = grid(8, 8, "Mine");
    first->updateRain(2);
    ASSERT_TRUE(first->Prain && first->Prain->head);
    double firstCpt = first->rainCpt, firstX = first->Prain->head->x, firstY = first->Prain->head->y;
    first->dispose();
    hxd::Math::seedRandom(21);
    auto l = grid(8, 8, "Mine");
    l->updateRain(2);
    ASSERT_TRUE(l->Prain && l->Prain->head);
    EXPECT_EQ(l->rainCpt, firstCpt);
    EXPECT_EQ(l->Prain->head->x, firstX);
    EXPECT_EQ(l->Prain->head->y, firstY);
    ASSERT_TRUE(l->Prain) << "the first rainy frame makes the drops";
    int warm = l->rainSpawned;
    EXPECT_EQ(warm, 100 * 5 + 10) << "100 warm-up steps of 1, then the frame's 2";
    l->updateRain(2);
    EXPECT_EQ(l->rainSpawned - warm, 10) << "five drops per sixtieth of a second";
    double cpt = l->rainCpt;
    l->updateRain(2);
    EXPECT_TRUE(l->rainCpt == cpt - 2 || l->rainCpt >= 0);
    l->dispose();
}

TEST_F(GameTest, Level3dFinishingTouchesAndSeaFill) {
    startGame(stateAt("Pyramid", 0));
    auto made = [](const char* id) {
        auto l = grid(6, 4, id);
        l->root3d = rt::create<h3d::scene::Object>();
        for (const char* n : {"World", "deza", "rariza", "vadid", "ceres", "prophet"}) rt::create<h3d::scene::Object>(l->root3d)->name = rt::String(n);
        for (const char* n : {"number1", "number2", "number3"})
            rt::create<h3d::scene::Mesh>(rt::create<h3d::prim::BigPrimitive>(8), nullptr, l->root3d)->name = rt::String(n);
        return l;
    };
    auto digit = [](map::ZLevel3d& l, const char* n) -> double {
        auto o = l.root3d->getObjectByName(rt::String(n));
        if (!o) return -1;
        auto* d = o->asMesh()->material->mainPass()->getShader<h3d::shader::UVDelta>();
        return d ? d->uvDelta->x / 0.0625 : -2;
    };
    auto has = [](map::ZLevel3d& l, const char* n) { return bool(l.root3d->getObjectByName(rt::String(n))); };
    auto a = made("Allcomplete");
    a->finishTouches(75.0);
    EXPECT_FALSE(has(*a, "World"));
    EXPECT_TRUE(has(*a, "deza") && has(*a, "rariza"));
    EXPECT_FALSE(has(*a, "vadid") || has(*a, "ceres") || has(*a, "prophet"));
    EXPECT_FALSE(has(*a, "number1"));
    EXPECT_NEAR(digit(*a, "number2"), 7, 1e-9);
    EXPECT_NEAR(digit(*a, "number3"), 5, 1e-9);
    auto b = made("Allcomplete");
    b->finishTouches(100.0);
    for (const char* n : {"deza", "rariza", "vadid", "ceres", "prophet"}) EXPECT_TRUE(has(*b, n)) << n;
    EXPECT_NEAR(digit(*b, "number1"), 1, 1e-9);
    EXPECT_NEAR(digit(*b, "number2"), 0, 1e-9);
    EXPECT_NEAR(digit(*b, "number3"), 0, 1e-9);
    // Missing statues and digits trace their names and the build goes on.
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    auto c = grid(4, 4, "Allcomplete");
    c->root3d = rt::create<h3d::scene::Object>();
    c->finishTouches(100.0);
    auto w = grid(4, 4, "WeaponHearth");
    w->root3d = rt::create<h3d::scene::Object>();
    w->finishTouches();
    rt::setTraceHandler(nullptr);
    std::vector<std::string> want = {"World not found", "number1 not found", "number2 not found", "number3 not found", "fog01 not found"};
    EXPECT_EQ(traces, want);
    // The sea fill from the top-left cell: open cells and corners are marked, the fill passes no
    // wall and no corner.
    //   . . C # . .
    //   . . . # . .
    //   # # # # . .
    //   . . . . . .
    auto m = grid(6, 4, "WorldMap");
    for (int k : {3, 9, 12, 13, 14, 15}) m->collideTag->set(k, CollideKind::Full);
    m->collideTag->set(2, CollideKind::CornerTL);
    m->markUnderwater();
    std::string got;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++) got += m->extraCollide->at(x + y * 6) == CollideKind::UnderWater ? 'u' : '.';
    EXPECT_EQ(got, std::string("uuu...") + "uuu..." + "......" + "......");
    // A map wider than the packing's 256 columns: the fill ends at column 255, never wraps.
    auto wide = grid(300, 1, "WorldMap");
    wide->markUnderwater();
    EXPECT_EQ(wide->extraCollide->at(255), CollideKind::UnderWater);
    EXPECT_EQ(wide->extraCollide->at(256), CollideKind::No);
}

// ---- the atlas

TEST(Level3dAtlas, PlacementSplitsAndBlendRule) {
    framesheets::Fixture f;
    f.add("a.png", framesheets::Sheet(300, 200).fill(0, 0, 300, 200));
    f.add("b.png", framesheets::Sheet(512, 512).fill(0, 0, 512, 512));
    f.add("big.png", framesheets::Sheet(4096, 8).fill(0, 0, 4096, 8));
    f.add("hole.png", framesheets::Sheet(8, 8));
    f.add("glass[ALPHA].png", framesheets::Sheet(8, 8).fill(0, 0, 8, 8));
    f.add("spark[ALPHA][ADD].png", framesheets::Sheet(8, 8).fill(0, 0, 8, 8));
    f.fs->files["stone.jpg"] = jpegOf(framesheets::Sheet(8, 8).fill(0, 0, 8, 8));
    f.fs->files["glow[ADD].jpg"] = jpegOf(framesheets::Sheet(8, 8).fill(0, 0, 8, 8));
    auto t = rt::create<BigTexture>(0, 2048, true, 0);
    auto e = t->add(image(f, "a.png"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->du, 0);
    EXPECT_EQ(e->su, 300.0 / 2048);
    EXPECT_EQ(e->sv, 200.0 / 2048);
    // 2048 -> 1024 -> 512, then the image and three remainders.
    auto n = t->space->tl->tl;
    ASSERT_TRUE(n);
    EXPECT_EQ(n->width, 512);
    struct R {
        Ref<BigTextureQuadTree> q;
        int x, y, w, h;
    };
    for (auto& r : {R{n->tl, 0, 0, 300, 200}, R{n->tr, 300, 0, 212, 200}, R{n->bl, 0, 200, 300, 312}, R{n->br, 300, 200, 212, 312}}) {
        ASSERT_TRUE(r.q);
        std::array<int, 4> got = {r.q->x, r.q->y, r.q->width, r.q->height}, want = {r.x, r.y, r.w, r.h};
        EXPECT_EQ(got, want);
    }
    EXPECT_TRUE(n->tl->texture);
    // A 512 square takes a free 512 node whole: no children under it.
    auto e2 = t->add(image(f, "b.png"));
    ASSERT_TRUE(e2);
    EXPECT_EQ(e2->du, 512.0 / 2048);  // the first free 512 node in the order tr, tl, bl, br
    EXPECT_EQ(e2->dv, 0);
    EXPECT_FALSE(t->space->tl->tr->tl);
    // Larger than the atlas: refused, nothing changes.
    EXPECT_FALSE(t->add(image(f, "big.png")));
    // The blend rule.
    struct B {
        const char* file;
        AtlasBlend want;
    };
    for (auto& b : {B{"stone.jpg", AtlasBlend::Normal}, B{"hole.png", AtlasBlend::KillAlpha}, B{"glass[ALPHA].png", AtlasBlend::AlphaBlend},
                    B{"spark[ALPHA][ADD].png", AtlasBlend::Add}, B{"glow[ADD].jpg", AtlasBlend::Add}}) {
        auto el = t->add(image(f, b.file));
        ASSERT_TRUE(el) << b.file;
        EXPECT_EQ(el->blend, b.want) << b.file;
    }
    t->done();
    EXPECT_FALSE(t->allPixels);
    EXPECT_EQ(t->tex->width, 2048);
    // A late add rebuilds everything: the CPU copy is back with every image in it.
    f.add("late.png", framesheets::Sheet(16, 16).fill(0, 0, 16, 16, 0xff00ff00));
    auto late = t->add(image(f, "late.png"));
    ASSERT_TRUE(late);
    ASSERT_TRUE(t->allPixels);
    EXPECT_EQ(uint32_t(t->allPixels->getPixel(10, 10)) & 0xFFFFFF, 0xE05020u);
    EXPECT_TRUE(t->isUploaded);
    t->done();
    t->tex->dispose();
}

TEST(Level3dAtlas, TiesGoToTheFirstChildInSearchOrder) {
    framesheets::Fixture f;
    f.add("s.png", framesheets::Sheet(16, 16).fill(0, 0, 16, 16));
    auto t = rt::create<BigTexture>(0, 64, false, 0);
    // Four equal free quarters after the first split: tr is searched first.
    t->space->used = true;
    t->space->tl = rt::create<BigTextureQuadTree>(0, 0, 32, 32);
    t->space->tr = rt::create<BigTextureQuadTree>(32, 0, 32, 32);
    t->space->bl = rt::create<BigTextureQuadTree>(0, 32, 32, 32);
    t->space->br = rt::create<BigTextureQuadTree>(32, 32, 32, 32);
    EXPECT_EQ(t->findBest(t->space, 16, 16), t->space->tr);
    // A smaller fitting node wins over an earlier larger one.
    t->space->bl->used = true;
    t->space->bl->tl = rt::create<BigTextureQuadTree>(0, 32, 16, 16);
    EXPECT_EQ(t->findBest(t->space, 16, 16), t->space->bl->tl);
    t->tex->dispose();
}

TEST(Level3dAtlas, MipLevelsEqualACacheFileOfTheSameComputation) {
    auto sheets = [](framesheets::Fixture& f) {
        f.add("red.png", framesheets::Sheet(32, 16).fill(0, 0, 32, 16, 0xff2020e0));
        f.add("green.png", framesheets::Sheet(16, 16).fill(0, 0, 16, 16, 0xff20e020));
    };
    auto atlas = [](framesheets::Fixture& f) {
        auto t = rt::create<BigTexture>(0, 64, true, 0);
        EXPECT_TRUE(t->add(image(f, "red.png")));
        EXPECT_TRUE(t->add(image(f, "green.png")));
        return t;
    };
    framesheets::Fixture f;
    sheets(f);
    auto a = atlas(f);
    std::vector<uint8_t> file = a->computeCacheFile();
    EXPECT_EQ(file.size(), size_t((32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1) * 4 + 8));  // the levels and their check
    auto computed = a->mipLevels();
    ASSERT_EQ(computed.size(), 6u);
    // Level 1 (32 x 32): red scaled into (0, 0, 16, 8), green (placed at 0, 16) into (0, 8, 8, 8).
    auto rgb = [](const hxd::Pixels& p, int x, int y) { return uint32_t(p.getPixel(x, y)); };
    EXPECT_GT((rgb(*computed[0], 3, 3) >> 16) & 255, 0xC0u);
    EXPECT_LT((rgb(*computed[0], 3, 3) >> 8) & 255, 0x40u);
    EXPECT_GT((rgb(*computed[0], 3, 11) >> 8) & 255, 0xC0u);
    std::string name = a->cacheName().utf8();
    EXPECT_EQ(name.rfind("mmaps/", 0), 0u);
    // The same images with a cache file made by that computation in the packs: the same levels.
    framesheets::Fixture g;
    sheets(g);
    g.fs->files[name] = std::string(file.begin(), file.end());
    auto b = atlas(g);
    EXPECT_EQ(b->cacheName().utf8(), name);
    auto before = hxd::Res::get_loader();
    hxd::Res::set_loader(g.ctx.loader);
    auto cached = b->mipLevels();
    hxd::Res::set_loader(before);
    ASSERT_EQ(cached.size(), computed.size());
    for (size_t k = 0; k < cached.size(); k++) EXPECT_EQ(cached[k]->bytes->data, computed[k]->bytes->data) << "level " << k + 1;
    // A file of other contents (random bytes) does not match its check: it is named once and the
    // levels are computed...
    std::string marked(file.size(), char(7));
    framesheets::Fixture h;
    sheets(h);
    h.fs->files[name] = marked;
    auto c = atlas(h);
    auto saved = hxd::Res::get_loader();
    hxd::Res::set_loader(h.ctx.loader);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c->mipLevels()[0]->bytes->data, computed[0]->bytes->data);
    EXPECT_FALSE(c->mipsFromCache);
    c->mipLevels();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              name + " does not hold the mip levels it is named for (its check differs); they are made again\n");
    hxd::Res::set_loader(saved);
    // ...and one cut short counts as absent: the levels are computed, nothing is read past its end.
    framesheets::Fixture k;
    sheets(k);
    k.fs->files[name] = marked.substr(0, marked.size() - 1);
    auto d = atlas(k);
    hxd::Res::set_loader(k.ctx.loader);
    EXPECT_EQ(d->mipLevels()[0]->bytes->data, computed[0]->bytes->data);
    hxd::Res::set_loader(saved);
    for (auto& t : {a, b, c, d}) {
        t->done();
        t->tex->dispose();
    }
}

// The GL engine the atlas tests upload to (64 x 64, on an offscreen context: a kept texture must
// hold its memory, and pixels are read back) and two pictures of 16 x 16 to pack, "red.png" and
// "green.png". The engine current before comes back when it goes.
struct AtlasOnGl {
    Ref<h3d::Engine> previous = h3d::Engine::CURRENT, engine;
    framesheets::Fixture f;
    AtlasOnGl() {
        sdl::GL::makeOffscreenContext();
        engine = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), 64, 64);
        engine->init();
        f.add("red.png", framesheets::Sheet(16, 16).fill(0, 0, 16, 16, 0xff2020e0));
        f.add("green.png", framesheets::Sheet(16, 16).fill(0, 0, 16, 16, 0xff20e020));
    }
    ~AtlasOnGl() {
        engine->dispose();
        h3d::Engine::CURRENT = previous;
    }
};

// A finished level's atlas texture serves the next atlas of its size and mip flag, with the new
// atlas's pixels after its upload; a texture of another size, or one disposed meanwhile, is not
// taken; beyond two of one size the oldest is disposed.
TEST(Level3dAtlas, AFinishedAtlasTextureServesTheNextAtlasOfItsSize) {
    AtlasOnGl gl;
    ASSERT_TRUE(gl.engine->ready);
    framesheets::Fixture& f = gl.f;
    auto built = [&](int size, const char* file) {
        auto t = rt::create<BigTexture>(0, size, true, 0);
        EXPECT_TRUE(t->add(image(f, file)));
        t->done();
        return t;
    };
    atlas_spares::take(0, true);  // drops what other engines left
    size_t before = atlas_spares::count();
    auto first = built(64, "red.png");
    Ref<h3d::mat::Texture> kept = first->tex;
    atlas_spares::recycle(kept);
    atlas_spares::recycle(kept);  // once only
    EXPECT_EQ(atlas_spares::count(), before + 1);
    // Another size makes its own texture; the same size takes the kept one.
    auto other = built(32, "green.png");
    EXPECT_NE(other->tex, kept);
    auto second = built(64, "green.png");
    EXPECT_EQ(second->tex, kept);
    EXPECT_EQ(atlas_spares::count(), before);
    EXPECT_EQ(second->tex->width, 64);
    // The new atlas's image, whichever way the read-back rows run, and nothing of the old one.
    auto px = second->tex->capturePixels();
    px->convert(hxd::PixelFormat::RGBA);
    int green = 0, red = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            uint32_t c = uint32_t(px->getPixel(x, y));
            int r = int((c >> 16) & 255), g = int((c >> 8) & 255);
            green += g > 0xC0 && r < 0x40;
            red += r > 0xC0 && g < 0x40;
        }
    EXPECT_EQ(green, 16 * 16);
    EXPECT_EQ(red, 0);
    // A kept texture disposed meanwhile is dropped, not handed out.
    atlas_spares::recycle(second->tex);
    second->tex->dispose();
    auto third = built(64, "red.png");
    EXPECT_NE(third->tex, kept);
    EXPECT_EQ(atlas_spares::count(), before);
    // Three of one size: the oldest is disposed.
    auto a = built(64, "red.png"), b = built(64, "red.png");
    atlas_spares::recycle(third->tex);
    atlas_spares::recycle(a->tex);
    atlas_spares::recycle(b->tex);
    EXPECT_EQ(atlas_spares::count(), before + 2);
    EXPECT_TRUE(third->tex->isDisposed());
    EXPECT_FALSE(a->tex->isDisposed());
    for (auto& t : {built(64, "red.png"), built(64, "red.png"), other}) t->tex->dispose();
    EXPECT_EQ(atlas_spares::count(), before);
}

// A level entered again builds its atlases with the content they had: each takes the kept texture
// of its own index, finds it holding that content and uploads nothing. Other content, or a kept
// texture whose content is unknown, is uploaded.
TEST(Level3dAtlas, AnAtlasBuiltAgainOnItsOwnKeptTextureSkipsTheUpload) {
    AtlasOnGl gl;
    ASSERT_TRUE(gl.engine->ready);
    framesheets::Fixture& f = gl.f;
    auto built = [&](int id, std::initializer_list<const char*> files) {
        auto t = rt::create<BigTexture>(id, 64, true, 0);
        for (auto* file : files) EXPECT_TRUE(t->add(image(f, file)));
        t->done();
        return t;
    };
    auto keep = [](const Ref<BigTexture>& t) { atlas_spares::recycle(t->tex, t->texKey, t->id); };
    // The colour the centre of the atlas's first image shows (16 x 16 at the corner).
    auto firstImage = [](const Ref<BigTexture>& t) {
        auto px = t->tex->capturePixels();
        px->convert(hxd::PixelFormat::RGBA);
        std::string found;
        for (int y : {8, 55}) {
            uint32_t c = uint32_t(px->getPixel(8, y));  // whichever way the read-back rows run
            if (((c >> 8) & 255) > 0xC0 && ((c >> 16) & 255) < 0x40) found += "green";
            if (((c >> 16) & 255) > 0xC0 && ((c >> 8) & 255) < 0x40) found += "red";
        }
        return found;
    };
    atlas_spares::take(0, true);  // drops what other engines left
    while (atlas_spares::take(64, true)) {
    }
    // The level's first entry: two atlases, each uploaded.
    auto a0 = built(0, {"red.png"}), a1 = built(1, {"green.png", "red.png"});
    EXPECT_FALSE(a0->uploadSkipped);
    EXPECT_FALSE(a1->uploadSkipped);
    auto t0 = a0->tex, t1 = a1->tex;
    keep(a1), keep(a0);
    // Entered again, in the same order: each atlas meets its own texture and content.
    auto b0 = built(0, {"red.png"}), b1 = built(1, {"green.png", "red.png"});
    EXPECT_EQ(b0->tex, t0);
    EXPECT_EQ(b1->tex, t1);
    EXPECT_TRUE(b0->uploadSkipped);
    EXPECT_TRUE(b1->uploadSkipped);
    EXPECT_EQ(firstImage(b0), "red");
    EXPECT_EQ(firstImage(b1), "green");
    // Other content on a kept texture is uploaded, and so is any content on one kept without a key.
    keep(b0);
    auto c0 = built(0, {"green.png"});
    EXPECT_EQ(c0->tex, t0);
    EXPECT_FALSE(c0->uploadSkipped);
    EXPECT_EQ(firstImage(c0), "green");
    atlas_spares::recycle(b1->tex);
    auto d1 = built(1, {"green.png", "red.png"});
    EXPECT_EQ(d1->tex, t1);
    EXPECT_FALSE(d1->uploadSkipped);
    // A texture added to after its upload is uploaded again with the new image.
    EXPECT_TRUE(d1->add(image(f, "green.png")));
    EXPECT_FALSE(d1->uploadSkipped);
    for (auto& t : {c0, d1}) t->tex->dispose();
}

// An atlas built on a kept texture shows its own images and nothing of the texture's last content,
// though it clears only what its images leave free and makes no CPU copy of the whole atlas.
TEST(Level3dAtlas, AnAtlasOnAKeptTextureShowsNothingOfTheLastContent) {
    AtlasOnGl gl;
    ASSERT_TRUE(gl.engine->ready);
    framesheets::Fixture& f = gl.f;
    atlas_spares::take(0, true);  // drops what other engines left
    while (atlas_spares::take(64, true)) {
    }
    // The last level's atlas: red at (0, 0), green beside it.
    auto a = rt::create<BigTexture>(0, 64, true, 0);
    EXPECT_TRUE(a->add(image(f, "red.png")));
    EXPECT_TRUE(a->add(image(f, "green.png")));
    EXPECT_FALSE(a->allPixels);  // the images wait in their nodes
    a->done();
    atlas_spares::recycle(a->tex, a->texKey, a->id);
    // The next one: green alone, at (0, 0), on that texture.
    auto b = rt::create<BigTexture>(0, 64, true, 0);
    EXPECT_EQ(b->tex, a->tex);
    EXPECT_TRUE(b->add(image(f, "green.png")));
    b->done();
    EXPECT_FALSE(b->uploadSkipped);
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        auto px = b->tex->capturePixels(0, level);
        px->convert(hxd::PixelFormat::RGBA);
        int side = 64 >> level, green = 0, other = 0;
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++) {
                uint32_t c = uint32_t(px->getPixel(x, y));
                int r = int((c >> 16) & 255), g = int((c >> 8) & 255);
                if (g > 0xC0 && r < 0x40)
                    green++;
                else if ((c & 0xFFFFFF) != 0)
                    other++;
            }
        EXPECT_EQ(green, (16 >> level) * (16 >> level));
        EXPECT_EQ(other, 0);
    }
    b->tex->dispose();
}

// The cached mip levels go up as the cache file holds them (RGBA, bottom row first), a level larger
// than the reading buffer in several bands of rows: each level reads back as its bytes of the file.
TEST(Level3dAtlas, CachedMipLevelsReadBackAsTheFileHoldsThem) {
    AtlasOnGl gl;
    ASSERT_TRUE(gl.engine->ready);
    framesheets::Fixture& f = gl.f;
    constexpr int kSize = 1024;
    auto atlas = [&] {
        auto t = rt::create<BigTexture>(0, kSize, true, 0);
        EXPECT_TRUE(t->add(image(f, "red.png")));
        return t;
    };
    std::string name = atlas()->cacheName().utf8();
    // Bytes that differ from row to row and level to level.
    std::string file;
    for (int s = kSize >> 1; s >= 1; s >>= 1)
        for (int i = 0; i < s * s * 4; i++) file += char((i * 7 + i / (s * 4) * 13 + s) & 255);
    uint64_t check = BigTexture::cacheCheck(BigTexture::CACHE_CHECK_SEED, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    for (int i = 0; i < 8; i++) file += char(check >> (8 * i));
    f.fs->files[name] = file;
    auto saved = hxd::Res::get_loader();
    hxd::Res::set_loader(f.ctx.loader);
    auto t = atlas();
    t->done();
    hxd::Res::set_loader(saved);
    EXPECT_TRUE(t->mipsFromCache);
    size_t offset = 0;
    for (int s = kSize >> 1, k = 1; s >= 1; s >>= 1, k++) {
        auto px = t->tex->capturePixels(0, k);
        ASSERT_EQ(px->width, s);
        ASSERT_EQ(px->innerFormat, hxd::PixelFormat::RGBA);
        size_t n = size_t(s) * size_t(s) * 4;
        ASSERT_TRUE(px->bytes->inRange(px->offset, int64_t(n)));
        EXPECT_TRUE(std::memcmp(px->bytes->data.data() + px->offset, file.data() + offset, n) == 0) << "level " << k;
        offset += n;
    }
    t->tex->dispose();
    // One byte of its last level changed: what the file holds does not match its check, so the
    // atlas says so and its levels are computed (not the file's bytes).
    file[file.size() - 9] ^= 0x55;
    f.fs->files[name] = file;
    hxd::Res::set_loader(f.ctx.loader);
    testing::internal::CaptureStderr();
    auto damaged = atlas();
    damaged->done();
    std::string said = testing::internal::GetCapturedStderr();
    hxd::Res::set_loader(saved);
    EXPECT_FALSE(damaged->mipsFromCache);
    EXPECT_NE(said.find(name + " does not hold the mip levels it is named for (its check differs); they are made again"), std::string::npos)
        << said;
    auto smallest = damaged->tex->capturePixels(0, 10);
    ASSERT_EQ(smallest->width, 1);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(smallest->bytes->data.data() + smallest->offset), 4), file.substr(file.size() - 12, 4));
    damaged->tex->dispose();
}

// ---- shaders

TEST(Level3dShaders, ParametersAndEveryVariantCompiles) {
    auto soil = rt::create<map::fx::SoilShader>();
    EXPECT_EQ(soil->tscale->w, 1);
    auto water = rt::create<map::fx::WaterShader>();
    EXPECT_EQ(water->waveHeight, 0.1);
    auto deform = rt::create<map::fx::DeformShader>();
    EXPECT_EQ(deform->amount, 0.0045);
    EXPECT_EQ(rt::create<map::DepthBias>(0.002)->bias, 0.002);
    // The bend: a point at the target's distance keeps its height.
    auto cam = rt::create<h3d::Camera>();
    cam->pos->set(0, -10, 10);
    cam->target->set(0, 0, 0);
    deform->update(*cam);
    EXPECT_NEAR(deform->bendAt(200), 0, 1e-12);
    EXPECT_NEAR(deform->bendAt(300), -0.0045 * 100, 1e-12);
    auto mesh = [] { return Ref<hxsl::Shader>(rt::create<h3d::shader::BaseMesh>()); };
    hxtest::CompileBatch batch;
    for (bool on : {false, true}) {
        std::string o = on ? " on" : " off";
        auto s = rt::create<map::fx::SoilShader>();
        s->set_isModel(on);
        batch.add(*hxtest::linkBehindOutput({mesh(), s}), "SoilShader isModel" + o);
        auto d = rt::create<map::fx::DeformShader>();
        d->set_glitch(on);
        batch.add(*hxtest::linkBehindOutput({mesh(), d}), "DeformShader glitch" + o);
        auto w = rt::create<map::fx::WindShader>();
        w->set_platform(on);
        batch.add(*hxtest::linkBehindOutput({mesh(), w, rt::create<map::fx::DeformShader>()}), "WindShader platform" + o);
        for (bool hd : {false, true}) {
            auto ws = rt::create<map::fx::WaterShader>();
            ws->set_animOnly(on);
            ws->set_waterHD(hd);
            batch.add(*hxtest::linkBehindOutput({mesh(), ws}), "WaterShader animOnly" + o + (hd ? " waterHD on" : " waterHD off"));
        }
    }
    batch.add(*hxtest::linkBehindOutput({mesh(), rt::create<map::DepthBias>(0.002)}), "DepthBias");
}

// ---- the sample level

class Level3dSample : public GameTest {
protected:
    static constexpr int W = 320, H = 240;
    static void SetUpTestSuite() {
        if (!std::getenv("QV_TOOLS")) return;  // the mip cache tool's case runs it
        out = (fs::temp_directory_path() / ("qv_level3d_" + std::to_string(::getpid()))).string();
        run = test::generatedSamples(out);
    }
    static void TearDownTestSuite() {
        if (!out.empty()) fs::remove_all(out);
        out.clear();
    }
    void SetUp() override {
        if (out.empty()) FAIL() << test::kNeedsEnv;
        ASSERT_EQ(run.status, 0) << run.out;
        GameTest::SetUp();
        sdl::GL::makeOffscreenContext();
        gl = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), W, H);
        gl->init();
        ASSERT_TRUE(gl->ready);
        Game& g = startGame(stateAt("HouseInterior", 0));
        g.force3D = true;
        gl->backgroundColor = std::nullopt;
        gl->begin();
        while (sdl::GL::getError() != 0) {
        }
        savedRoot = Data::root, savedCollide = Data::collide, savedMonster = Data::monster, savedNpc = Data::npc;
        savedEntry = Data::levelEntry, savedData = Data::levelData;
        savedLoader = hxd::Res::get_loader();
        // The generated folder as the packs hold it: model files are served as they are.
        auto lfs = rt::create<hxd::fs::LocalFileSystem>(rt::String(out));
        lfs->converts.clear();
        loader = rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(lfs));
        hxd::Res::set_loader(loader);
        Data::loadUtf8(bytesOf(fs::path(out) / "data.cdb"), rt::String("data.cdb"));
        map::ZLevel2d::factories.monsterSlot = map::ZLevel2d::factories.mob = map::ZLevel2d::factories.npc =
            map::ZLevel2d::factories.active = [](const rt::Value&, double x, double y) {
                return rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), x, y);
            };
        s3d = Ref<h3d::scene::Scene>(dynamic_cast<h3d::scene::Scene*>(Game::inst->s3d.get()));
    }
    void TearDown() override {
        if (out.empty()) return;
        if (level) level->dispose();
        level = nullptr;
        map::ZLevel2d::factories = map::ZLevel2d::defaultFactories();
        if (loader) loader->dispose();
        hxd::Res::set_loader(savedLoader);
        Data::root = savedRoot, Data::collide = savedCollide, Data::monster = savedMonster, Data::npc = savedNpc;
        Data::levelEntry = savedEntry, Data::levelData = savedData;
        s3d = nullptr;
        GameTest::TearDown();
        if (gl) gl->dispose();
        gl = nullptr;
        h3d::Engine::CURRENT = nullptr;
    }
    // current: the game's level while it builds (and after), as the level change makes it.
    Ref<map::ZLevel3d> build(const char* id = "Foreland", bool current = false) {
        level = rt::create<map::ZLevel3d>(Data::levelEntry->resolve(rt::Value(rt::String(id))), variantOf(id, 2));
        if (current) Game::inst->level = level;
        level->init();
        return level;
    }
    // The scene drawn on a black W x H target with a depth buffer, read back.
    Ref<hxd::Pixels> rendered(h3d::scene::Scene& scene) {
        auto outTex = rt::create<h3d::mat::Texture>(W, H, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        outTex->depthBuffer = rt::create<h3d::mat::DepthBuffer>(W, H);
        gl->pushTarget(outTex);
        gl->clear(int(0xFF000000u), 1.0);
        scene.render(*gl);
        gl->popTarget();
        auto px = outTex->capturePixels();
        outTex->depthBuffer->dispose();
        outTex->dispose();
        return px;
    }
    int cell(int x, int y) const { return x + y * level->width; }
    CollideKind kind(int x, int y) const { return level->collideTag->at(cell(x, y)); }

    static inline std::string out;
    static inline test::ToolRun run;
    Ref<h3d::Engine> gl;
    Ref<h3d::scene::Scene> s3d;
    Ref<map::ZLevel3d> level;
    Ref<hxd::res::Loader> loader, savedLoader;
    rt::Value savedRoot;
    Ref<cdb::IndexId> savedCollide, savedMonster, savedNpc, savedEntry;
    Ref<cdb::Index> savedData;
};

TEST_F(Level3dSample, HeightsSlopesWallsAndWater) {
    auto l = build();
    ASSERT_EQ(l->width, 43);
    ASSERT_EQ(l->height, 16);
    EXPECT_EQ(l->heights[cell(12, 0)], 0);
    EXPECT_EQ(l->heights[cell(17, 0)], 2);
    EXPECT_EQ(l->heights[cell(27, 4)], 4);
    // The pond's water tiles sink by 2 and are water.
    EXPECT_EQ(l->heights[cell(21, 8)], -2);
    EXPECT_TRUE(l->isWater(21.5, 8.5));
    EXPECT_FALSE(l->isWater(16.5, 4.5));
    // The plateau's convex corner: a slope of direction 3 (right and down high) lowered to its
    // low side (0), raised back to its top by the slope piece's override, kind CornerTL.
    EXPECT_EQ(l->lowHeights[cell(25, 2)], 0);
    EXPECT_EQ(l->heights[cell(25, 2)], 2);
    EXPECT_EQ(kind(25, 2), CollideKind::CornerTL);
    EXPECT_EQ(kind(29, 2), CollideKind::CornerTR);
    // The mound's notch, up and left higher, a diagonal not both high: a diagonal piece, its
    // kind and the override of its top.
    EXPECT_EQ(kind(15, 3), CollideKind::BottomRight);
    EXPECT_EQ(l->heights[cell(15, 3)], 2);
    // The pit of the stairs at the meadow's west edge: its east cells are a ramp along x, from the pit's
    // floor up to the meadow.
    EXPECT_EQ(l->extraCollide->at(cell(13, 9)), CollideKind::VLadder);
    EXPECT_EQ(l->extraCollide->at(cell(14, 10)), CollideKind::VLadder);
    EXPECT_EQ(l->heights[cell(13, 9)], -2);
    EXPECT_EQ(l->heights[cell(12, 10)], -2);
    EXPECT_LT(l->getHeight(13.1, 9.5, -2), l->getHeight(14.9, 9.5, -2));
    // Straight sides under the plateau (row 7 below it, the ladder's column aside).
    EXPECT_EQ(kind(26, 7), CollideKind::Top);
    // The ladder: its overlay and side kinds.
    EXPECT_EQ(l->extraCollide->at(cell(27, 7)), CollideKind::Ladder);
    EXPECT_EQ(kind(27, 7), CollideKind::Left);
    // The tree tops: "Full" under the canopy.
    EXPECT_EQ(kind(17, 7), CollideKind::Full);
    // One chunk holds it all, every primitive got geometry.
    ASSERT_EQ(l->chunks.size(), 1u);
    auto& c = *l->chunks[0];
    for (auto* p : {c.sprim.get(), c.cprim.get(), c.iprim.get(), c.wprim.get(), c.tprim.get()}) {
        ASSERT_TRUE(p);
        EXPECT_GT(p->triCount(), 0);
    }
    EXPECT_FALSE(c.meshes.empty());
    EXPECT_FALSE(c.bounds->isEmpty());
    EXPECT_FALSE(l->textures.empty());
    for (auto& t : l->textures) EXPECT_TRUE(t->isDone);
    EXPECT_TRUE(l->soilShader->tex1 && l->soilShader->tex2 && l->soilShader->tex3 && l->soilShader->tex4);
    // The textured ground (dirt) spans its picture over 2 x 2 cells: the cell at the odd column 23
    // and the even row 0 takes u from du + su / 2 to du + su and v from dv to dv + sv / 2.
    Ref<BigTextureElement> dirt;
    for (auto& [path, e] : l->tload)
        if (path.utf8() == "dirt.jpg" || path.utf8().ends_with("/dirt.jpg")) dirt = e;
    ASSERT_TRUE(dirt && dirt->t);
    ASSERT_LT(size_t(dirt->t->id), c.soils.size());
    auto& soil = *c.soils[size_t(dirt->t->id)];
    ASSERT_TRUE(soil.tmpBuf);
    int quads = 0;
    for (int k = 0; k + 32 <= soil.bufPos; k += 32) {  // a quad: four vertices of 8 floats
        const float* q = soil.tmpBuf->data() + k;
        if (q[0] != 23 || q[1] != 0) continue;
        quads++;
        for (int c = 0; c < 4; c++) {
            const float* v = q + c * 8;
            EXPECT_NEAR(v[6], dirt->du + dirt->su * (v[0] == 23 ? 0.5 : 1), 1e-6) << v[0] << "," << v[1];
            EXPECT_NEAR(v[7], dirt->dv + dirt->sv * (v[1] == 0 ? 0 : 0.5), 1e-6) << v[0] << "," << v[1];
        }
    }
    EXPECT_EQ(quads, 1);
}

// In the unbent versus street, the textured ground (dirt, whose picture spans 2 x 2 cells) is
// drawn as one quad over the whole picture per block of four cells on even rows and columns, the
// cells left over one by one on their half of it; every cell once.
TEST_F(Level3dSample, TheVersusStreetsDirtIsDrawnInBlocksOfItsPicture) {
    auto l = build("Pyramid");
    ASSERT_GE(l->mergeSoilRows, 2);
    Ref<BigTextureElement> dirt;
    for (auto& [path, e] : l->tload)
        if (path.utf8() == "dirt.jpg" || path.utf8().ends_with("/dirt.jpg")) dirt = e;
    ASSERT_TRUE(dirt && dirt->t);
    std::set<std::pair<int, int>> cells;
    int blocks = 0, singles = 0;
    for (auto& c : l->chunks) {
        if (!c || size_t(dirt->t->id) >= c->soils.size() || !c->soils[size_t(dirt->t->id)]) continue;
        auto& soil = *c->soils[size_t(dirt->t->id)];
        ASSERT_TRUE(soil.tmpBuf);
        for (int k = 0; k + 32 <= soil.bufPos; k += 32) {  // a quad: four vertices of 8 floats
            const float* q = soil.tmpBuf->data() + k;
            int x0 = int(q[0]) + c->x, y0 = int(q[1]) + c->y, size = int(q[24] - q[0]);
            ASSERT_EQ(int(q[25] - q[1]), size);
            ASSERT_TRUE(size == 1 || size == 2) << x0 << "," << y0;
            if (size == 2) {
                blocks++;
                EXPECT_TRUE(x0 % 2 == 0 && y0 % 2 == 0) << x0 << "," << y0;
            } else {
                singles++;
            }
            for (int v = 0; v < 4; v++) {
                const float* p = q + v * 8;
                // The corner's place in the picture, 0 to 1.
                double cu = (double(p[0]) + c->x) / 2 - x0 / 2, cv = (double(p[1]) + c->y) / 2 - y0 / 2;
                EXPECT_NEAR(p[6], dirt->du + dirt->su * cu, 1e-6) << x0 << "," << y0;
                EXPECT_NEAR(p[7], dirt->dv + dirt->sv * cv, 1e-6) << x0 << "," << y0;
            }
            for (int y = y0; y < y0 + size; y++)
                for (int x = x0; x < x0 + size; x++) EXPECT_TRUE(cells.insert({x, y}).second) << "drawn twice " << x << "," << y;
        }
    }
    EXPECT_EQ(cells.size(), size_t(4 * blocks + singles));
    EXPECT_GT(blocks * 4, singles * 10) << "the arena's dirt is mostly whole blocks";
}

TEST_F(Level3dSample, AssetsFlattenAndFlip) {
    auto l = build();
    l->tilePath = rt::String("futur/maps/foreland/");
    auto cliffs = l->loadAssets(rt::String("cliff"));
    ASSERT_EQ(cliffs.size(), 2u);
    auto& a = cliffs[0];
    EXPECT_EQ(a->name.utf8(), "cliff01");
    EXPECT_EQ(a->parts, (std::vector<int32_t>{4 | 2 << 16, 8 | 4 << 16, 8 | 4 << 16}));
    ASSERT_TRUE(a->ground);
    EXPECT_EQ(a->ground->buf->size(), 4u * 11);
    EXPECT_EQ(a->textures.size(), 2u);
    // Without vertex colours the wind channel is the position.
    const auto& buf = *a->buf;
    for (int k = 0; k < 3; k++) EXPECT_EQ(buf[size_t(8 + k)], buf[size_t(k)]);
    // The low-detail series the Glitch's deep cliffs read: one model, "cliff01lod".
    auto lod = l->loadAssets(rt::String("cliff"), std::nullopt, true);
    ASSERT_EQ(lod.size(), 1u);
    EXPECT_EQ(lod[0]->name.utf8(), "cliff01lod");
    // A model with a "hidden" material and vertex colours (0.6, 0.4, 0.3).
    auto bush = l->loadAsset(hxd::Res::load(rt::String("futur/maps/foreland/bush01.FBX")));
    EXPECT_EQ(bush->parts.size(), 2u);
    // The dome's three bands of eight quads and its top's eight triangles, flat-shaded, each face
    // with corners of its own; "hidden" left out.
    EXPECT_EQ(bush->buf->size(), (3u * 8 * 4 + 8 * 3) * 11);
    EXPECT_NEAR((*bush->buf)[8], (0.6 - 0.5) * 4, 1e-6);
    EXPECT_NEAR((*bush->buf)[9], (0.4 - 0.5) * 4, 1e-6);
    EXPECT_NEAR((*bush->buf)[10], (*bush->buf)[2] * 0.3 * 10, 1e-6);
    // No model of the woods draws a triangle without area, and the fir's only faces turned down
    // are its top cone's underside (the level's cameras never go below the lower cones' bases),
    // six triangles closing its ring: trunk 12, the cones' sides 24.
    auto tree = l->loadAsset(hxd::Res::load(rt::String("futur/maps/foreland/tree.FBX")));
    for (auto& a : {bush, tree}) {
        int down = 0;
        const auto& v = *a->buf;
        for (size_t t = 0; t + 2 < a->idx.size(); t += 3) {
            const float* p[3] = {&v[a->idx[t] * 11u], &v[a->idx[t + 1] * 11u], &v[a->idx[t + 2] * 11u]};
            double e1[3], e2[3];
            for (int k = 0; k < 3; k++) e1[k] = p[1][k] - p[0][k], e2[k] = p[2][k] - p[0][k];
            double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
            EXPECT_GT(area, 1e-4) << a->name.utf8() << " triangle " << t / 3;
            if (a == tree && n[2] < -1e-6 * area) {
                down++;
                for (auto* c : p) EXPECT_NEAR(c[2], 2.05, 1e-5) << a->name.utf8();
            }
        }
        EXPECT_EQ(down, a == tree ? 6 : 0) << a->name.utf8();
    }
    EXPECT_EQ(tree->idx.size(), 42u * 3);
    // The mirrored variant.
    auto f = l->makeFlip(a);
    EXPECT_EQ(f->flip, a);
    EXPECT_EQ(a->flip, f);
    EXPECT_EQ(f->bounds->xMin, -a->bounds->xMax);
    EXPECT_EQ(f->bounds->xMax, -a->bounds->xMin);
    EXPECT_EQ((*f->buf)[0], -(*a->buf)[0]);
    EXPECT_EQ((*f->buf)[3], (*a->buf)[3]);
    EXPECT_EQ(f->idx[1], a->idx[2]);
    EXPECT_EQ(f->idx[2], a->idx[1]);
    a->flip = f->flip = nullptr;
    // Textures: cached by name; a missing one traces once and shows "extra/none.png"; a missing
    // one allowed to be missing is null and silent.
    auto once = l->loadTexture(rt::String("cliff.png"));
    EXPECT_EQ(l->loadTexture(rt::String("cliff.png")), once);
    EXPECT_NE(l->loadTexture(rt::String("other/cliff.png")), once) << "another name, another entry of the same file";
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    EXPECT_FALSE(l->loadTexture(rt::String("nothere.jpg"), nullptr, true));
    EXPECT_TRUE(traces.empty());
    EXPECT_TRUE(l->loadTexture(rt::String("nothere2.jpg")));
    rt::setTraceHandler(nullptr);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "Resource file not found 'futur/maps/foreland/nothere2.jpg' in (futur/maps/foreland/)");
}

TEST_F(Level3dSample, DrawnByTheGameRenderer) {
    auto l = build();
    ASSERT_TRUE(s3d);
    s3d->camera->pos->set(22, 18, 14);
    s3d->camera->target->set(22, 6, 0);
    s3d->camera->update();
    l->sync(2);
    EXPECT_EQ(l->shownChunks, 1);
    auto px = rendered(*s3d);
    EXPECT_EQ(sdl::GL::getError(), 0);
    if (const char* png = std::getenv("QV_SCENE_PNG")) h3d::impl::FrameCapture::writePng(*px, std::string(png) + "-level3d.png");
    ASSERT_TRUE(px);
    // Where a world point shows, bent as the level bends it.
    const h3d::Matrix& m = *s3d->camera->m;
    const h3d::Vector& cp = *s3d->camera->pos;
    auto colourAt = [&](double x, double y, double z) {
        z += l->deform->bendAt((x - cp.x) * (x - cp.x) + (y - cp.y) * (y - cp.y) + (z - cp.z) * (z - cp.z));
        double cx = x * m._11 + y * m._21 + z * m._31 + m._41, cy = x * m._12 + y * m._22 + z * m._32 + m._42;
        double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
        int sx = int((cx / cw + 1) / 2 * W), sy = int((1 - cy / cw) / 2 * H);
        uint32_t c = uint32_t(px->getPixel(sx, sy));
        return std::array<int, 3>{int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)};
    };
    struct Spot {
        const char* what;
        double x, y, z;
        std::function<bool(std::array<int, 3>)> test;
    };
    const std::vector<Spot> spots = {
        {"grass ground", 18.5, 10.5, 0, [](auto c) { return c[1] > c[0] && c[1] > c[2] && c[1] > 80; }},
        {"water", 21.5, 8.3, -0.5, [](auto c) { return c[2] > c[0] && c[2] > 60; }},
        {"cliff under the plateau", 26.5, 7.02, 1.0, [](auto c) { return c[0] > c[2] + 20 && c[0] > 60; }},
        {"tree top", 18.5, 8.5, 1.6, [](auto c) { return c[1] > c[0] && c[1] > c[2] && c[1] < 140; }},
    };
    for (auto& s : spots) {
        auto c = colourAt(s.x, s.y, s.z);
        EXPECT_TRUE(s.test(c)) << s.what << ": " << c[0] << " " << c[1] << " " << c[2];
    }
}

// The futur summon in the level: its own scene takes the view, the level's bend and glitch are off
// while it plays, its light shines the way the level's does, and the emblem shows where its camera
// films it; then the bend comes back, with the glitch off on a level of another id.
TEST_F(Level3dSample, SummonFilmsItsEmblemThenGivesTheLevelItsBendBack) {
    auto l = build("Foreland", true);
    Game& g = *Game::inst;
    g.state->currentTime = 2;
    l->deform->amount = 0.011;
    l->deform->set_glitch(true);
    auto levelView = g.view;
    auto inv = rt::create<ent::fx::Invocation>(rt::String("Vadid"), false, nullptr);
    ASSERT_TRUE(inv->emblem);
    EXPECT_EQ(l->deform->amount, 0);
    EXPECT_FALSE(l->deform->glitch);
    auto* scene = dynamic_cast<h3d::scene::Scene*>(g.s3d.get());
    ASSERT_TRUE(scene);
    ASSERT_NE(scene, s3d.get());
    auto* comp = dynamic_cast<map::fx::Composite*>(scene->renderer.get());
    ASSERT_TRUE(comp && comp->light);
    EXPECT_EQ(comp->light->direction->x, l->light->direction->x);
    EXPECT_EQ(comp->light->direction->y, l->light->direction->y);
    EXPECT_EQ(comp->light->direction->z, l->light->direction->z);
    // Half-way through the emblem's animation, as the game draws it.
    auto& o = *inv->emblem->obj;
    for (int i = 0; i < 45 && o.currentAnimation; i++) o.currentAnimation->update(1.0 / 60);
    auto px = rendered(*scene);
    EXPECT_EQ(sdl::GL::getError(), 0);
    if (const char* png = std::getenv("QV_SCENE_PNG")) h3d::impl::FrameCapture::writePng(*px, std::string(png) + "-summon3d.png");
    // The camera looks at the emblem's middle: the middle of the picture shows it, not the clear.
    uint32_t c = uint32_t(px->getPixel(W / 2, H / 2));
    EXPECT_GT(int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255), 60) << std::hex << c;
    // To its end, and one more update of the queue.
    for (int n = 0; n < 200 && inv->emblem; n++) {
        Ref<Sprite3d> e = inv->emblem;
        if (e->obj->currentAnimation) e->obj->currentAnimation->update(1.0 / 60);
        frame();
    }
    EXPECT_FALSE(inv->emblem);
    EXPECT_EQ(g.view, levelView);
    EXPECT_EQ(g.s3d.get(), s3d.get());
    EXPECT_DOUBLE_EQ(l->deform->amount, 0.011);
    EXPECT_FALSE(l->deform->glitch);
    ASSERT_TRUE(inv->fullscreen);
    EXPECT_EQ(inv->fullscreen->obj->parent, l->root3d.get());
    for (int n = 0; n < 200 && inv->fullscreen; n++) {
        Ref<Sprite3d> f = inv->fullscreen;
        if (f->obj->currentAnimation) f->obj->currentAnimation->update(1.0 / 60);
        frame();
    }
    EXPECT_FALSE(inv->fullscreen);
    g.state->currentTime = 0;
}

// ---- 3D model sprites in the level

namespace {

// A sprite of the sample hero's model, by resource, in the game's entity list at (x, y, z).
Ref<ent::Entity> modelAt(double x, double y, double z) {
    auto e = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), x, y);
    auto kind = ent::EntityKind::withObject(ent::EntityKind::ESprite3D, hxd::Res::load(rt::String("futur/chars/Hero/Model.FBX")));
    e->sprite->remove();
    e->sprite = rt::create<Sprite3d>(kind);
    e->sprite->set_x(x);
    e->sprite->set_y(y);
    e->sprite->set_z(z);
    return e;
}

Sprite3d& s3(const Ref<ent::Entity>& e) { return static_cast<Sprite3d&>(*e->sprite); }

}  // namespace

TEST_F(Level3dSample, SpritesBendAndAreCulledWithTheLevel) {
    auto l = build();
    Game& g = *Game::inst;
    Ref<map::Level> old = g.level;
    g.level = l;
    s3d->camera->pos->set(10, 18, 14);
    s3d->camera->target->set(10, 6, 0);
    s3d->camera->update();
    l->sync(2);
    auto e = modelAt(10, 6, 0);
    Sprite3d& s = s3(e);
    ASSERT_TRUE(s.obj);
    EXPECT_EQ(s.obj->parent, l->root3d.get());
    std::vector<Ref<h3d::mat::Material>> mats;
    s.obj->getMaterials(mats);
    ASSERT_FALSE(mats.empty());
    for (auto& m : mats) EXPECT_EQ(m->mainPass()->getShader<map::fx::DeformShader>(), l->deform.get()) << m->name.utf8();
    s.set_debugBounds(rt::create<h2d::col::Bounds>());
    ASSERT_TRUE(s.currentBounds3D);
    EXPECT_EQ(s.currentBounds3D->toMesh().material->mainPass()->getShader<map::fx::DeformShader>(), l->deform.get());
    s.set_debugBounds(nullptr);

    // Screen positions carry the bend: the camera's target keeps its place, far points sink.
    const h3d::Matrix& m = *s3d->camera->m;
    const h3d::Vector& cp = *s3d->camera->pos;
    double sw = g.ui->s2d->width, sh = g.ui->height;
    auto project = [&](double x, double y, double z) {
        double cx = x * m._11 + y * m._21 + z * m._31 + m._41, cy = x * m._12 + y * m._22 + z * m._32 + m._42;
        double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
        return std::array<double, 2>{(cx / cw + 1) * 0.5 * sw, (1 - cy / cw) * 0.5 * sh};
    };
    struct Place {
        double y, shift;  // the least screen shift the bend gives (0: none)
    };
    for (Place p : {Place{6, 0}, Place{-6, 5}, Place{14, 0.5}}) {
        s.set_y(p.y);
        auto pos = s.getScreenPos();
        ASSERT_TRUE(pos);
        double bend = l->deform->bendAt((10 - cp.x) * (10 - cp.x) + (p.y - cp.y) * (p.y - cp.y) + cp.z * cp.z);
        auto bent = project(10, p.y, bend), flat = project(10, p.y, 0);
        EXPECT_NEAR(pos->x, bent[0], 1e-6) << p.y;
        EXPECT_NEAR(pos->y, bent[1], 1e-6) << p.y;
        if (p.shift == 0)
            EXPECT_NEAR(bent[1], flat[1], 1e-6) << p.y;
        else
            EXPECT_GT(std::fabs(bent[1] - flat[1]), p.shift) << p.y;
    }

    // Culling by the sphere of radius `ray`, lowered as the bend lowers the model.
    auto frustum = rt::create<h3d::col::Frustum>(*s3d->camera->m);
    auto inView = [&](double x, double y, double z, double r) { return frustum->hasSphere(*rt::create<h3d::col::Sphere>(x, y, z, r)); };
    double edge = 10;
    while (inView(edge, 6, 0, 0.01)) edge += 0.25;
    // A far point above the view that the bend brings into it.
    double fy = -30, fz = -60;
    auto bendAt = [&](double y, double z) { return l->deform->bendAt((y - cp.y) * (y - cp.y) + (z - cp.z) * (z - cp.z)); };
    while (fz < 60 && !(inView(10, fy, fz + bendAt(fy, fz), 0.5) && !inView(10, fy, fz, 0.5))) fz += 0.25;
    ASSERT_LT(fz, 60) << "a point of the far ground that only the bend brings into view";
    struct Case {
        const char* what;
        double x, y, z, ray;
        bool visible, culled;
    };
    const std::vector<Case> cases = {
        {"at the camera's target", 10, 6, 0, 3, true, false},
        {"behind the camera", 10, 40, 0, 3, true, true},
        {"far to the side", 60, 6, 0, 3, true, true},
        {"just out, inside its ray", edge + 1, 6, 0, 3, true, false},
        {"just out, beyond its ray", edge + 1, 6, 0, 0.3, true, true},
        {"out, ray 0: never tested", 60, 6, 0, 0, true, false},
        {"out, hidden: left alone", 60, 6, 0, 3, false, false},
        {"above the view, bent into it", 10, fy, fz, 0.5, true, false},
    };
    e->remove();
    std::vector<Ref<ent::Entity>> made;
    for (auto& c : cases) {
        made.push_back(modelAt(c.x, c.y, c.z));
        s3(made.back()).ray = c.ray;
        s3(made.back()).set_visible(c.visible);
    }
    int culled = map::fx::Composite::cullSprites(g, *s3d->camera);
    int want = 0;
    for (size_t i = 0; i < cases.size(); i++) {
        auto& o = *s3(made[i]).obj;
        EXPECT_EQ(o.get_cullSelf(), cases[i].culled) << cases[i].what;
        EXPECT_EQ(o.get_cullChildren(), cases[i].culled) << cases[i].what;
        want += cases[i].culled;
    }
    EXPECT_EQ(culled, want);
    // Back in view, the mark goes.
    made[1]->sprite->set_y(6);
    map::fx::Composite::cullSprites(g, *s3d->camera);
    EXPECT_FALSE(s3(made[1]).obj->get_cullSelf());
    for (auto& x : made) x->remove();
    g.level = old;
}

TEST_F(Level3dSample, ASpriteIsDrawnWhereTheBendPutsIt) {
    auto l = build();
    Game& g = *Game::inst;
    Ref<map::Level> old = g.level;
    g.level = l;
    // No shadow: the pixels the model changes are its own.
    auto gfx = Game::Props->get(rt::String("gfx")).as<rt::Anon>();
    rt::Value shadows = gfx->get(rt::String("shadowsQuality"));
    gfx->set(rt::String("shadowsQuality"), rt::Value(0));
    // A low camera looking far: the bend lowers the distant ground by units.
    s3d->camera->pos->set(22, 18, 6);
    s3d->camera->target->set(22, 6, 0);
    auto frame = [&] { return rendered(*s3d); };
    frame();  // the camera takes the frame's shape
    l->sync(2);
    const h3d::Matrix& m = *s3d->camera->m;
    const h3d::Vector& cp = *s3d->camera->pos;
    auto rowOf = [&](double x, double y, double z) {
        double cy = x * m._12 + y * m._22 + z * m._32 + m._42, cw = x * m._14 + y * m._24 + z * m._34 + m._44;
        return (1 - cy / cw) / 2 * H;
    };
    // The nearest place whose top, bent, shows well inside the frame and far from where it would
    // show unbent.
    const double top = 3;
    double y = 6, bentTop = 0, flatTop = 0;
    for (; y > -60; y -= 0.5) {
        bentTop = rowOf(22, y, top + l->deform->bendAt((y - cp.y) * (y - cp.y) + (top - cp.z) * (top - cp.z)));
        flatTop = rowOf(22, y, top);
        if (bentTop > 40 && bentTop < H - 40 && std::fabs(bentTop - flatTop) > 15) break;
    }
    ASSERT_GT(y, -60) << "a place the bend moves on screen";
    auto e = modelAt(22, y, 0);
    Sprite3d& s = s3(e);
    // The ground aside (its trees would hide the model): the model alone against the sky.
    for (auto& c : l->chunks) c->root->set_visible(false);
    auto with = frame();
    s.set_visible(false);
    auto without = frame();
    s.set_visible(true);
    gfx->set(rt::String("shadowsQuality"), shadows);
    EXPECT_EQ(sdl::GL::getError(), 0);
    if (const char* png = std::getenv("QV_SCENE_PNG")) h3d::impl::FrameCapture::writePng(*with, std::string(png) + "-sprite-bent.png");
    EXPECT_FALSE(s.obj->get_cullSelf()) << "in view: the renderer leaves it drawn";
    // The highest row the model changes, against its top bent and unbent.
    int first = -1, n = 0;
    for (int py = 0; py < H; py++)
        for (int px = 0; px < W; px++)
            if (with->getPixel(px, py) != without->getPixel(px, py)) {
                if (first < 0) first = py;
                n++;
            }
    ASSERT_GT(n, 40) << "the model shows";
    EXPECT_NEAR(first, bentTop, 4) << "drawn where the bend puts it";
    EXPECT_GT(std::fabs(first - flatTop), 10) << "not where the flat projection would";
    // Its screen position for the HUD agrees.
    auto pos = s.getScreenPos(0, 0, top);
    EXPECT_NEAR(pos->y * H / g.ui->height, bentTop, 1);
    e->remove();
    g.level = old;
}

TEST_F(Level3dSample, CapitalSpecialHeightsCrestsHousesAndKtxSoil) {
    Ref<map::Level> old = Game::inst->level;
    auto l = build("Capital", true);
    // Heights: the plain square, the rampart ("specialHeight" 3) and its tower (4).
    EXPECT_EQ(l->heights[cell(10, 10)], 0);
    EXPECT_EQ(l->heights[cell(6, 3)], 4);
    EXPECT_EQ(l->heights[cell(14, 7)], 6);
    // Under the rampart: the foot's wall kind, and the crest's half cell on the walkway above.
    EXPECT_EQ(kind(6, 5), CollideKind::Top);
    EXPECT_EQ(kind(6, 4), CollideKind::HalfBottom);
    EXPECT_EQ(kind(6, 2), CollideKind::Bottom);
    EXPECT_EQ(kind(6, 3), CollideKind::HalfTop);
    // The houses are entities whose parts the capital culls one by one.
    ASSERT_EQ(l->chunks.size(), 1u);
    auto& ents = l->chunks[0]->entities;
    ASSERT_EQ(ents.size(), 2u);
    for (auto& e : ents) {
        auto* a = dynamic_cast<ent::Asset3D*>(e.get());
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->customCull);
        EXPECT_EQ(static_cast<Sprite3d&>(*a->sprite).ray, 0);
    }
    // The paving's soil is the compressed texture beside its picture; the lawn's is an atlas.
    ASSERT_TRUE(l->soilShader->tex1 && l->soilShader->tex2);
    EXPECT_EQ(l->soilShader->tex1, Sprite3d::textures[rt::String("futur/maps/capital/paving.jpg")]);
    EXPECT_FALSE(Sprite3d::textures.count(rt::String("futur/maps/capital/lawn.jpg")));
    Game::inst->level = old;
}

TEST_F(Level3dSample, DecorationsLiveAsEntities) {
    Game& g = *Game::inst;
    Ref<map::Level> old = g.level;
    auto l = build("Capital", true);
    s3d->camera->pos->set(10, 18, 14);
    s3d->camera->target->set(10, 6, 0);
    s3d->camera->update();
    l->sync(2);
    auto* house = dynamic_cast<ent::Asset3D*>(l->chunks[0]->entities[0].get());
    ASSERT_TRUE(house);
    Sprite3d& hs = static_cast<Sprite3d&>(*house->sprite);
    EXPECT_EQ(hs.obj->parent, l->root3d.get());
    auto part = [&](Sprite3d& s, const char* name) { return s.obj->getObjectByName(rt::String(name)); };
    auto mainPass = [&](Sprite3d& s, const char* name) { return part(s, name)->toMesh().material->mainPass(); };
    EXPECT_TRUE(mainPass(hs, "flag01")->getShader<map::fx::ClothShader>()) << "the flag flutters";
    EXPECT_TRUE(mainPass(hs, "flame01")->getShader<h3d::shader::AnimatedTexture>()) << "the flame burns";
    EXPECT_FALSE(mainPass(hs, "flame01")->getShader<h3d::shader::Texture>());
    // Part by part against the view: in it, then with the camera turned away.
    house->update(1);
    EXPECT_FALSE(part(hs, "house01")->get_cullSelf());
    s3d->camera->target->set(10, 40, 14);
    s3d->camera->update();
    house->update(1);
    EXPECT_TRUE(part(hs, "house01")->get_cullSelf());
    EXPECT_TRUE(part(hs, "flag01")->get_cullSelf());
    // Another level: the Foreland's statue sways, and nothing is culled by the entity.
    l->dispose();
    l = build("Foreland", true);
    ent::Asset3D* statue = nullptr;
    for (auto& e : l->chunks[0]->entities)
        if (auto* a = dynamic_cast<ent::Asset3D*>(e.get())) statue = a;
    ASSERT_TRUE(statue);
    Sprite3d& ss = static_cast<Sprite3d&>(*statue->sprite);
    EXPECT_FALSE(statue->customCull);
    EXPECT_GT(ss.ray, 1.8) << "the sphere holds the whole model";
    const h3d::Quat& q = *ss.obj->qRot;
    double bx = q.x, by = q.y, bz = q.z;
    statue->update(30);
    EXPECT_FALSE(bx == q.x && by == q.y && bz == q.z) << "the bark sways";
    EXPECT_TRUE(mainPass(ss, "flame02")->getShader<h3d::shader::AnimatedTexture>());
    // A candle's flame goes or stays by its place alone; candles are told by the file's name, in
    // whatever folder the model lies.
    int dropped = 0;
    for (double x = 0; x < 30; x++) {
        bool d = ent::Asset3D::dropsFlame(x, 7, rt::String("futur/maps/foreland/candle01.FBX"));
        dropped += d;
        EXPECT_EQ(d, ent::Asset3D::dropsFlame(x + 0.7, 7.2, rt::String("candle02.FBX"))) << x;
        EXPECT_FALSE(ent::Asset3D::dropsFlame(x, 7, rt::String("futur/maps/foreland/lamp.FBX"))) << "only candles lose flames";
        EXPECT_FALSE(ent::Asset3D::dropsFlame(x, 7, rt::String("futur/candles/lamp.FBX"))) << "a folder's name does not count";
    }
    EXPECT_GT(dropped, 3);
    EXPECT_LT(dropped, 27);
    g.level = old;
}

TEST_F(Level3dSample, RainDropsSplashAndTheSplashesGo) {
    Game& g = *Game::inst;
    ASSERT_TRUE(g.hero);
    Ref<map::Level> old = g.level;
    auto l = grid(24, 24, "Mine");
    l->root3d = rt::create<h3d::scene::Object>(s3d);
    g.level = l;
    g.hero->sprite->set_x(10);
    g.hero->sprite->set_y(10);
    s3d->camera->pos->set(10, 22, 14);
    s3d->camera->target->set(10, 10, 0);
    s3d->camera->update();
    l->updateRain(2);
    ASSERT_TRUE(l->Prain);
    EXPECT_TRUE(l->splashModel && l->splashTexture);
    EXPECT_EQ(l->Prain->material->mainPass()->name.utf8(), "alpha") << "the drops take the Alpha preset";
    for (int i = 0; i < 60 && l->rainSplashes == 0; i++) l->updateRain(2);
    ASSERT_GT(l->rainSplashes, 0) << "drops reach the ground";
    // The splashes in the level's root: tiny, additive, playing the splash pictures.
    auto splashes = [&] {
        std::vector<Ref<h3d::scene::Object>> out;
        for (auto& c : l->root3d->children)
            if (c.get() != l->Prain.get() && c->scaleX == 0.1) out.push_back(c);
        return out;
    };
    auto now = splashes();
    ASSERT_EQ(int(now.size()), l->rainSplashes);
    std::vector<Ref<h3d::mat::Material>> mats;
    now[0]->getMaterials(mats);
    ASSERT_FALSE(mats.empty());
    EXPECT_EQ(mats[0]->mainPass()->name.utf8(), "additive");
    EXPECT_TRUE(mats[0]->mainPass()->getShader<h3d::shader::AnimatedTexture>());
    EXPECT_FALSE(mats[0]->get_texture());
    // 0.2 s later they are gone.
    double dt = hxd::Timer::deltaT;
    hxd::Timer::deltaT = 0.25;
    g.event->update(1);
    hxd::Timer::deltaT = dt;
    for (auto& s : now) EXPECT_FALSE(s->parent) << "gone after 0.2 s";
    l->dispose();
    g.level = old;
}

TEST_F(Level3dSample, BackgroundsOverTheEffectMapWithWaterHD) {
    Game& g = *Game::inst;
    Ref<map::Level> old = g.level;
    auto l = build("Foreland", true);
    auto gfx = Game::Props->get(rt::String("gfx")).as<rt::Anon>();
    rt::Value hd = gfx->get(rt::String("waterHD"));
    gfx->set(rt::String("waterHD"), rt::Value(true));
    s3d->camera->pos->set(22, 18, 14);
    s3d->camera->target->set(22, 6, 0);
    auto frame = [&] { return rendered(*s3d); };
    l->sync(2);
    auto plain = frame();
    // An opaque red picture drifting over the level: added onto the effect map, whose alpha then
    // gives the composition the picture in place of the scene.
    auto tex = h3d::mat::Texture::fromColor(0xC00000);
    auto data = rt::create<rt::Anon>();
    data->set(rt::String("dx"), rt::Value(1.0));
    l->backgrounds.push_back({rt::create<h2d::Bitmap>(h2d::Tile::fromTexture(tex)), rt::Value(data)});
    auto over = frame();
    l->backgrounds.back().s->remove();
    l->backgrounds.pop_back();
    gfx->set(rt::String("waterHD"), hd);
    EXPECT_EQ(sdl::GL::getError(), 0);
    if (const char* png = std::getenv("QV_SCENE_PNG")) h3d::impl::FrameCapture::writePng(*over, std::string(png) + "-level3d-backgrounds.png");
    auto reds = [&](hxd::Pixels& px) {
        int n = 0;
        for (int y = 0; y < H; y += 8)
            for (int x = 0; x < W; x += 8) {
                uint32_t c = uint32_t(px.getPixel(x, y));
                int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
                n += r > g + 40 && r > b + 40;
            }
        return n;
    };
    const int n = (W / 8) * (H / 8);
    EXPECT_LT(reds(*plain), n / 2);
    EXPECT_GT(reds(*over), n * 9 / 10);
    g.level = old;
}

TEST(Level3dTreeTops, BorderTable) {
    struct Row {
        int code;
        const char* kind;
        int piece, turns;
    };
    for (auto r : {Row{0, "SmallBR", 1, 2}, Row{1, "HalfBottom", 3, 2}, Row{2, "HalfBottom", 3, 2}, Row{3, "SmallBL", 1, 3},
                   Row{4, nullptr, 2, 0}, Row{5, nullptr, 2, 1}, Row{10, "HalfRight", 3, 1}, Row{20, "HalfRight", 3, 1},
                   Row{13, "HalfLeft", 3, 3}, Row{23, "HalfLeft", 3, 3}, Row{14, nullptr, 2, 3}, Row{15, nullptr, 2, 2},
                   Row{30, "HalfRight", 1, 1}, Row{31, "Full", 3, 0}, Row{32, "Full", 3, 0}, Row{33, "HalfLeft", 1, 0},
                   Row{6, nullptr, -1, 0}, Row{11, nullptr, -1, 0}}) {
        auto b = map::ZLevel3d::treeBorder(r.code);
        EXPECT_EQ(std::string(b.kind ? b.kind : "-"), std::string(r.kind ? r.kind : "-")) << r.code;
        EXPECT_EQ(b.piece, r.piece) << r.code;
        if (r.piece >= 0) { EXPECT_EQ(b.turns, r.turns) << r.code; }
    }
}

TEST_F(Level3dSample, OversizedImagesAndModelsAreRefused) {
    // A picture larger than any atlas: refused (null, traced) without finishing the atlas being
    // filled, which keeps taking the next textures.
    framesheets::Sheet huge(2100, 2);
    huge.fill(0, 0, 2100, 2);
    std::ofstream(fs::path(out) / "futur/maps/foreland/huge.png", std::ios::binary) << huge.png();
    auto l = rt::create<map::ZLevel3d>(Data::levelEntry->resolve(rt::Value(rt::String("Foreland"))), variantOf("Foreland", 2));
    l->tilePath = rt::String("futur/maps/foreland/");
    ASSERT_TRUE(l->loadTexture(rt::String("cliff.png")));
    ASSERT_EQ(l->textures.size(), 1u);
    std::vector<std::string> traces;
    rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
    EXPECT_FALSE(l->loadTexture(rt::String("huge.png")));
    EXPECT_FALSE(l->loadTexture(rt::String("huge.png")));
    rt::setTraceHandler(nullptr);
    EXPECT_EQ(traces.size(), 2u);
    EXPECT_EQ(l->textures.size(), 1u);
    EXPECT_FALSE(l->textures[0]->isDone);
    auto leaf = l->loadTexture(rt::String("leaf.png"));
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->t, l->textures[0]);
    // Ground parts past the 16-bit range fail, naming the model, instead of wrapping.
    auto bytes = bigGroundModel(40000);
    std::ofstream(fs::path(out) / "futur/maps/foreland/huge.FBX", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string error;
    try {
        l->loadAsset(hxd::Res::load(rt::String("futur/maps/foreland/huge.FBX")));
    } catch (rt::Error& e) {
        error = e.message().utf8();
    }
    EXPECT_EQ(error, "Too many triangles for futur/maps/foreland/huge.FBX");
    l->dispose();
}

// The weapon hearth's smoke "fog01" is a part of the hearth, an animated object the level places
// as an entity: it is found and drawn from both sides whether the level is built as the game's
// (its models in the level's scene) or apart, as the mip cache tool builds it (on its chunk only).
TEST_F(Level3dSample, TheWeaponHearthsSmokeIsFoundBuiltAsTheGamesLevelOrApart) {
    for (bool current : {false, true}) {
        SCOPED_TRACE(current ? "the game's level" : "built apart");
        std::vector<std::string> traces;
        rt::setTraceHandler([&](const rt::String& v, const rt::TracePos&) { traces.push_back(v.utf8()); });
        auto l = build("WeaponHearth", current);
        rt::setTraceHandler(nullptr);
        for (auto& t : traces) EXPECT_EQ(t.find("not found"), std::string::npos) << t;
        rt::Ref<h3d::scene::Object> fog;
        for (auto& c : l->chunks)
            for (auto& e : c ? c->entities : std::vector<rt::Ref<ent::Entity>>{})
                if (auto* s3 = dynamic_cast<Sprite3d*>(e->sprite.get()); s3 && s3->obj && !fog)
                    fog = s3->obj->getObjectByName(rt::String("fog01"));
        ASSERT_TRUE(fog && fog->asMesh());
        EXPECT_EQ(fog->asMesh()->material->mainPass()->culling, h3d::mat::Face::Both);
        l->dispose();
        level = nullptr;
        if (current) Game::inst->level = nullptr;
    }
}

TEST_F(Level3dSample, DisposeGivesBackObjectsAndGpuMemory) {
    auto* mem = gl->mem.get();
    // The level's entities (its monster and character) leave with the level change, as the game
    // removes them.
    auto leave = [&] {
        level->dispose();
        level = nullptr;
        while (!Game::inst->entities.empty()) Game::inst->entities.front()->remove();
        ent::Entity::releaseRemoved();
    };
    auto round = [&] {
        build();
        leave();
    };
    round();  // the first build fills the caches that stay (the loader's resources, shaders)
    long objects = rt::Object::liveObjects();
    double used = mem->usedMemory, tex = mem->texMemory;
    round();
    EXPECT_EQ(rt::Object::liveObjects(), objects);
    EXPECT_EQ(mem->usedMemory, used);
    EXPECT_EQ(mem->texMemory, tex);
    // Atlases kept for the next 3D level stay on the GPU through the dispose, and are given back
    // by the level that took them.
    build();
    std::vector<BigTexture*> kept;
    for (auto& t : level->textures) kept.push_back(t.get());
    ASSERT_FALSE(kept.empty());
    level->keepTextures();
    EXPECT_TRUE(level->textures.empty());
    leave();
    ASSERT_TRUE(map::ZLevel3d::SAVE_TEX);
    EXPECT_GT(mem->texMemory, tex);
    build();
    EXPECT_FALSE(map::ZLevel3d::SAVE_TEX);
    for (auto* t : kept) {
        bool found = false;
        for (auto& u : level->textures) found = found || u.get() == t;
        EXPECT_TRUE(found) << "the next level holds every kept atlas";
    }
    kept.clear();
    leave();
    EXPECT_EQ(mem->texMemory, tex);
    EXPECT_EQ(rt::Object::liveObjects(), objects);
}

TEST_F(Level3dSample, LoadTextureCases) {
    auto base = fs::path(out) / "futur/maps/foreland";
    auto png = [&](const fs::path& file, int w, int h) {
        framesheets::Sheet p(w, h);
        p.fill(0, 0, w, h);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << p.png();
    };
    // A compressed texture beside the image wins, as a texture of its own.
    auto ktx = ktxtest::etc2File(16, 16, 1);
    std::ofstream(base / "grass.ktx", std::ios::binary).write(reinterpret_cast<const char*>(ktx.data()), std::streamsize(ktx.size()));
    auto plain = rt::create<map::ZLevel3d>(entryRow("Foreland"), rt::Value(rt::create<rt::Anon>()));
    plain->tilePath = rt::String("futur/maps/foreland/");
    auto own = plain->loadTexture(rt::String("grass.jpg"));
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->tex);
    EXPECT_FALSE(own->t);
    EXPECT_EQ(own->su, 1);
    EXPECT_EQ(own->blend, AtlasBlend::Normal);
    // In the capital with FAct3, the picture of the sibling "2" folder when it has one.
    png(fs::path(out) / "futur/maps/foreland2/cliff.png", 32, 8);
    Game::inst->state->heroFlags = 1 << int(EntityFlag::FAct3);
    auto capital = rt::create<map::ZLevel3d>(entryRow("Capital"), rt::Value(rt::create<rt::Anon>()));
    capital->tilePath = rt::String("futur/maps/foreland/");
    auto two = capital->loadTexture(rt::String("cliff.png"));
    auto one = capital->loadTexture(rt::String("leaf.png"));
    ASSERT_TRUE(two && one);
    EXPECT_EQ(two->su * two->t->size, 32) << "the picture of the \"2\" folder";
    EXPECT_EQ(one->su * one->t->size, 16) << "no \"2\" picture: the normal one";
    Game::inst->state->heroFlags = 0;
    // Under glitch, "cliff01.jpg" opens an atlas of 1024 of its own, filtered to the nearest
    // texel, even while the current one has room; the next texture joins that newest atlas.
    png(base / "cliff01.jpg", 8, 8);
    auto glitch = rt::create<map::ZLevel3d>(entryRow("Glitch"), rt::Value(rt::create<rt::Anon>()));
    glitch->tilePath = rt::String("futur/maps/foreland/");
    ASSERT_TRUE(glitch->loadTexture(rt::String("leaf.png")));
    ASSERT_TRUE(glitch->loadTexture(rt::String("cliff01.jpg")));
    ASSERT_EQ(glitch->textures.size(), 2u);
    EXPECT_EQ(glitch->textures[0]->size, 1024);
    EXPECT_EQ(glitch->textures[0]->id, 1);
    EXPECT_EQ(glitch->textures[1]->size, 2048);
    EXPECT_TRUE(glitch->textures[1]->isDone) << "the previous atlas is finished";
    EXPECT_EQ(glitch->textures[0]->tex->filter, h3d::mat::Filter::Nearest);
    EXPECT_EQ(glitch->loadTexture(rt::String("cliff.png"))->t, glitch->textures[0]);
    for (auto& l : {plain, capital, glitch}) l->dispose();
}

// The mip cache files of the pack step: the game's level reads every atlas's mips from them (none
// is computed); a file cut short is computed instead, and the next run of the step writes it
// again, as it does a stale one (same name, other bytes); an unchanged file is left alone.
TEST_F(Level3dSample, PackStepMipCachesAreReadAndRewrittenWhenShortOrStale) {
    std::string caches = out + "-mips";
    fs::remove_all(caches);
    auto step = [&] { return test::runTool("qornval-mipcache", "--level Foreland " + caches + " " + out); };
    auto first = step();
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("Foreland: "), std::string::npos) << first.out;
    // The game mounts the caches beside the content, as the program mounts res1.pak after res.pak.
    std::vector<Ref<hxd::fs::FileSystem>> members;
    for (auto& d : {out, caches}) {
        auto lfs = rt::create<hxd::fs::LocalFileSystem>(rt::String(d.c_str()));
        lfs->converts.clear();
        members.push_back(lfs);
    }
    auto both = rt::create<hxd::res::Loader>(Ref<hxd::fs::FileSystem>(rt::create<hxd::fs::MultiFileSystem>(members)));
    hxd::Res::set_loader(both);
    auto atlases = [](map::ZLevel3d& l) {
        std::vector<Ref<BigTexture>> v;
        for (auto& t : l.textures)
            if (t && t->mipMap && t->space->used) v.push_back(t);
        return v;
    };
    auto l = build();
    auto found = atlases(*l);
    ASSERT_GE(found.size(), 2u);
    std::vector<fs::path> files;
    for (auto& t : found) {
        EXPECT_TRUE(t->mipsFromCache) << t->cacheName().utf8();
        files.push_back(fs::path(caches) / t->cacheName().utf8());
        ASSERT_TRUE(fs::exists(files.back()));
    }
    std::string whole = bytesOf(files[0]), other = bytesOf(files[1]);
    l->dispose();
    level = nullptr;
    // One file cut short: that atlas computes its mips, the others still read theirs.
    fs::resize_file(files[0], fs::file_size(files[0]) - 1);
    l = build();
    found = atlases(*l);
    EXPECT_FALSE(found[0]->mipsFromCache);
    EXPECT_TRUE(found[1]->mipsFromCache);
    l->dispose();
    level = nullptr;
    // Another file stale: same name and length, other bytes. The level names it and computes that
    // atlas's levels rather than drawing the bytes as noise.
    std::string stale(other.size(), char(7));
    std::ofstream(files[1], std::ios::binary | std::ios::trunc).write(stale.data(), std::streamsize(stale.size()));
    testing::internal::CaptureStderr();
    l = build();
    std::string said = testing::internal::GetCapturedStderr();
    found = atlases(*l);
    EXPECT_FALSE(found[1]->mipsFromCache);
    EXPECT_NE(said.find(found[1]->cacheName().utf8() + " does not hold the mip levels it is named for"), std::string::npos) << said;
    l->dispose();
    level = nullptr;
    hxd::Res::set_loader(loader);
    both->dispose();
    auto again = step();
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("Foreland: " + std::to_string(found.size()) + " atlases, 2 written"), std::string::npos) << again.out;
    EXPECT_EQ(bytesOf(files[0]), whole);
    EXPECT_EQ(bytesOf(files[1]), other);
    fs::remove_all(caches);
}


// ---- finishing touches over a decoration model

namespace {

class Level3dModels : public sprite3dtest::Sprite3dTest {};

}  // namespace

// In "Allcomplete" every decoration model is seen through its camera "Camera006", plays at twice
// its speed and draws both faces of its meshes; another level leaves them as they were.
TEST_F(Level3dModels, AllcompleteDecorationsTakeTheirCameraSpeedAndBothFaces) {
    Game& g = startGame(stateAt("Castle", 2));
    auto* scene = dynamic_cast<h3d::scene::Scene*>(g.s3d.get());
    ASSERT_TRUE(scene && scene->camera);
    rt::Ref<hxd::res::Resource> res = hxd::Res::get_loader()->load(rt::String("futur/fx/windEmblem/Model.FBX"));
    auto deco = rt::create<ent::Asset3D>(res, 3.5, 3.5, 0.0, 1.0);
    auto* s3 = dynamic_cast<Sprite3d*>(deco->sprite.get());
    ASSERT_TRUE(s3 && s3->obj && s3->obj->currentAnimation);
    auto cam = rt::create<h3d::scene::Object>(s3->obj);
    cam->name = rt::String("Camera006");
    auto target = rt::create<h3d::scene::Object>(s3->obj);
    target->name = rt::String("Camera006.Target");
    ASSERT_FALSE(s3->getMeshes().empty());
    auto faces = [&] {
        std::string s;
        for (auto* m : s3->getMeshes()) s += rt::Conv<h3d::mat::Face>::to(m->material->mainPass()->culling).toString().utf8() + " ";
        return s;
    };
    std::string before = faces();
    scene->camera->follow = nullptr;
    auto other = grid(4, 4, "Castle");
    other->root3d = rt::create<h3d::scene::Object>();
    other->finishTouches(100.0);
    EXPECT_FALSE(scene->camera->follow);
    EXPECT_EQ(s3->get_currentSpeed(), 1);
    EXPECT_EQ(faces(), before);
    auto l = grid(4, 4, "Allcomplete");
    l->root3d = rt::create<h3d::scene::Object>();
    l->finishTouches(100.0);
    ASSERT_TRUE(scene->camera->follow);
    EXPECT_EQ(scene->camera->follow->pos.get(), cam.get());
    EXPECT_EQ(scene->camera->follow->target.get(), target.get());
    EXPECT_EQ(s3->get_currentSpeed(), 2);
    for (auto* m : s3->getMeshes()) EXPECT_EQ(m->material->mainPass()->culling, h3d::mat::Face::None);
    deco->remove();
}

}  // namespace level3d_test
