// A bomb's cross drawn on the GPU (Mesa): on a fixture level with a wall two cells right of the
// bomb, the flames lie along the free arms and none past the wall.
#include <gtest/gtest.h>

#include "zmob_fixture.h"
#include "scene_capture.h"

#include <cstdlib>
#include <string>

#include "ent/FighterBase.h"
#include "ent/z/fx/Bomb.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Texture.h"
#include "hxd/EngineApi.h"
#include "hxd/Pixels.h"
#include "map/Level.h"
#include "sdl/GL.h"

namespace zbomb_picture_test {

using zmobtest::ZMobTest;

namespace {

using scenecapture::Rgb;
using scenecapture::at;
using scenecapture::render;

constexpr int SIZE = 160;  // 10 × 10 cells

}  // namespace

TEST_F(ZMobTest, BombCrossOnScreenStopsAtTheWall) {
    Game& g = open(25.5, 17.5);
    h3d::Engine* saved = h3d::Engine::CURRENT.get();
    sdl::GL::makeOffscreenContext();
    auto driver = rt::create<h3d::impl::GlDriver>();
    auto engine = rt::create<h3d::Engine>(driver, SIZE, SIZE);
    engine->init();
    ASSERT_TRUE(engine->ready);
    engine->begin();
    h3d::Engine::CURRENT = engine;
    {
        auto scene = rt::create<h2d::Scene>();
        scene->addChild(g.level->root2d);
        g.level->root2d->setPos(0, 0);
        // The wall at (6, 4), drawn blue.
        cell(g, 6, 4, "Full");
        auto wall = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x2040E0, 16, 16));
        wall->setPos(6 * 16, 4 * 16);
        g.level->root2d->add(wall, 0);
        auto b = rt::create<ent::z::fx::Bomb>(false, false, 4.5, 4.5);
        b->doExplode();
        auto px = render(*engine, *scene, SIZE);
        scenecapture::save(*px, "ZBomb.cross");
        // Cell by cell along row 4 and column 4: '#' flame (grey), 'w' the wall, '.' nothing.
        auto cellAt = [&](int cx, int cy) {
            Rgb c = at(*px, cx * 16 + 8, cy * 16 + 8);
            if (c.b > 150 && c.r < 100) return 'w';
            return c.r > 150 && c.g > 150 ? '#' : '.';
        };
        std::string row, column;
        for (int i = 0; i < 10; i++) {
            row += cellAt(i, 4);
            column += cellAt(4, i);
        }
        EXPECT_EQ(row, "######w...");
        EXPECT_EQ(column, "#########.");
        // Nothing off the cross.
        EXPECT_EQ(cellAt(2, 2), '.');
        EXPECT_EQ(cellAt(7, 7), '.');
        // The flames play out and leave nothing behind.
        step(g, 1, 60);
        auto after = render(*engine, *scene, SIZE);
        EXPECT_EQ(at(*after, 2 * 16 + 8, 4 * 16 + 8).r, 0);
        EXPECT_TRUE(b->isRemoved());
        scene->dispose();
    }
    engine->dispose();
    h3d::Engine::CURRENT = rt::Ref<h3d::Engine>(saved);
    hxd::EngineApi::CURRENT = saved;
}

}  // namespace zbomb_picture_test
