// The 2D render context's rules that need no picture: culling against the current target, the
// target stack and its errors, and the render zone carried across targets.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "gpu_fixture.h"
#include "h2d/Bitmap.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h3d/shader/Base2d.h"
#include "scene2d_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_context_test {

using gputest::GpuTest;
using rt::Ref;

TEST(Scene2dContext, CullingAgainstTheTarget) {
    scene2dtest::nullEngine();
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(100, 100);
    auto& ctx = *scene->ctx;
    ctx.curX = ctx.curY = 0;
    ctx.curWidth = ctx.curHeight = 100;
    struct Case {
        const char* what;
        double x, y, rot;
        bool culled;
    } cases[] = {
        {"inside", 10, 10, 0, false},
        {"partly inside is drawn whole", -8, 50, 0, false},
        {"entirely left, beyond the margin", -40, 50, 0, true},
        {"just outside, within 1.5 times its side", -20, 50, 0, false},
        {"below the target", 50, 140, 0, true},
        {"turned, inside", 50, 50, std::numbers::pi / 4, false},
        {"turned, right of the target", 130, 50, std::numbers::pi / 4, true},
    };
    auto t = rt::create<h2d::Tile>(nullptr, 0, 0, 10, 10);
    for (auto& c : cases) {
        auto b = rt::create<h2d::Bitmap>(t);
        b->setPos(c.x, c.y);
        b->set_rotation(c.rot);
        b->syncPos();
        EXPECT_EQ(ctx.isCulled(*b, *t), c.culled) << c.what;
    }
    scene->dispose();
}

TEST(Scene2dContext, TargetStackAndRenderZone) {
    scene2dtest::nullEngine();
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(100, 80);
    auto& ctx = *scene->ctx;
    ctx.begin();
    EXPECT_EQ(ctx.curWidth, 100);
    EXPECT_EQ(ctx.curHeight, 80);
    // A zone in force is dropped by a push and comes back with the pop.
    ctx.setRenderZone(5, 6, 7, 8);
    auto tex = rt::create<h3d::mat::Texture>(256, 128, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::NoAlloc});
    ctx.pushTarget(tex, 3, 4);
    EXPECT_FALSE(ctx.hasRenderZone);
    EXPECT_EQ(ctx.curX, 3);
    EXPECT_EQ(ctx.curWidth, 256);
    EXPECT_EQ(ctx.curHeight, 128);
    EXPECT_DOUBLE_EQ(ctx.baseShader->viewport->x, -128 - 3);
    EXPECT_DOUBLE_EQ(ctx.baseShader->viewport->w, -2.0 / 128);
    EXPECT_EQ(gputest::errorOf([&] { ctx.end(); }), "Missing popTarget()");
    ctx.popTarget();
    EXPECT_TRUE(ctx.hasRenderZone);
    EXPECT_EQ(ctx.renderW, 7);
    EXPECT_EQ(ctx.curWidth, 100);
    // Without restore the popped target's area stays.
    ctx.pushTarget(tex, 0, 0, 20, 10);
    ctx.popTarget(false);
    EXPECT_EQ(ctx.curWidth, 20);
    EXPECT_EQ(gputest::errorOf([&] { ctx.popTarget(); }), "Too many popTarget()");
    ctx.clearRenderZone();
    ctx.end();
    scene->dispose();
}

// A zone beyond what an int holds (or NaN) reaches the scissor box with the runtime's
// truncation (the lowest int) and a bottom edge held in the int range, never undefined; a zone
// too large both ways at the origin comes out as no zone at all.
TEST_F(GpuTest, Scene2dRenderZoneBeyondTheIntRange) {
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(32, 32);  // two pixels per scene unit on the 64 x 64 screen
    auto& ctx = *scene->ctx;
    ctx.begin();
    const double nan = std::nan("");
    struct Case {
        double x, y, w, h;
        const char* scissor;
    } cases[] = {
        {5, 6, 7, 8, "glScissor(10,36,14,16)"},
        {0, 0, 1e12, 1e12, "glDisable(3089)"},
        {-1e12, 1e12, 4, 4, "glScissor(-2147483648,2147483647,8,8)"},
        {3e9, -3e9, 1, 1, "glScissor(-2147483648,2147483647,2,2)"},
        {nan, nan, nan, nan, "glScissor(-2147483648,2147483647,-2147483648,-2147483648)"},
    };
    for (auto& c : cases) {
        auto calls = record([&] { ctx.setRenderZone(c.x, c.y, c.w, c.h); });
        std::string scissor;
        for (auto& call : calls)
            if (call.starts_with("glScissor") || call == "glDisable(3089)") scissor = call;
        EXPECT_EQ(scissor, c.scissor) << c.x << " " << c.y << " " << c.w << " " << c.h;
    }
    ctx.clearRenderZone();
    ctx.end();
    scene->dispose();
}

}  // namespace scene2d_context_test
