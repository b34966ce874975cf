// The effects drawn on the GPU (Mesa): an explosion's pieces first show the sprite's own pixels
// where it drew them, then scatter; a rising portal glows additively over the level.
#include <gtest/gtest.h>

#include "entity_fixture.h"
#include "scene_capture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/fx/Explode.h"
#include "ent/fx/Invocation.h"
#include "ent/fx/Warp.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Texture.h"
#include "hxd/EngineApi.h"
#include "hxd/Math.h"
#include "hxd/Pixels.h"
#include "hxd/Timer.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "sdl/GL.h"
#include "ui/UI.h"

namespace fx_picture_test {

using entitytest::EntityTest;

namespace {

using scenecapture::Rgb;
using scenecapture::at;
using scenecapture::render;

void save(const hxd::Pixels& p, const char* label) { scenecapture::save(p, std::string("Fx.") + label); }

// A w × h picture: red on its left half, blue on its right half, a green top row.
rt::Ref<h2d::Tile> halves(int w, int h) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* d = px->bytes->data.data() + (y * w + x) * 4;
            d[0] = y == 0 ? 0 : x < w / 2 ? 230 : 0;
            d[1] = y == 0 ? 230 : 0;
            d[2] = y == 0 ? 0 : x < w / 2 ? 0 : 230;
            d[3] = 255;
        }
    return h2d::Tile::fromPixels(*px);
}

// A disc of radius r in a colour, centred on its pivot.
rt::Ref<h2d::Tile> disc(int r, uint8_t cr, uint8_t cg, uint8_t cb) {
    int s = 2 * r;
    auto px = hxd::Pixels::alloc(s, s, hxd::PixelFormat::RGBA);
    for (int y = 0; y < s; y++)
        for (int x = 0; x < s; x++) {
            uint8_t* d = px->bytes->data.data() + (y * s + x) * 4;
            bool in = (x - r + 0.5) * (x - r + 0.5) + (y - r + 0.5) * (y - r + 0.5) < r * r;
            d[0] = in ? cr : 0, d[1] = in ? cg : 0, d[2] = in ? cb : 0, d[3] = in ? 255 : 0;
        }
    auto t = h2d::Tile::fromPixels(*px);
    return t->sub(0, 0, s, s, -r, -r);
}

class FxPicture : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        // Clear sheets for the portal's sprites (so that no placeholder draws); the test gives the
        // portal and its glow frames of its own.
        hxd::fmt::pak::Writer w;
        auto px = hxd::Pixels::alloc(1024, 1024, hxd::PixelFormat::RGBA);
        std::fill(px->bytes->data.begin(), px->bytes->data.end(), uint8_t(0));
        std::string file = root + "/clear.png";
        h3d::impl::FrameCapture::writePng(*px, file);
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* p : {"past/fx/sigma_1.png", "past/fx/sigma_2.png", "past/fx/sigma_3.png", "past/fx/sigma_4.png"})
            w.add(p, bytes);
        std::string extra = root + "/fxpictures.pak";
        w.writeFile(extra);
        dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get())->loadPak(rt::String(extra));
    }
    h3d::Engine* saved = nullptr;
    rt::Ref<h3d::Engine> engine;
    void startEngine() {
        saved = h3d::Engine::CURRENT.get();
        sdl::GL::makeOffscreenContext();
        auto driver = rt::create<h3d::impl::GlDriver>();
        engine = rt::create<h3d::Engine>(driver, 64, 64);
        engine->init();
        ASSERT_TRUE(engine->ready);
        engine->begin();
        h3d::Engine::CURRENT = engine;
    }
    void stopEngine() {
        engine->dispose();
        h3d::Engine::CURRENT = rt::Ref<h3d::Engine>(saved);
        hxd::EngineApi::CURRENT = saved;
    }
};

}  // namespace

TEST_F(FxPicture, ExplosionPiecesFirstShowTheSpritesOwnPixels) {
    Game& g = start();
    startEngine();
    {
        auto frame = halves(16, 16)->sub(0, 0, 16, 16, -8, -16);
        auto kind = ent::EntityKind::withObject(ent::EntityKind::ESprite, rt::Array::of({rt::Value(frame)}));
        auto e = rt::create<ent::Entity>(kind, 2.0, 3.0);  // the frame covers x 24..40, y 32..48
        auto scene = rt::create<h2d::Scene>();
        scene->addChild(g.level->root2d);
        g.level->root2d->setPos(0, 0);
        auto plain = render(*engine, *scene);
        save(*plain, "sprite");
        hxd::Math::seedRandom(3);
        auto x = rt::create<ent::fx::Explode>(e.get(), std::nullopt, std::nullopt, nullptr, 1.0);
        ASSERT_EQ(x->burst->parts.size(), 256u);
        auto burst = render(*engine, *scene);
        save(*burst, "burst");
        // Every lit pixel of the burst is the sprite's own pixel at that place; most are lit.
        int lit = 0;
        for (int y = 0; y < 64; y++)
            for (int xx = 0; xx < 64; xx++) {
                Rgb b = at(*burst, xx, y), s = at(*plain, xx, y);
                if (b.r + b.g + b.b == 0) continue;
                lit++;
                EXPECT_NEAR(b.r, s.r, 2) << xx << "," << y;
                EXPECT_NEAR(b.g, s.g, 2) << xx << "," << y;
                EXPECT_NEAR(b.b, s.b, 2) << xx << "," << y;
            }
        EXPECT_GT(lit, 140);  // 256 draws over 256 pixels cover about 63 % of them
        EXPECT_GT(at(*burst, 26, 40).r + at(*burst, 27, 41).r + at(*burst, 28, 42).r, 200);
        // Then the pieces fly off the frame and fade.
        step(g, 1, 6);
        auto scattered = render(*engine, *scene);
        save(*scattered, "scattered");
        int outside = 0;
        for (int y = 0; y < 64; y++)
            for (int xx = 0; xx < 64; xx++) {
                Rgb p = at(*scattered, xx, y);
                if (p.r + p.g + p.b > 0 && (xx < 24 || xx >= 40 || y < 32 || y >= 48)) outside++;
            }
        EXPECT_GT(outside, 20);
        step(g, 1, 40);
        auto gone = render(*engine, *scene);
        int left = 0;
        for (int y = 0; y < 64; y++)
            for (int xx = 0; xx < 64; xx++) left += at(*gone, xx, y).r + at(*gone, xx, y).b > 0;
        EXPECT_EQ(left, 0);
        scene->dispose();
    }
    stopEngine();
}

