// A frozen 2D entity drawn on the GPU (Mesa): its sprite tinted icy, the ice pixels dripping from
// its frame while frozen, and their shatter after the thaw.
#include <gtest/gtest.h>

#include "entity_fixture.h"
#include "scene_capture.h"

#include <cstdlib>
#include <string>

#include "ent/Entity.h"
#include "h2d/Layers.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Texture.h"
#include "hxd/EngineApi.h"
#include "hxd/Pixels.h"
#include "map/Level.h"
#include "sdl/GL.h"

namespace entity_ice_test {

using entitytest::EntityTest;

namespace {

using scenecapture::Rgb;
using scenecapture::at;
using scenecapture::render;

void save(const hxd::Pixels& p, const char* label) { scenecapture::save(p, std::string("EntityIce.") + label); }

}  // namespace

TEST_F(EntityTest, FrozenSpriteIsTintedAndDripsIcePixels) {
    Game& g = start();
    h3d::Engine* saved = h3d::Engine::CURRENT.get();
    sdl::GL::makeOffscreenContext();
    auto driver = rt::create<h3d::impl::GlDriver>();
    auto engine = rt::create<h3d::Engine>(driver, 64, 64);
    engine->init();
    ASSERT_TRUE(engine->ready);
    engine->begin();
    h3d::Engine::CURRENT = engine;
    {
        // A 16 × 16 red frame standing on the entity's position.
        auto e = rt::create<ent::Entity>(ent::EntityKind::mob(rt::String("Bat")), 2.0, 3.0);
        e->sprite->anim->play({h2d::Tile::fromColor(0xFF0000, 16, 16)->sub(0, 0, 16, 16, -8, -16)});
        auto scene = rt::create<h2d::Scene>();
        scene->addChild(g.level->root2d);
        g.level->root2d->setPos(0, 0);
        auto plain = render(*engine, *scene);
        save(*plain, "plain");
        Rgb before = at(*plain, 32, 40);  // inside the frame (x 24..40, y 32..48)
        EXPECT_GT(before.r, 200);
        EXPECT_LT(before.g, 20);

        e->canBeFreeze = true;
        e->freeze(0.1, 1);
        step(g, 1, 20);
        auto frozen = render(*engine, *scene);
        save(*frozen, "frozen");
        Rgb tint = at(*frozen, 32, 40);
        // Grey, lightened and shifted towards green and blue: no longer pure red.
        EXPECT_GT(tint.g, 150);
        EXPECT_GT(tint.b, 150);
        EXPECT_LT(tint.r, tint.g);
        // The ice pixels alone: the sprite hidden, the batch shows tinted pixels inside the frame.
        e->sprite->set_visible(false);
        auto ice = render(*engine, *scene);
        save(*ice, "ice");
        int lit = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                Rgb p = at(*ice, x, y);
                if (p.g > 100) {
                    lit++;
                    EXPECT_TRUE(x >= 24 && x < 40 && y >= 32 && y < 49) << x << "," << y;
                }
            }
        EXPECT_GT(lit, 5);
        // Thawed: the shatter scatters most of the frame's pixels, which fall and fade.
        for (int i = 0; i < 200 && e->get_freezeFactor() != 1; i++) step(g);
        EXPECT_EQ(e->get_freezeFactor(), 1);
        step(g, 1, 3);  // the shatter comes at the next update; its pixels live 10 to 30 frames
        auto shatter = render(*engine, *scene);
        save(*shatter, "shatter");
        int shards = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) shards += at(*shatter, x, y).g > 100;
        EXPECT_GT(shards, 20);
        step(g, 1, 200);
        auto gone = render(*engine, *scene);
        int left = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) left += at(*gone, x, y).g > 100;
        EXPECT_EQ(left, 0);
        scene->dispose();
    }
    engine->dispose();
    h3d::Engine::CURRENT = rt::Ref<h3d::Engine>(saved);
    hxd::EngineApi::CURRENT = saved;
}

}  // namespace entity_ice_test
