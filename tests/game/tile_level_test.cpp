// The 2D tile level over the sample content: the generator's sample game (the build's, copied;
// test::generatedSamples) in a temporary folder, served to the loader as a local folder, and the
// tile yard (drawn with its tile set's flat twin, whose tiles' colours name them) is built headless
// on the GL ES context (Mesa): depths, bands, shadows, soil squares, kinds, entities, start points,
// backgrounds and the pixel grid, then drawn through the world scene into 256 x 256 pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cdb/Index.h"
#include "cdb/Json.h"
#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "game/Data.h"
#include "h2d/Bitmap.h"
#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/scene/Object.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/Texture.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/fs/LocalFileSystem.h"
#include "hxd/res/Loader.h"
#include "map/TileInfos.h"
#include "map/ZLevel2d.h"
#include "map/fx/Scene.h"
#include "map/fx/TileGroupAnim.h"
#include "rt/Error.h"
#include "sdl/GL.h"
#include "tool_run.h"

namespace tile_level_test {

using rt::Ref;
namespace fs = std::filesystem;

namespace {

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The flat tile set's colour of the tile at (column, row), 0xRRGGBB.
uint32_t flat(int column, int row) { return uint32_t((16 + 14 * column) << 16 | (16 + 14 * row) << 8 | 0x80); }

// The layer of root that holds s, or -1.
int layerOf(const h2d::Layers& root, const h2d::Sprite* s) {
    int i = root.getChildIndex(s);
    if (i < 0) return -1;
    for (int k = 0; k < root.layerCount; k++)
        if (i < root.layersIndexes[size_t(k)]) return k;
    return -1;
}

rt::Value variantOf(const char* level, int time) {
    for (auto& row : Data::levelData->all->items)
        if (cdb::member(row, "level").asString() == rt::String(level) && cdb::member(row, "time").toInt() == time) return row;
    return rt::Value();
}

}  // namespace

class TileLevel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out = (fs::temp_directory_path() / ("qv_tilelevel_" + std::to_string(::getpid()))).string();
        run = test::generatedSamples(out);
        // The yard's tiles in their colour codes: the flat twin in the painted set's place.
        if (run.status == 0) {
            std::error_code ec;
            fs::copy_file(fs::path(out) / "past/maps/tileYardFlat.png", fs::path(out) / "past/maps/tileYard.png",
                          fs::copy_options::overwrite_existing, ec);
            if (ec) run = {1, "the tile yard's flat twin: " + ec.message()};
        }
    }
    static void TearDownTestSuite() {
        if (!out.empty()) fs::remove_all(out);
        out.clear();
    }
    void SetUp() override {
        ASSERT_EQ(run.status, 0) << run.out;
        savedRoot = Data::root, savedCollide = Data::collide, savedMonster = Data::monster, savedNpc = Data::npc;
        savedEntry = Data::levelEntry, savedData = Data::levelData;
        savedLoader = hxd::Res::get_loader();
        sdl::GL::makeOffscreenContext();
        driver = rt::create<h3d::impl::GlDriver>();
        engine = rt::create<h3d::Engine>(driver, 256, 256);
        engine->init();
        ASSERT_TRUE(engine->ready);
        engine->backgroundColor = std::nullopt;
        engine->begin();
        loader = rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(rt::create<hxd::fs::LocalFileSystem>(rt::String(out))));
        hxd::Res::set_loader(loader);
        Data::loadUtf8(bytesOf(fs::path(out) / "data.cdb"), rt::String("data.cdb"));
        made = 0;
        map::ZLevel2d::factories.monsterSlot = map::ZLevel2d::factories.mob = map::ZLevel2d::factories.npc =
            map::ZLevel2d::factories.active = [this](const rt::Value&, double x, double y) {
                made++;
                return rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), x, y);
            };
    }
    void TearDown() override {
        map::ZLevel2d::factories = map::ZLevel2d::defaultFactories();
        if (loader) loader->dispose();
        hxd::Res::set_loader(savedLoader);
        if (engine) engine->dispose();
        h3d::Engine::CURRENT = nullptr;
        if (out.empty()) return;
        Data::root = savedRoot, Data::collide = savedCollide, Data::monster = savedMonster, Data::npc = savedNpc;
        Data::levelEntry = savedEntry, Data::levelData = savedData;
    }

    Ref<map::ZLevel2d> yard() {
        auto l = rt::create<map::ZLevel2d>(Data::levelEntry->resolve(rt::Value(rt::String("TileYard"))), variantOf("TileYard", 3));
        l->init();
        return l;
    }

    static inline std::string out;
    static inline test::ToolRun run;
    Ref<h3d::impl::GlDriver> driver;
    Ref<h3d::Engine> engine;
    Ref<hxd::res::Loader> loader, savedLoader;
    rt::Value savedRoot;
    Ref<cdb::IndexId> savedCollide, savedMonster, savedNpc, savedEntry;
    Ref<cdb::Index> savedData;
    int made = 0;
};

