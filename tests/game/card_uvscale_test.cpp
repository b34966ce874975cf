// The card face's texture-coordinate scale drawn on the GL ES context and read back: a face
// textured with four upright stripes shows all four as they are at scale (1, 1), and at (0.5, 1)
// the strip's left half, its two stripes stretched over the whole face.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/Cube.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "hxd/Pixels.h"
#include "logic/cg/UVScale.h"
#include "scene_capture.h"
#include "sdl/GL.h"

namespace card_uvscale_test {

constexpr int kSize = 96;
constexpr int kSamples = 8;  // across the face, left to right

class CardUVScaleGpu : public ::testing::Test {
protected:
    rt::Ref<h3d::Engine> engine;
    rt::Ref<h3d::scene::Scene> s3d;

    void SetUp() override {
        sdl::GL::makeOffscreenContext();
        engine = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), kSize, kSize);
        engine->init();
        ASSERT_TRUE(engine->ready);
        engine->backgroundColor = std::nullopt;
        engine->begin();
    }
    void TearDown() override {
        if (s3d) s3d->dispose();
        s3d = nullptr;
        if (engine) engine->dispose();
        h3d::Engine::CURRENT = nullptr;
    }

    // A 2 x 2 x 2 box seen square on from (0, -10, 0), its front face textured with four stripes
    // (red, green, blue, cyan from u = 0), with the scale on its main pass; the colours at eight
    // points across the middle of the front face, then at eight from its bottom to its top.
    std::vector<uint32_t> faceColours(double sx, double sy, const std::string& name) {
        s3d = rt::create<h3d::scene::Scene>();
        s3d->camera->pos->set(0, -10, 0);
        s3d->camera->target->set(0, 0, 0);
        auto stripes = hxd::Pixels::alloc(4, 1, hxd::PixelFormat::RGBA);
        const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF00FFFF};
        for (int i = 0; i < 4; i++) stripes->setPixel(i, 0, int32_t(colours[i]));
        auto tex = h3d::mat::Texture::fromPixels(*stripes);
        tex->set_filter(h3d::mat::Filter::Nearest);
        auto cube = rt::create<h3d::prim::Cube>(2.0, 2.0, 2.0, true);
        cube->unindex();
        cube->addNormals();
        cube->addUniformUVs(1);
        auto mesh = rt::create<h3d::scene::Mesh>(cube, rt::create<h3d::mat::Material>(tex), s3d);
        mesh->material->mainPass()->addShader(rt::create<logic::cg::UVScale>(sx, sy));
        auto target = rt::create<h3d::mat::Texture>(kSize, kSize, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        target->depthBuffer = rt::create<h3d::mat::DepthBuffer>(kSize, kSize);
        engine->pushTarget(target);
        engine->clear(int(0xFF000000u), 1.0);
        s3d->render(*engine);
        engine->popTarget();
        auto px = target->capturePixels();
        target->depthBuffer->dispose();
        target->dispose();
        scenecapture::save(*px, "CardUVScale-" + name);
        const h3d::Matrix& m = *s3d->camera->m;
        std::vector<uint32_t> out;
        for (int i = 0; i < 2 * kSamples; i++) {
            double t = -1 + 2 * (i % kSamples + 0.5) / kSamples;
            double x = i < kSamples ? t : 0, y = -1, z = i < kSamples ? 0 : t;
            double cx = x * m._11 + y * m._21 + z * m._31 + m._41, cy = x * m._12 + y * m._22 + z * m._32 + m._42;
            double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
            int pxX = int((cx / cw + 1) / 2 * kSize), pxY = int((1 - cy / cw) / 2 * kSize);
            out.push_back(uint32_t(px->getPixel(pxX, pxY)) & 0xFFFFFFu);
        }
        return out;
    }
};

std::string text(const std::vector<uint32_t>& v) {
    std::string s;
    char b[12];
    for (auto c : v) std::snprintf(b, sizeof b, " %06X", c), s += b;
    return s;
}

TEST_F(CardUVScaleGpu, DISABLED_HalfScaleShowsTheLeftHalfOfTheStripStretched) {
    auto both = faceColours(1, 1, "whole");
    ASSERT_EQ(both.size(), size_t(2 * kSamples));
    // The line of samples along which u runs: the one that crosses different stripes.
    size_t line = both[0] != both[kSamples - 1] ? 0 : kSamples;
    std::vector<uint32_t> whole(both.begin() + std::ptrdiff_t(line), both.begin() + std::ptrdiff_t(line + kSamples));
    // Unscaled: four stripes, two samples each, all different, in u order one way or the other.
    for (int k = 0; k < 4; k++) EXPECT_EQ(whole[size_t(2 * k)], whole[size_t(2 * k + 1)]) << text(whole);
    for (int a = 0; a < 4; a++)
        for (int b = a + 1; b < 4; b++) EXPECT_NE(whole[size_t(2 * a)], whole[size_t(2 * b)]) << text(whole);
    s3d->dispose();
    auto halfBoth = faceColours(0.5, 1, "half");
    std::vector<uint32_t> half(halfBoth.begin() + std::ptrdiff_t(line), halfBoth.begin() + std::ptrdiff_t(line + kSamples));
    // u runs left to right when the reddest stripe (u from 0) is on the left; the half scale then
    // shows the stripes of u 0 and 0.25 over the two halves of the face, in the same direction.
    bool rising = (whole[0] >> 16) > (whole[7] >> 16);
    uint32_t first = rising ? whole[0] : whole[7], second = rising ? whole[2] : whole[5];
    std::vector<uint32_t> want;
    for (int i = 0; i < kSamples; i++) want.push_back((i < kSamples / 2) == rising ? first : second);
    EXPECT_EQ(text(half), text(want)) << "unscaled:" << text(whole);
}

}  // namespace card_uvscale_test
