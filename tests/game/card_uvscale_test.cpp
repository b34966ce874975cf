// The card face's texture-coordinate scale drawn on the GL ES context and read back: a face
// textured with four upright stripes shows all four as they are at scale (1, 1), and at (0.5, 1)
// the strip's left half, its two stripes stretched over the whole face; followed by an offset, as
// on the card's digit parts, the scale applies first (the window starts at the offset).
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
#include "h3d/shader/UVDelta.h"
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
    // (red, green, blue, cyan from u = 0), with the scale on its main pass (then an offset of u by
    // `du`, when not 0); the colours at eight points across the middle of the front face, then at
    // eight from its bottom to its top.
    std::vector<uint32_t> faceColours(double sx, double sy, const std::string& name, double du = 0) {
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
        // Uniform UVs count in the box's units: at 0.5 a unit, u spans the 2-unit face from 0 to 1.
        cube->addUniformUVs(0.5);
        auto mesh = rt::create<h3d::scene::Mesh>(cube, rt::create<h3d::mat::Material>(tex), s3d);
        mesh->material->mainPass()->addShader(rt::create<logic::cg::UVScale>(sx, sy));
        if (du != 0) mesh->material->mainPass()->addShader(rt::create<h3d::shader::UVDelta>(du, 0.0, 1.0, 1.0));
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

// The unscaled face: the line of samples along which u runs, whether u rises left to right, and
// the stripes' colours in u order.
struct UnscaledFace {
    size_t line = 0;
    bool rising = true;
    uint32_t stripe[4] = {};
};

// Four stripes, two samples each, all different; the line that crosses them is the one u runs
// along, and u rises to the right when the reddest stripe (u from 0) is on the left.
void readUnscaled(const std::vector<uint32_t>& both, UnscaledFace& f) {
    ASSERT_EQ(both.size(), size_t(2 * kSamples));
    f.line = both[0] != both[kSamples - 1] ? 0 : kSamples;
    std::vector<uint32_t> whole(both.begin() + std::ptrdiff_t(f.line), both.begin() + std::ptrdiff_t(f.line + kSamples));
    for (int k = 0; k < 4; k++) ASSERT_EQ(whole[size_t(2 * k)], whole[size_t(2 * k + 1)]) << text(whole);
    for (int a = 0; a < 4; a++)
        for (int b = a + 1; b < 4; b++) ASSERT_NE(whole[size_t(2 * a)], whole[size_t(2 * b)]) << text(whole);
    f.rising = (whole[0] >> 16) > (whole[7] >> 16);
    for (int k = 0; k < 4; k++) f.stripe[k] = whole[size_t(f.rising ? 2 * k : 7 - 2 * k)];
}

// The samples expected along u's line when the face shows stripe `first` over its u-first half
// and `second` over the other.
std::string halves(const UnscaledFace& f, int first, int second) {
    std::vector<uint32_t> want;
    for (int i = 0; i < kSamples; i++) want.push_back((i < kSamples / 2) == f.rising ? f.stripe[first] : f.stripe[second]);
    return text(want);
}

std::string lineOf(const std::vector<uint32_t>& both, const UnscaledFace& f) {
    return text(std::vector<uint32_t>(both.begin() + std::ptrdiff_t(f.line), both.begin() + std::ptrdiff_t(f.line + kSamples)));
}

TEST_F(CardUVScaleGpu, HalfScaleShowsTheLeftHalfOfTheStripStretched) {
    UnscaledFace f;
    ASSERT_NO_FATAL_FAILURE(readUnscaled(faceColours(1, 1, "whole"), f));
    s3d->dispose();
    // Half scale: the stripes of u 0 and 0.25 stretched over the two halves of the face, in u's
    // direction.
    auto half = faceColours(0.5, 1, "half");
    EXPECT_EQ(lineOf(half, f), halves(f, 0, 1));
}

TEST_F(CardUVScaleGpu, TheScaleComesBeforeTheDigitOffset) {
    UnscaledFace f;
    ASSERT_NO_FATAL_FAILURE(readUnscaled(faceColours(1, 1, "whole"), f));
    s3d->dispose();
    // (0.5, 1) then an offset of 0.25, as the card's digit parts stack them: u from 0.25 to 0.75,
    // the second and third stripes. Offset first would give u from 0.125 to 0.625 (three stripes).
    auto window = faceColours(0.5, 1, "window", 0.25);
    EXPECT_EQ(lineOf(window, f), halves(f, 1, 2));
}

}  // namespace card_uvscale_test