TEST_F(TileLevel, LayersDepthsBandsAndShadows) {
    auto l = yard();
    auto& root = *l->root2d;
    EXPECT_EQ(l->width, 30);
    EXPECT_EQ(l->height, 20);
    std::vector<std::string> names;
    for (auto& n : l->layerOrder) names.push_back(n.utf8());
    EXPECT_EQ(names, (std::vector<std::string>{"ground", "floor", "objects", "walls", "over", "water", "lights"}));
    auto layer = [&](const char* n) { return l->layers.at(rt::String(n)); };
    // Before any depth name: 1; from "objects" on 2; from "over" on 5.
    EXPECT_EQ(layerOf(root, layer("ground").get()), 1);
    EXPECT_EQ(layerOf(root, layer("floor").get()), 1);
    EXPECT_EQ(layerOf(root, layer("objects").get()), 2);  // the statue's base row
    EXPECT_EQ(layerOf(root, layer("walls").get()), 2);
    EXPECT_EQ(layerOf(root, layer("over").get()), 5);
    EXPECT_EQ(layerOf(root, layer("water").get()), 5);
    EXPECT_EQ(layerOf(root, layer("lights").get()), 5);
    EXPECT_EQ(layer("walls")->count(), 95);  // the yard's wall round it, the east door left open
    // Animated water, 4 pixels higher in a top-down level; the lights add.
    EXPECT_TRUE(layer("water")->isWater);
    EXPECT_EQ(layer("water")->y, -4);
    EXPECT_EQ(layer("lights")->blendMode, h2d::BlendMode::Add);
    // The statue's two upper rows (hideHero 1, sort offsets 32 and 16) land in band (7 + 128 + 32) / 8
    // = 20 and (7 + 144 + 16) / 8 = 20 at the hero's depth; its base row stays in the layer.
    map::TileInfos& t = *l->tiles.begin()->second;
    auto& bands = t.sprites[4];
    ASSERT_GT(bands.size(), 20u);
    ASSERT_TRUE(bands[20]);
    EXPECT_EQ(bands[20]->count(), 4);
    EXPECT_EQ(bands[20]->y, 168);
    EXPECT_EQ(layerOf(root, bands[20].get()), 4);
    EXPECT_EQ(layer("objects")->count(), 2 + 0);
    // The post (hideHero 3, no object set) at y 48: band (16 + 48) / 8 = 8.
    ASSERT_TRUE(bands[8]);
    EXPECT_EQ(bands[8]->count(), 1);
    // A hideHero 3 tile at y 0 lands in band 2.
    l->addSprite(t, 0, 0, 7, 0, 2);
    ASSERT_TRUE(bands[2]);
    EXPECT_EQ(bands[2]->y, 24);
    // The statue's shadow row, half transparent at the shadow depth, over its base row.
    ASSERT_TRUE(t.shades);
    EXPECT_EQ(t.shades->alpha, 0.5);
    EXPECT_EQ(layerOf(root, t.shades.get()), 3);
    EXPECT_EQ(t.shades->count(), 2);
    EXPECT_EQ(t.shades->content->yMin, 160);
    EXPECT_EQ(t.shades->content->xMin, 64);
    // Cover from the statue's upper rows.
    EXPECT_TRUE(l->isCovered(4, 8));
    EXPECT_TRUE(l->isCovered(5, 9));
    EXPECT_FALSE(l->isCovered(4, 10));
    EXPECT_FALSE(l->isCovered(100, 100));
    l->dispose();
}

