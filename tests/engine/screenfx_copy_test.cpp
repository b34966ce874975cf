// The copy pass on the real GL pipeline: a texture drawn through the screen quad into a 64x64
// target and read back, with blend modes and with a pass of the caller's.
#include "gpu_fixture.h"

#include "h2d/BlendMode.h"
#include "h3d/mat/Pass.h"
#include "h3d/pass/Copy.h"
#include "h3d/pass/CopyShader.h"
#include "hxd/Pixels.h"

namespace screenfx_copy_test {

using namespace gputest;
using h2d::BlendMode;
using h3d::mat::Texture;

namespace {

// A 2x2 picture, read from the top: red, green / blue, white with alpha 0x80.
rt::Ref<Texture> quadrants() {
    auto px = hxd::Pixels::alloc(2, 2, hxd::PixelFormat::RGBA);
    px->setPixel(0, 0, int32_t(0xFFFF0000));
    px->setPixel(1, 0, int32_t(0xFF00FF00));
    px->setPixel(0, 1, int32_t(0xFF0000FF));
    px->setPixel(1, 1, int32_t(0x80FFFFFF));
    auto t = Texture::fromPixels(*px);
    t->set_filter(h3d::mat::Filter::Nearest);
    return t;
}

rt::Ref<Texture> target(h3d::Engine& e, int color) {
    auto t = rt::create<Texture>(64, 64, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
    e.pushTarget(t);
    e.clear(color);
    e.popTarget();
    return t;
}

// The colour at the centre of each quadrant of a 64x64 capture, read from the top.
std::array<uint32_t, 4> corners(Texture& t) {
    auto px = t.capturePixels();
    return {uint32_t(px->getPixel(16, 16)), uint32_t(px->getPixel(48, 16)), uint32_t(px->getPixel(16, 48)),
            uint32_t(px->getPixel(48, 48))};
}

bool near(uint32_t a, uint32_t b) {
    for (int s = 0; s < 32; s += 8)
        if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 2) return false;
    return true;
}

}  // namespace

TEST_F(GpuTest, CopyDrawsTheTextureWithItsOrientationAndBlend) {
    auto src = quadrants();
    auto dst = target(*engine, 0xFF000000);
    h3d::pass::Copy::run(src, dst);
    auto c = corners(*dst);
    EXPECT_EQ(c[0], 0xFFFF0000u);
    EXPECT_EQ(c[1], 0xFF00FF00u);
    EXPECT_EQ(c[2], 0xFF0000FFu);
    EXPECT_EQ(c[3], 0x80FFFFFFu);  // no blending: the source alpha is written as it is
    EXPECT_EQ(engine->getCurrentTarget(), nullptr);

    // Alpha blending over black: the half-transparent white gives half grey; opaque texels stay.
    auto dst2 = target(*engine, 0xFF000000);
    h3d::pass::Copy::run(src, dst2, BlendMode::Alpha);
    c = corners(*dst2);
    EXPECT_EQ(c[0], 0xFFFF0000u);
    EXPECT_TRUE(near(c[3] & 0xFFFFFF, 0x808080)) << std::hex << c[3];

    // The kept copy is reset: a later run without blend mode draws with None again.
    auto kept = engine->getResource(&h3d::pass::Copy::staticClass()).cast<h3d::pass::Copy>();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->pass->blendSrc, h3d::mat::Blend::SrcAlpha);
    h3d::pass::Copy::run(src, dst2);
    EXPECT_EQ(kept->pass->blendSrc, h3d::mat::Blend::One);
    EXPECT_EQ(kept->pass->blendDst, h3d::mat::Blend::Zero);
    EXPECT_EQ(corners(*dst2)[3], 0x80FFFFFFu);
    EXPECT_EQ(kept->copyShader().texture, nullptr);
    dst->dispose();
    dst2->dispose();
}

TEST_F(GpuTest, CopyWithACustomPassUsesItsStateAndShaders) {
    auto src = quadrants();
    auto dst = target(*engine, 0xFF203040);
    // The caller's pass writes red only and brings a shader of its own, linked after the copy
    // shader (so drawn before it: the copy's colour wins).
    auto custom = rt::create<h3d::mat::Pass>(rt::String("custom"));
    custom->setColorMask(true, false, false, false);
    custom->set_culling(h3d::mat::Face::None);
    custom->depth(false, h3d::mat::Compare::Always);
    auto second = rt::create<h3d::pass::CopyShader>();
    second->texture = Texture::fromColor(0x7F0000);
    custom->addShader(second);

    auto copy = rt::create<h3d::pass::Copy>();
    auto ownPass = copy->pass;
    copy->apply(src, dst, std::nullopt, custom);
    auto c = corners(*dst);
    EXPECT_EQ(c[0], 0xFFFF3040u);
    EXPECT_EQ(c[1], 0xFF003040u);
    EXPECT_EQ(c[3], 0xFFFF3040u);
    // The copy's own pass and one-link list are back.
    EXPECT_EQ(copy->pass, ownPass);
    EXPECT_EQ(copy->shaders->next, nullptr);
    EXPECT_EQ(custom->shaders->s, second);

    // Blend mode with a custom pass goes to that pass.
    copy->apply(src, dst, BlendMode::Add, custom);
    EXPECT_EQ(custom->blendSrc, h3d::mat::Blend::SrcAlpha);
    EXPECT_EQ(copy->pass->blendSrc, h3d::mat::Blend::One);
    dst->dispose();
}

}  // namespace screenfx_copy_test
