// The 3D model sprite on Mesa, under the game's renderer: the sample hero shows against the
// background, a red colour tints every material, alpha 0.5 blends, the outline shows the model
// through what hides it, a kind without model is the magenta box, and after the caches are cleaned
// the kept hero draws textured again. Pictures under QV_SCENE_PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "game/Game.h"
#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/Cube.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "hxd/Pixels.h"
#include "hxd/fmt/hmd/Library.h"
#include "map/fx/Composite.h"
#include "rt/Array.h"
#include "sdl/GL.h"
#include "sprite3d_fixture.h"

namespace sprite3d_draw_test {

using ent::EntityKind;
using rt::Ref;

namespace {

constexpr int W = 128, H = 96;

class Sprite3dDrawTest : public sprite3dtest::Sprite3dGlTest {
protected:
    int shots = 0;

    void SetUp() override {
        Sprite3dTest::SetUp();
        if (IsSkipped()) return;
        openGl(W, H);
        if (HasFatalFailure()) return;
        auto& c = *s3d->camera;
        c.pos->set(0, -10, 2);
        c.target->set(0, 0, 1.5);
        c.zNear = 4;
        c.zFar = 90;
    }
    void TearDown() override {
        Sprite3d::meshCache.clear();
        Sprite3d::textures.clear();
        Sprite3d::animations.clear();
        closeGl();
    }
    void render() {
        renderScene(W, H, std::string("sprite3d-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                              std::to_string(shots++));
    }
    static std::array<double, 3> rgb(const hxd::Pixels& px, int x, int y) {
        uint32_t c = uint32_t(px.getPixel(x, y));
        return {((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0};
    }
    std::array<double, 3> at(std::pair<int, int> p) const { return rgb(*pixels, p.first, p.second); }
    std::pair<int, int> project(double x, double y, double z) const {
        return sprite3dtest::screenPoint(*s3d->camera->m, x, y, z, W, H);
    }
    static double diff(const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
    }
};

}  // namespace

TEST_F(Sprite3dDrawTest, TheHeroUnderTheGamesRenderer) {
    render();
    auto bg = pixels;
    auto hero = make(EntityKind::hero());
    s3d->addChild(hero->obj);
    hero->set_alpha(1);
    // Turned to face -y (the model faces +x, the angle 0): its face and cape in the view.
    hero->set_rotation(-std::numbers::pi / 2);
    render();
    auto plain = pixels;
    // Where the hero shows: the pixels that differ from the background.
    std::vector<std::pair<int, int>> mask;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (diff(rgb(*plain, x, y), rgb(*bg, x, y)) > 0.15) mask.push_back({x, y});
    EXPECT_GT(mask.size(), 200u) << "the hero shows";
    auto mean = [&](const hxd::Pixels& p, int ch) {
        double t = 0;
        for (auto [x, y] : mask) t += rgb(p, x, y)[size_t(ch)];
        return mask.empty() ? 0 : t / double(mask.size());
    };
    auto meanDiff = [&](const hxd::Pixels& a, const hxd::Pixels& b) {
        double t = 0;
        for (auto [x, y] : mask) t += diff(rgb(a, x, y), rgb(b, x, y));
        return mask.empty() ? 0 : t / double(mask.size());
    };
    // Red in the shared colour tints every material.
    hero->get_color()->set(1, 0, 0, 1);
    render();
    EXPECT_GT(mean(*pixels, 0), mean(*pixels, 1) + 0.2);
    EXPECT_LT(mean(*pixels, 1), mean(*plain, 1) - 0.2);
    EXPECT_LT(mean(*pixels, 2), 0.2) << "every material, the face's and the cape's too";
    // Half alpha blends with what lies behind.
    hero->get_color()->set(1, 1, 1, 1);
    hero->set_alpha(0.5);
    render();
    EXPECT_GT(meanDiff(*pixels, *bg), 0.1);
    EXPECT_GT(meanDiff(*pixels, *plain), 0.1);
    // The outline shows the model through a wall in front of it (the renderer draws outlines into
    // its effect map, made with the high-quality water).
    hero->set_alpha(1);
    auto gfx = Game::Props->get(rt::String("gfx")).as<rt::Anon>();
    gfx->set(rt::String("waterHD"), rt::Value(true));
    auto c = rt::create<h3d::prim::Cube>(4.0, 0.2, 4.0);
    c->unindex();
    c->addNormals();
    c->addUniformUVs(1);
    c->translate(-2, -3, 0);
    auto wallTex = h3d::mat::Texture::fromColor(0x404040);
    auto wall = rt::create<h3d::scene::Mesh>(c, rt::create<h3d::mat::Material>(wallTex), s3d);
    render();
    auto hidden = pixels;
    hero->set_outlineColor(int32_t(0xFF00FF00u));
    render();
    EXPECT_GT(mean(*pixels, 1), mean(*hidden, 1) + 0.3) << "green through the wall";
    hero->clearOutline();
    gfx->set(rt::String("waterHD"), rt::Value(false));
    wall->remove();
    wallTex->dispose();
    // A kind without a model: the magenta box.
    auto slot = make(EntityKind::plain(EntityKind::ESlot));
    s3d->addChild(slot->obj);
    slot->set_x(2.5);
    render();
    auto box = at(project(2.5, -0.4, 0.8));
    EXPECT_GT(box[0], box[1] + 0.1);
    EXPECT_GT(box[2], box[1] + 0.1);
    slot->remove();
    hero->remove();
}

// Mended: after the caches are cleaned, the hero (whose model stays cached) draws textured again:
// its textures lost their GPU storage and come back from their files.
TEST_F(Sprite3dDrawTest, AKeptHeroDrawsTexturedAfterCleanup) {
    auto hero = make(EntityKind::hero());
    s3d->addChild(hero->obj);
    hero->set_alpha(1);
    render();
    auto before = pixels;
    hero->remove();
    hero = nullptr;
    Sprite3d::cleanup();
    auto again = make(EntityKind::hero());
    s3d->addChild(again->obj);
    again->set_alpha(1);
    render();
    // The same picture, stripes and all (an untextured model would draw in one colour).
    double worst = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) worst = std::max(worst, diff(rgb(*before, x, y), rgb(*pixels, x, y)));
    EXPECT_LT(worst, 0.05);
    again->remove();
}

}  // namespace sprite3d_draw_test