TEST_F(TileLevel, KindsSoilSquaresAndJitter) {
    auto l = yard();
    auto kind = [&](int x, int y) { return l->getCollide(x, y).utf8(); };
    EXPECT_EQ(kind(0, 0), "Full");       // wall
    EXPECT_EQ(kind(4, 10), "Full");      // the statue's base
    EXPECT_EQ(kind(5, 10), "Full");
    EXPECT_EQ(kind(4, 9), "No");
    EXPECT_EQ(kind(26, 10), "Lift");     // a lift cell: its kind, and no tile drawn
    EXPECT_EQ(kind(2, 17), "Bridge");    // from the collision layer
    EXPECT_EQ(kind(6, 18), "HalfBottom");
    EXPECT_EQ(l->getCollide(2, 12, true).utf8(), "MobOnly");  // an overlay
    EXPECT_EQ(kind(2, 12), "No");
    auto& floor = *l->layers.at(rt::String("floor"));
    EXPECT_EQ(floor.count(), 20 + 2);    // the soil square and two flowers; not the lift
    // The soil square repeats its 3 x 3 tiles by position: cell (12, 5) shows tile
    // 11 + 12 % 3 + 8 * (5 % 3) = 27, whose u starts at column 3 of 8.
    const auto& v = floor.content->tmp;
    EXPECT_FLOAT_EQ(v[0], 12 * 16);
    EXPECT_FLOAT_EQ(v[2], 3.0f / 8);
    EXPECT_FLOAT_EQ(v[3], 3.0f / 8);
    // Two builds jitter the flowers alike.
    std::vector<float> first(v.end() - 72, v.end());
    l->reload = true;
    l->init();
    const auto& v2 = l->layers.at(rt::String("floor"))->content->tmp;
    std::vector<float> second(v2.end() - 72, v2.end());
    EXPECT_EQ(first, second);
    EXPECT_NE(first[0], 16.0f * 1 + 0.5f);  // placed at a whole pixel near (16, 160)
    EXPECT_LE(std::abs(first[0] - 16), 2);
    l->dispose();
}

TEST_F(TileLevel, EntitiesAndStartPoints) {
    auto l = yard();
    EXPECT_EQ(made, 3);  // the rat (a spawn point), the keeper, the chest
    EXPECT_EQ(l->entityTags.size(), 3u);
    auto rat = l->entityTags.at(10 + 15 * 30);
    EXPECT_DOUBLE_EQ(rat->sprite->x, 10.5);
    EXPECT_DOUBLE_EQ(rat->sprite->y, 15.9);
    EXPECT_DOUBLE_EQ(l->entityTags.at(6 + 3 * 30)->sprite->y, 3.9999);
    // A second call makes nothing and removes nothing.
    l->addEntities();
    EXPECT_EQ(made, 3);
    EXPECT_EQ(l->entityTags.at(10 + 15 * 30), rat);
    // An object gone from the rows takes its entity away; the others stay.
    auto monsters = cdb::member(l->data, "monsters").as<rt::Array>();
    ASSERT_EQ(monsters->length(), 1);
    monsters->items.clear();
    l->addEntities();
    EXPECT_EQ(made, 3);
    EXPECT_EQ(l->entityTags.count(10 + 15 * 30), 0u);
    EXPECT_EQ(l->entityTags.size(), 2u);
    // Start points: an anchor's centre and direction; the cell below a door that leads to the
    // anchor when it is free; no name: the first anchor.
    auto p = l->getStartPoint(rt::String("start"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, 15);
    EXPECT_EQ(p->y, 12);
    EXPECT_EQ(p->d, Direction::Down);
    auto east = l->getStartPoint(rt::String("east"));
    ASSERT_TRUE(east);
    EXPECT_EQ(east->x, 29);
    EXPECT_EQ(east->y, 11.5);
    EXPECT_FALSE(east->d);
    auto first = l->getStartPoint(rt::String());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->y, 12);
    EXPECT_FALSE(l->getStartPoint(rt::String("nowhere")));
    l->dispose();
}