TEST_F(FxPicture, RisingPortalGlowsAdditively) {
    Game& g = start();
    startEngine();
    {
        // A dim grey floor under the portal, so that the additive glow shows as brighter than it.
        auto floor = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x303030, 64, 64));
        g.level->root2d->addChildAt(floor, 0);
        auto portal = rt::create<ent::fx::Warp>(2.0, 3.0, std::vector<rt::Ref<ent::Entity>>{});
        portal->sprite->anim->play({disc(6, 40, 120, 255)});
        portal->effects[0]->anim->play({disc(20, 90, 60, 200)});
        auto scene = rt::create<h2d::Scene>();
        scene->addChild(g.level->root2d);
        g.level->root2d->setPos(0, 0);
        step(g, 1, 120);
        auto rising = render(*engine, *scene);
        save(*rising, "portalRising");
        // The portal has risen 0.24 tile (about 4 pixels) and shows half faded in over the floor.
        EXPECT_NEAR(portal->sprite->y, 3.0 - 0.24, 1e-9);
        Rgb core = at(*rising, 32, 44);
        EXPECT_GT(core.b, 0x30 + 60);
        EXPECT_GE(core.r, 0x30);  // added, never darker than the floor
        step(g, 1, 140);
        auto standing = render(*engine, *scene);
        save(*standing, "portalStanding");
        EXPECT_DOUBLE_EQ(portal->sprite->y, 2.5);
        Rgb top = at(*standing, 32, 40);
        EXPECT_GT(top.b, 0x30 + 150);
        portal->remove();
        ent::Entity::releaseRemoved();  // as a level change does: the portal's own queue held it
        floor->remove();
        scene->dispose();
    }
    stopEngine();
}

// The past summon over the HUD: the ally's tint over the whole screen, its silhouette black as it
// reaches the centre, then flashing white there.
TEST_F(FxPicture, PastSummonTintsTheScreenWithItsBlackSilhouetteAtTheCentre) {
    Game& g = start();
    g.state->currentTime = 0;
    startEngine();
    {
        rt::Ref<h2d::Scene> hud = g.ui->s2d;
        auto scene = rt::create<h2d::Scene>();  // a HUD as large as the picture
        g.ui->s2d = scene;
        hxd::Math::seedRandom(5);
        auto inv = rt::create<ent::fx::Invocation>(rt::String("Vadid"), false, nullptr);
        double W = scene->width;
        int steps = 0;
        auto until = [&](const std::function<bool()>& done) {
            for (; steps < 600 && !done(); steps++) {
                hxd::Timer::deltaT = 1.0 / 60;
                g.event->update(1);
            }
        };
        // The last step before the silhouette reaches the centre.
        until([&] { return inv->silhouette && inv->silhouette->x + 25 > W / 2; });
        ASSERT_LT(steps, 600);
        double sx = inv->silhouette->x;
        auto arriving = render(*engine, *scene);
        save(*arriving, "summonArriving");
        // The tint 0x3A1B4F at 0.8 over the black clear, away from the streaks' band.
        Rgb tint = at(*arriving, 2, 2);
        EXPECT_NEAR(tint.r, 0x3A * 0.8, 3);
        EXPECT_NEAR(tint.g, 0x1B * 0.8, 3);
        EXPECT_NEAR(tint.b, 0x4F * 0.8, 3);
        // The silhouette: black (the streaks add only red); its top edge at half the height.
        Rgb body = at(*arriving, int(sx), 48);
        EXPECT_EQ(body.g, 0);
        EXPECT_EQ(body.b, 0);
        Rgb above = at(*arriving, int(sx), 30);
        EXPECT_GT(above.b, 40);
        // Centred, it flashes to white within a few steps.
        until([&] { return inv->silhouette && inv->silhouette->x == W / 2; });
        for (int i = 0; i < 5; i++) g.event->update(1);
        auto flash = render(*engine, *scene);
        save(*flash, "summonFlash");
        Rgb lit = at(*flash, int(W / 2), 56);
        EXPECT_GT(lit.g, 200);
        EXPECT_GT(lit.b, 200);
        until([&] { return !inv->bg->parent; });
        EXPECT_LT(steps, 600);
        g.ui->s2d = hud;
        scene->dispose();
    }
    stopEngine();
}

}  // namespace fx_picture_test
