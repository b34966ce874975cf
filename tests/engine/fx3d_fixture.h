// A 3D scene drawn into an offscreen target on the GL ES context and read back, for the tests of
// particles, line graphics and effect shaders: where a world point shows, and its colour there.
// With QV_SCENE_PNG set, each capture is also written as "<prefix>-<test>.png" to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "gpu_fixture.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Scene.h"
#include "hxd/Pixels.h"
#include "image_fixtures.h"

namespace fx3dtest {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline Rgb rgb(int32_t c) { return {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}; }

inline std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class SceneShot : public gputest::GpuTest {
protected:
    static constexpr int W = 96, H = 96;
    static constexpr int kBackground = 0x203040;
    rt::Ref<h3d::scene::Scene> s3d;
    rt::Ref<hxd::Pixels> pixels;

    // A scene whose camera looks from (0, -10, 0) at the origin, z up.
    void makeScene() {
        s3d = rt::create<h3d::scene::Scene>();
        s3d->camera->pos->set(0, -10, 0);
        s3d->camera->target->set(0, 0, 0);
    }
    void render(const char* suffix = "") {
        auto target = rt::create<h3d::mat::Texture>(W, H, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        target->depthBuffer = rt::create<h3d::mat::DepthBuffer>(W, H);
        engine->pushTarget(target);
        engine->clear(kBackground | int(0xFF000000u), 1.0);
        s3d->render(*engine);
        engine->popTarget();
        pixels = target->capturePixels();
        target->depthBuffer->dispose();
        target->dispose();
        if (const char* out = std::getenv("QV_SCENE_PNG")) {
            imgtest::ByteVec rgba(size_t(W) * H * 4);
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++) {
                    Rgb c = rgb(pixels->getPixel(x, y));
                    uint8_t* p = &rgba[(size_t(y) * W + x) * 4];
                    p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
                }
            auto png = imgtest::writePNG(rgba, W, H);
            std::string name = std::string(out) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix + ".png";
            std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
    }
    // The pixel where the world point (x, y, z) shows.
    void project(double x, double y, double z, int& px, int& py) const {
        const h3d::Matrix& m = *s3d->camera->m;
        double cx = x * m._11 + y * m._21 + z * m._31 + m._41;
        double cy = x * m._12 + y * m._22 + z * m._32 + m._42;
        double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
        px = int((cx / cw + 1) / 2 * W), py = int((1 - cy / cw) / 2 * H);
    }
    Rgb at(double x, double y, double z) const {
        int px, py;
        project(x, y, z, px, py);
        return pixel(px, py);
    }
    Rgb pixel(int px, int py) const { return rgb(pixels->getPixel(px, py)); }
    void TearDown() override {
        if (s3d) s3d->dispose();
        s3d = nullptr;
        pixels = nullptr;
        GpuTest::TearDown();
    }
};

}  // namespace fx3dtest