TEST_F(TileLevel, BackgroundsAndPixelGrid) {
    auto l = yard();
    ASSERT_EQ(l->backgrounds.size(), 2u);
    // 64 x 64 in a 30 x 20-cell level of the past repeats over 512 x 320, a copy 512 to the right.
    auto& sky = *l->backgrounds[0].s;
    EXPECT_EQ(sky.tile->width, 512);
    EXPECT_EQ(sky.tile->height, 320);
    EXPECT_TRUE(sky.tileWrap);
    ASSERT_EQ(sky.children.size(), 1u);
    EXPECT_EQ(sky.children[0]->x, 512);
    // 200 x 100 does not repeat outside the future.
    auto& hills = *l->backgrounds[1].s;
    EXPECT_EQ(hills.tile->width, 200);
    EXPECT_FALSE(hills.tileWrap);
    // Zoom 2: a repeating 2 x 2 picture; zoom 3 on 1024 x 768: no power of two is divisible by 3.
    l->initPixelGrid(2, 1024, 768);
    ASSERT_TRUE(l->pixelGrid);
    EXPECT_TRUE(l->pixelGrid->tileWrap);
    EXPECT_EQ(l->pixelGrid->tile->width, 1028);
    EXPECT_EQ(l->pixelGrid->tile->height, 772);
    EXPECT_EQ(l->pixelGrid->scaleX, 0.5);
    auto px2 = l->pixelGrid->tile->getTexture()->capturePixels();
    EXPECT_EQ(uint32_t(px2->getPixel(0, 0)), 0x60000000u);
    EXPECT_EQ(uint32_t(px2->getPixel(1, 0)), 0x20000000u);
    EXPECT_EQ(uint32_t(px2->getPixel(0, 1)), 0x20000000u);
    EXPECT_EQ(uint32_t(px2->getPixel(1, 1)), 0u);
    l->initPixelGrid(3, 1024, 768);
    EXPECT_FALSE(l->pixelGrid->tileWrap);
    EXPECT_EQ(l->pixelGrid->tile->width, 1033);
    EXPECT_EQ(l->pixelGrid->tile->height, 777);
    // Zoom 0 draws as zoom 1: a picture, no division by zero.
    l->initPixelGrid(0, 64, 64);
    EXPECT_EQ(l->pixelGrid->scaleX, 1);
    EXPECT_TRUE(l->pixelGrid->tileWrap);
    l->dispose();
    EXPECT_FALSE(l->pixelGrid->parent);
}

TEST_F(TileLevel, FaultsStopTheBuildNamingTheCell) {
    // A tile value past the tile set, a collision value past the sheet.
    auto variant = [&](const std::string& layerData, const std::string& collide) {
        std::string json = "{\"level\":\"TileYard\",\"time\":3,\"width\":2,\"height\":2,\"flags\":0,\"layers\":[{\"name\":\"floor\","
                           "\"data\":{\"file\":\"past/maps/tileYard.png\",\"size\":16,\"stride\":8,\"data\":\"" +
                           layerData + "\"}}],\"collide\":\"" + collide + "\",\"triggers\":[],\"props\":{\"layers\":[]}}";
        return cdb::parseJson(std::string_view(json));
    };
    auto entry = Data::levelEntry->resolve(rt::Value(rt::String("TileYard")));
    auto fails = [&](const rt::Value& v) {
        auto l = rt::create<map::ZLevel2d>(entry, v);
        std::string message;
        try {
            l->init();
        } catch (const rt::Error& e) {
            message = e.message().utf8();
        }
        l->dispose();
        return message;
    };
    // Values 1, 1, 1, 200 (16-bit little-endian): the fourth cell names tile 199 of 64.
    EXPECT_EQ(fails(variant("AQABAAEAyAA=", "")),
              "Level TileYard, layer floor, cell (1, 1): tile 199 of past/maps/tileYard.png has no properties");
    // Collision bytes 0, 0, 0, 99.
    EXPECT_EQ(fails(variant("", "AAAAYw==")),
              "Level TileYard, layer collide, cell (1, 1): a collision value outside the collision sheet");
    // A layer shorter than the grid is damage, as a collision layer's (the village drawn without
    // its houses).
    EXPECT_EQ(fails(variant("AQA=", "")), "Level TileYard: layer floor holds 1 cells, not 2 x 2");
}

