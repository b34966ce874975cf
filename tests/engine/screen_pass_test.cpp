// The screen passes on the real GL pipeline: each drawn into a 64x64 target and read back against
// the pixels its formula gives (colour matrix with and without mask, blur and its depth variants,
// anti-aliasing across an edge, bloom's bright pass, the border), and the blur's kernel weights.
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "gpu_fixture.h"
#include "h2d/col/Matrix.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/pass/Blur.h"
#include "h3d/pass/Border.h"
#include "h3d/pass/BorderShader.h"
#include "h3d/pass/ColorMatrix.h"
#include "h3d/pass/ColorMatrixShader.h"
#include "h3d/pass/Copy.h"
#include "h3d/pass/FXAA.h"
#include "h3d/pass/FXAAShader.h"
#include "h3d/shader/Bloom.h"
#include "hxd/Pixels.h"
#include "rt/Array.h"

namespace screen_pass_test {

using namespace gputest;
using h3d::mat::Texture;
using rt::Ref;

namespace {

// A 64x64 picture from a function of (x, y) read from the top, giving 0xAARRGGBB.
Ref<hxd::Pixels> picture(const std::function<uint32_t(int, int)>& f) {
    auto px = hxd::Pixels::alloc(64, 64, hxd::PixelFormat::RGBA);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) px->setPixel(x, y, int32_t(f(x, y)));
    return px;
}

Ref<Texture> texture(const std::function<uint32_t(int, int)>& f, h3d::mat::Filter filter = h3d::mat::Filter::Nearest) {
    auto t = Texture::fromPixels(*picture(f));
    t->set_filter(filter);
    return t;
}

// A 64x64 render target holding the picture (copied in through the copy pass).
Ref<Texture> targetOf(const std::function<uint32_t(int, int)>& f) {
    auto t = rt::create<Texture>(64, 64, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
    t->set_filter(h3d::mat::Filter::Nearest);
    h3d::pass::Copy::run(texture(f), t);
    return t;
}

Ref<Texture> blankTarget(h3d::Engine& e) {
    auto t = rt::create<Texture>(64, 64, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
    e.pushTarget(t);
    e.clear(int(0xFF000000));
    e.popTarget();
    return t;
}

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// Each channel within `tol` of the expected one.
::testing::AssertionResult near(uint32_t got, uint32_t want, int tol = 1) {
    for (int s = 0; s < 32; s += 8)
        if (std::abs(channel(got, s) - channel(want, s)) > tol)
            return ::testing::AssertionFailure() << std::hex << "0x" << uint64_t(got) << " is not 0x" << uint64_t(want);
    return ::testing::AssertionSuccess();
}

uint32_t grey(double v, int alpha = 255) {
    int g = int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    return uint32_t(alpha) << 24 | uint32_t(g) << 16 | uint32_t(g) << 8 | uint32_t(g);
}

// The value a packed depth texel holds.
double unpack(uint32_t c) {
    return channel(c, 16) / 255.0 + channel(c, 8) / (255.0 * 255) + channel(c, 0) / (255.0 * 255 * 255) +
           channel(c, 24) / (255.0 * 255 * 255 * 255);
}

// With QV_PASS_PNG_DIR set, writes a capture there as NAME.png (to look at what a pass draws).
void savePng(const hxd::Pixels& px, const char* name) {
    const char* dir = std::getenv("QV_PASS_PNG_DIR");
    if (!dir) return;
    std::vector<uint32_t> rgba;
    for (int y = 0; y < px.height; y++)
        for (int x = 0; x < px.width; x++) {
            uint32_t c = uint32_t(px.getPixel(x, y));
            rgba.push_back((c >> 16 & 255) | (c & 0xFF00) | (c & 255) << 16 | (c & 0xFF000000u));
        }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = uint32_t(px.width);
    img.height = uint32_t(px.height);
    img.format = PNG_FORMAT_RGBA;
    png_image_write_to_file(&img, (std::string(dir) + "/" + name + ".png").c_str(), 0, rgba.data(), 0, nullptr);
}

}  // namespace

// (An effect is made over the current engine, hence the GPU fixture.)
TEST_F(GpuTest, BlurKernelGaussAndNormalisedWeights) {
    using h3d::pass::Blur;
    EXPECT_EQ(Blur::gauss(0, 0), 1);
    EXPECT_EQ(Blur::gauss(1, 0), 0);
    EXPECT_EQ(Blur::gauss(0, -1), 1);
    EXPECT_NEAR(Blur::gauss(0, 1), 0.398942, 1e-6);
    EXPECT_NEAR(Blur::gauss(2, 1), 0.053991, 1e-6);
    struct Row {
        int quality, passes;
        double sigma, gain;
        std::vector<double> weights;
        double oneDirectionGain;  // the sum over the 2 quality + 1 taps
    };
    const Row rows[] = {
        {2, 3, 1, 1, {0.4026, 0.2442, 0.0545}, 1},  // the shadow map's blur: 1 : e^-0.5 : e^-2
        {3, 1, 0, 1, {1, 0, 0, 0}, 1},              // sigma 0: the centre tap alone
        {0, 1, 1, 1, {1}, 1},
        {1, 2, 1, 4, {}, 2},  // a gain of 4 over 2 passes: each one-direction pass doubles
        {1, 0, 1, 4, {}, 1},  // no passes: the gain is not spread
    };
    for (const Row& r : rows) {
        auto b = rt::create<Blur>(r.quality, r.passes, r.sigma, r.gain);
        b->calcValues();
        ASSERT_EQ(b->values->length(), r.quality + 1);
        double sum = 0;
        for (int i = 0; i <= r.quality; i++) sum += (i ? 2 : 1) * b->values->get(i).toFloat();
        EXPECT_NEAR(sum, r.oneDirectionGain, 1e-9) << r.quality << " " << r.passes;
        for (size_t i = 0; i < r.weights.size(); i++) EXPECT_NEAR(b->values->get(int(i)).toFloat(), r.weights[i], 1e-4) << i;
    }
    // The setters make the kernel stale.
    auto b = rt::create<Blur>(2, 1, 1.0, 1.0);
    b->calcValues();
    EXPECT_TRUE(b->values);
    for (auto f : std::vector<std::function<void()>>{[&] { b->set_quality(3); }, [&] { b->set_sigma(2); }, [&] { b->set_gain(2); }}) {
        b->calcValues();
        f();
        EXPECT_FALSE(b->values);
    }
}

TEST_F(GpuTest, ColorMatrixWithAndWithoutMask) {
    // Source: (r, g, b) = (x * 4, 0x40, 0xC0) with alpha 0x80.
    auto src = texture([](int x, int) { return 0x80000000u | uint32_t(x * 4) << 16 | 0x40C0u; });
    auto out = blankTarget(*engine);

    // Without a matrix: colours unchanged, the alpha replaced by 1 before the (identity) matrix.
    auto identity = rt::create<h3d::pass::ColorMatrix>();
    identity->apply(src, out);
    auto px = out->capturePixels();
    for (int x : {0, 17, 63}) EXPECT_TRUE(near(uint32_t(px->getPixel(x, 5)), 0xFF000000u | uint32_t(x * 4) << 16 | 0x40C0u)) << x;

    // A row-vector matrix: red takes green, green takes red, blue is halved, and the fourth row adds
    // 0.25 to red (the colour's fourth component is 1). The alpha keeps 1.
    auto m = rt::create<h3d::Matrix>();
    m->zero();
    m->_21 = 1;
    m->_12 = 1;
    m->_33 = 0.5;
    m->_41 = 0.25;
    m->_44 = 1;
    auto swap = rt::create<h3d::pass::ColorMatrix>(m);
    EXPECT_EQ(swap->matrixShader().matrix, m);
    swap->apply(src, out);
    px = out->capturePixels();
    EXPECT_TRUE(near(uint32_t(px->getPixel(32, 5)), 0xFF000000u | uint32_t(0x40 + 64) << 16 | uint32_t(128) << 8 | 0x60u));

    // With a mask (red channel, power 1): white keeps the source, black takes the matrix; the left
    // half of the mask is white. Without a mask matrix, the mask is read where the source is.
    auto mask = texture([](int x, int) { return x < 32 ? 0xFFFFFFFFu : 0xFF000000u; });
    swap->apply(src, out, mask);
    px = out->capturePixels();
    savePng(*px, "colormatrix-mask");
    uint32_t kept = 0x80000000u | uint32_t(8 * 4) << 16 | 0x40C0u, changed = 0xFF000000u | uint32_t(0x40 + 64) << 16 | uint32_t(48 * 4) << 8 | 0x60u;
    EXPECT_TRUE(near(uint32_t(px->getPixel(8, 40)), kept));
    EXPECT_TRUE(near(uint32_t(px->getPixel(48, 40)), changed));
    // maskInvert exchanges the two; a mirroring mask matrix (u' = 1 - u) exchanges the halves.
    auto& s = swap->matrixShader();
    s.set_maskInvert(true);
    swap->apply(src, out, mask);
    px = out->capturePixels();
    EXPECT_TRUE(near(uint32_t(px->getPixel(8, 40)), 0xFF000000u | uint32_t(0x40 + 64) << 16 | uint32_t(8 * 4) << 8 | 0x60u));
    EXPECT_TRUE(near(uint32_t(px->getPixel(48, 40)), 0x80000000u | uint32_t(48 * 4) << 16 | 0x40C0u));
    s.set_maskInvert(false);
    auto mirror = rt::create<h2d::col::Matrix>();
    mirror->a = -1;
    mirror->x = 1;
    swap->apply(src, out, mask, mirror);
    px = out->capturePixels();
    EXPECT_TRUE(near(uint32_t(px->getPixel(8, 40)), 0xFF000000u | uint32_t(0x40 + 64) << 16 | uint32_t(8 * 4) << 8 | 0x60u));
    EXPECT_TRUE(near(uint32_t(px->getPixel(48, 40)), 0x80000000u | uint32_t(48 * 4) << 16 | 0x40C0u));
    EXPECT_FLOAT_EQ(float(s.maskMatA->x), -1);
    EXPECT_FLOAT_EQ(float(s.maskMatA->z), 1);
    EXPECT_EQ(engine->getCurrentTarget(), nullptr);
}

TEST_F(GpuTest, BlurSpreadsALineByItsWeights) {
    // A white column at x = 32 on black, blurred in place with 5 taps (quality 2, sigma 1).
    auto line = targetOf([](int x, int) { return x == 32 ? 0xFFFFFFFFu : 0xFF000000u; });
    auto blur = rt::create<h3d::pass::Blur>(2, 1, 1.0, 1.0);
    blur->apply(line);
    auto px = line->capturePixels();
    savePng(*px, "blur-line");
    const double w[] = {0.4026, 0.2442, 0.0545};
    for (int dx = -3; dx <= 3; dx++) {
        double v = std::abs(dx) <= 2 ? w[std::abs(dx)] : 0;
        // The colour and the alpha are blurred alike (the alpha of the black is 1 as well).
        uint32_t c = uint32_t(px->getPixel(32 + dx, 20));
        EXPECT_NEAR(channel(c, 16), v * 255, 1.5) << dx;
        EXPECT_EQ(channel(c, 24), 255) << dx;
    }
    EXPECT_EQ(engine->getCurrentTarget(), nullptr);

    // Sigma 0: one tap counts; the image is unchanged. Quality 0 does nothing at all.
    for (auto [q, sigma] : {std::pair{2, 0.0}, std::pair{0, 1.0}}) {
        auto img = targetOf([](int x, int y) { return (x + y) % 3 ? 0xFF336699u : 0xFFFFFFFFu; });
        rt::create<h3d::pass::Blur>(q, 1, sigma, 1.0)->apply(img);
        auto p = img->capturePixels();
        for (auto [x, y] : {std::pair{10, 10}, std::pair{11, 10}, std::pair{40, 3}})
            EXPECT_EQ(uint32_t(p->getPixel(x, y)), (x + y) % 3 ? 0xFF336699u : 0xFFFFFFFFu) << q;
    }

    // Into an output: the source is copied there and blurred; the source stays as it was.
    auto src = targetOf([](int x, int) { return x == 32 ? 0xFFFFFFFFu : 0xFF000000u; });
    auto out = blankTarget(*engine);
    blur->apply(src, nullptr, out);
    EXPECT_NEAR(channel(uint32_t(out->capturePixels()->getPixel(31, 9)), 16), 0.2442 * 255, 1.5);
    EXPECT_EQ(uint32_t(src->capturePixels()->getPixel(31, 9)), 0xFF000000u);

    // Each one-direction pass takes gain^(1 / passes): a gain of 4 over one pass pair brightens
    // 16 times. A kernel computed before `passes` changed is recomputed for the new share (4
    // passes at 4 each would brighten 256 times).
    auto dim = [] { return targetOf([](int, int) { return 0xFF040404u; }); };
    auto gain = rt::create<h3d::pass::Blur>(1, 1, 1.0, 4.0);
    auto once = dim();
    gain->apply(once);
    EXPECT_NEAR(channel(uint32_t(once->capturePixels()->getPixel(5, 5)), 16), 64, 2);
    gain->passes = 2;
    auto twice = dim();
    gain->apply(twice);
    EXPECT_NEAR(channel(uint32_t(twice->capturePixels()->getPixel(5, 5)), 16), 64, 3);
}

TEST_F(GpuTest, DepthBlursPackAndKeepEdges) {
    // Packed depths: a uniform 1 stays just below 1 (never packed as 1.0, which would wrap to 0);
    // a column of 0.502 spreads by the weights.
    auto full = targetOf([](int, int) { return 0xFFFFFFFFu; });
    auto blur = rt::create<h3d::pass::Blur>(2, 1, 1.0, 1.0);
    blur->apply(full, nullptr, nullptr, true);
    EXPECT_GT(unpack(uint32_t(full->capturePixels()->getPixel(20, 20))), 0.99);
    auto col = targetOf([](int x, int) { return x == 32 ? 0x00800000u : 0u; });
    blur->apply(col, nullptr, nullptr, true);
    auto px = col->capturePixels();
    const double w[] = {0.4026, 0.2442, 0.0545};
    for (int dx = -2; dx <= 2; dx++) EXPECT_NEAR(unpack(uint32_t(px->getPixel(32 + dx, 7))), w[std::abs(dx)] * 128 / 255, 2.0 / 255) << dx;

    // Depth-aware: white left of x = 32 at depth 0, black right of it at depth 0.5, one normal
    // everywhere. Taps across the step lie far from the centre and give the centre's colour, so
    // the edge stays sharp; the plain blur softens it.
    auto halves = [] { return targetOf([](int x, int) { return x < 32 ? 0xFFFFFFFFu : 0xFF000000u; }); };
    auto depth = texture([](int x, int) { return x < 32 ? 0u : 0x00800000u; });
    auto normal = texture([](int, int) { return 0xFF8080FFu; });
    auto aware = rt::create<h3d::pass::Blur>(2, 1, 1.0, 1.0);
    auto& s = static_cast<h3d::shader::Blur&>(*aware->shader);
    s.set_isDepthDependant(true);
    s.depthTexture = depth;
    s.normalTexture = normal;
    auto sharp = halves();
    aware->apply(sharp);
    px = sharp->capturePixels();
    savePng(*px, "blur-depth-aware");
    EXPECT_EQ(channel(uint32_t(px->getPixel(31, 30)), 16), 255);
    EXPECT_EQ(channel(uint32_t(px->getPixel(32, 30)), 16), 0);
    auto soft = halves();
    blur->apply(soft);
    px = soft->capturePixels();
    EXPECT_NEAR(channel(uint32_t(px->getPixel(31, 30)), 16), (0.4026 + 0.2442 + 0.0545) * 255, 1.5);
    EXPECT_NEAR(channel(uint32_t(px->getPixel(32, 30)), 16), (0.2442 + 0.0545) * 255, 1.5);
}

TEST_F(GpuTest, FxaaSoftensADiagonalEdgeAndKeepsFlatAreas) {
    // White above the diagonal, black below; half-transparent, to show the alpha forced to 1.
    auto src = texture([](int x, int y) { return x > y ? 0x80FFFFFFu : 0x80000000u; }, h3d::mat::Filter::Linear);
    auto out = blankTarget(*engine);
    auto fxaa = rt::create<h3d::pass::FXAA>();
    engine->pushTarget(out);
    fxaa->apply(src);
    engine->popTarget();
    EXPECT_FLOAT_EQ(float(fxaa->fxaaShader().delta->x), 1.0f / 64);
    EXPECT_FLOAT_EQ(float(fxaa->fxaaShader().delta->y), 1.0f / 64);
    auto px = out->capturePixels();
    savePng(*px, "fxaa-diagonal");
    int softened = 0;
    for (int y = 2; y < 62; y++) {
        for (int x = 0; x < 64; x++) {
            uint32_t c = uint32_t(px->getPixel(x, y));
            EXPECT_EQ(channel(c, 24), 255);
            if (std::abs(x - y) > 2) {
                EXPECT_EQ(c & 0xFFFFFF, x > y ? 0xFFFFFFu : 0u) << x << "," << y;
            }
        }
        uint32_t on = uint32_t(px->getPixel(y, y)), above = uint32_t(px->getPixel(y + 1, y));
        if ((channel(on, 16) > 8 && channel(on, 16) < 247) || (channel(above, 16) > 8 && channel(above, 16) < 247)) softened++;
    }
    EXPECT_GT(softened, 50);
    // A straight edge along the axes is not aliased: it stays as it is.
    auto straight = texture([](int x, int) { return x < 20 ? 0xFFFFFFFFu : 0xFF000000u; }, h3d::mat::Filter::Linear);
    engine->pushTarget(out);
    fxaa->apply(straight);
    engine->popTarget();
    px = out->capturePixels();
    EXPECT_EQ(uint32_t(px->getPixel(19, 30)), 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(px->getPixel(20, 30)), 0xFF000000u);
}

TEST_F(GpuTest, BloomBrightPassScalesByBrightness) {
    // Columns: black, white, grey 0x80, white at half alpha, pure green.
    const uint32_t cols[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0x80FFFFFFu, 0xFF00FF00u};
    auto src = texture([&](int x, int) { return cols[x / 13]; });
    auto bloom = rt::create<h3d::shader::Bloom>();
    auto fx = rt::create<h3d::pass::ScreenFx>(bloom);
    auto out = blankTarget(*engine);
    struct Row {
        double power, amount;
        uint32_t want[5];
    };
    const double g = 128 / 255.0, lg = 0.7152;
    const Row rows[] = {
        // Power 0: every colour with some brightness times amount and alpha; black stays black.
        {0, 0.5, {0xFF000000u, grey(0.5), grey(g * 0.5), grey(0.25, 128), 0xFF008000u}},
        {2, 1, {0xFF000000u, 0xFFFFFFFFu, grey(g * g * g), grey(0.5, 128), uint32_t(0xFF000000u | uint32_t(std::lround(lg * lg * 255)) << 8)}},
    };
    for (const Row& r : rows) {
        bloom->texture = src;
        bloom->power = r.power;
        bloom->amount = r.amount;
        engine->pushTarget(out);
        fx->render();
        engine->popTarget();
        auto px = out->capturePixels();
        for (int i = 0; i < 5; i++) EXPECT_TRUE(near(uint32_t(px->getPixel(i * 13 + 6, 32)), r.want[i])) << r.power << " column " << i;
    }
}

TEST_F(GpuTest, BorderFramesTheTarget) {
    struct Row {
        int size;
        uint32_t color;
    };
    for (Row r : {Row{1, 0xFFFFFFFFu}, Row{4, 0xFFFF0000u}}) {
        auto out = blankTarget(*engine);
        auto border = rt::create<h3d::pass::Border>(64, 64, r.size);
        if (r.color != 0xFFFFFFFFu) border->borderShader().color->set(1, 0, 0, 1);
        engine->pushTarget(out);
        border->render();
        engine->popTarget();
        auto px = out->capturePixels();
        savePng(*px, r.size == 1 ? "border-1" : "border-4");
        int in = r.size - 1, out1 = r.size, far = 63 - r.size;
        for (auto [x, y, on] : {std::tuple{in, 30, true}, std::tuple{30, in, true}, std::tuple{63 - in, 30, true}, std::tuple{30, 63 - in, true},
                                std::tuple{0, 0, true}, std::tuple{63, 63, true}, std::tuple{out1, 30, false}, std::tuple{30, out1, false},
                                std::tuple{far, far, false}, std::tuple{32, 32, false}})
            EXPECT_EQ(uint32_t(px->getPixel(x, y)), on ? r.color : 0xFF000000u) << r.size << " at " << x << "," << y;
        border->dispose();
        EXPECT_FALSE(border->plan->buffer);
    }
}

}  // namespace screen_pass_test