TEST_F(TileLevel, SizeOutsideTheGridIsRefusedNamingTheLevel) {
    auto build = [&](const std::string& w, const std::string& h) {
        std::string json = "{\"level\":\"TileYard\",\"time\":3,\"width\":" + w + ",\"height\":" + h +
                           ",\"flags\":0,\"layers\":[{\"name\":\"floor\",\"data\":{\"file\":\"past/maps/tileYard.png\","
                           "\"size\":16,\"stride\":8,\"data\":null}}],\"collide\":\"\",\"triggers\":[],"
                           "\"props\":{\"layers\":[]}}";
        auto l = rt::create<map::ZLevel2d>(Data::levelEntry->resolve(rt::Value(rt::String("TileYard"))),
                                          cdb::parseJson(std::string_view(json)));
        std::string message;
        try {
            l->init();
        } catch (const rt::Error& e) {
            message = e.message().utf8();
        }
        l->dispose();
        return message;
    };
    const std::string bounds = " is outside 1 to 4096 cells a side and 4194304 cells in all";
    struct Case {
        const char *w, *h, *size;
    };
    for (const Case& c : {Case{"0", "4", "0 x 4"}, Case{"4", "-5", "4 x -5"}, Case{"100000", "100000", "100000 x 100000"},
                          Case{"2147483647", "2147483647", "2147483647 x 2147483647"}, Case{"4097", "1", "4097 x 1"},
                          Case{"4096", "1025", "4096 x 1025"}})
        EXPECT_EQ(build(c.w, c.h), std::string("Level TileYard: size ") + c.size + bounds) << c.w << " x " << c.h;
    // The largest sides of a grid within the bounds build.
    EXPECT_EQ(build("4096", "1"), "");
    EXPECT_EQ(build("1", "4096"), "");
}

TEST_F(TileLevel, ObjectStampsStayInsideTheGrid) {
    // A 3 x 3 level with the 2 x 3 statue at cell (2, 0): its base row's second cell, (3, 2), lies
    // past the right edge and marks nothing (not the cell at the start of the next row).
    std::string json = "{\"level\":\"TileYard\",\"time\":3,\"width\":3,\"height\":3,\"flags\":0,\"layers\":[{\"name\":"
                       "\"objects\",\"data\":{\"file\":\"past/maps/tileYard.png\",\"size\":16,\"stride\":8,\"data\":"
                       "\"//8gAAAAIAA=\"}}],\"collide\":\"\",\"triggers\":[],\"props\":{\"layers\":[{\"l\":\"objects\","
                       "\"p\":{\"mode\":\"objects\"}}]}}";
    auto l = rt::create<map::ZLevel2d>(Data::levelEntry->resolve(rt::Value(rt::String("TileYard"))),
                                      cdb::parseJson(std::string_view(json)));
    l->init();
    EXPECT_EQ(l->collideTag->cells.size(), 9u);
    EXPECT_EQ(l->getCollide(2, 2).utf8(), "Full");
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 2; x++) EXPECT_EQ(l->getCollide(x, y).utf8(), "No") << x << "," << y;
    l->dispose();
}

TEST_F(TileLevel, SampleLevelThroughTheWorldScene) {
    auto scene = rt::create<map::fx::Scene>();
    scene->setFixedSize(256, 256);
    auto l = yard();
    l->root2d->setScale(0.5);
    scene->addChildAt(l->root2d, 1);
    // Sprites at the hero's depth: one under the roof ("over"), one sorted above the statue's
    // band (its y 136 < 168), one below it (y 170, drawn 30 pixels higher, over the statue).
    auto box = [&](int rgb, double x, double y, int dy) {
        auto t = h2d::Tile::fromColor(rgb, 16, 16);
        t->dy = dy;
        auto b = rt::create<h2d::Bitmap>(t, nullptr);
        b->setPos(x, y);
        l->root2d->addChildAt(b, 4);
        return b;
    };
    box(0xFF0000, 18 * 16, 14 * 16, 0);
    box(0x0000FF, 4 * 16, 136, 0);
    box(0x00FFFF, 5 * 16, 170, -30);
    l->sync(1);
    auto shoot = [&] {
        auto t = rt::create<h3d::mat::Texture>(256, 256, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        engine->pushTarget(t);
        engine->clear(int(0xFF000000));
        scene->render(*engine);
        engine->popTarget();
        auto px = t->capturePixels();
        t->dispose();
        return px;
    };
    auto px = shoot();
    if (const char* dir = std::getenv("QV_PICTURES"))
        h3d::impl::FrameCapture::writePng(*px, std::string(dir) + "/TileLevel.SampleLevelThroughTheWorldScene.png");
    // Cell (x, y) is 8 x 8 pixels; read its middle.
    auto cell = [&](int x, int y) { return uint32_t(px->getPixel(x * 8 + 4, y * 8 + 4)) & 0xFFFFFF; };
    EXPECT_EQ(cell(0, 0), flat(3, 0)) << std::hex << cell(0, 0);   // wall
    EXPECT_EQ(cell(12, 5), flat(3, 3)) << std::hex << cell(12, 5);  // soil square, tile 27
    EXPECT_EQ(cell(13, 6), flat(4, 1)) << std::hex << cell(13, 6);  // 11 + 1 + 8 * 0 = 12
    EXPECT_EQ(cell(20, 18), flat(0, 0)) << std::hex << cell(20, 18);  // grass
    EXPECT_EQ(cell(18, 14), flat(4, 0)) << std::hex << cell(18, 14);  // the roof over the red sprite
    EXPECT_EQ(cell(4, 8), flat(0, 4)) << std::hex << cell(4, 8);    // the statue over the blue sprite
    EXPECT_EQ(cell(5, 9), 0x00FFFFu) << std::hex << cell(5, 9);     // the cyan sprite over the statue
    EXPECT_EQ(scene->targets.size(), 2u);  // the water layer starts a second pass
    // The collision view shows its icons over the kinds, half transparent.
    l->set_debugCollide(true);
    auto withView = shoot();
    EXPECT_NE(uint32_t(withView->getPixel(4, 4)) & 0xFFFFFF, flat(3, 0));
    EXPECT_EQ(uint32_t(withView->getPixel(20 * 8 + 4, 18 * 8 + 4)) & 0xFFFFFF, flat(0, 0));
    l->dispose();
    scene->dispose();
}

TEST_F(TileLevel, DisposingGivesBackWhatTheLevelMade) {
    auto scene = rt::create<map::fx::Scene>();
    scene->setFixedSize(256, 256);
    auto draw = [&](map::ZLevel2d& l) {
        scene->addChildAt(l.root2d, 1);
        auto t = rt::create<h3d::mat::Texture>(256, 256, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        engine->pushTarget(t);
        scene->render(*engine);
        engine->popTarget();
        t->dispose();
    };
    // A first level fills the loader's caches (the tile set's and icons' textures).
    for (int i = 0; i < 2; i++) {
        auto l = yard();
        l->set_debugCollide(true);
        draw(*l);
        l->dispose();
        scene->clearPasses();
    }
    long objects = rt::Object::liveObjects();
    size_t textures = engine->mem->textures.size();
    double texMemory = engine->mem->texMemory;
    {
        auto l = yard();
        l->set_debugCollide(true);
        draw(*l);
        l->dispose();
        scene->clearPasses();
    }
    EXPECT_EQ(rt::Object::liveObjects(), objects);
    EXPECT_EQ(engine->mem->textures.size(), textures);
    EXPECT_EQ(engine->mem->texMemory, texMemory);
    scene->dispose();
}

}  // namespace tile_level_test
