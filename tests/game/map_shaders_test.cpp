// The map shaders: parameter order, constant bits and initial values; every variant linked,
// checked by the validator and compiled on the GL ES context; and the full-screen ones drawn into
// 64x64 targets on Mesa (grading and gamma alone, the sky's rows, fog at a chosen depth), with the
// water and debug constants selecting programs rather than branches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/ScreenFx.h"
#include "h3d/shader/BaseMesh.h"
#include "hxd/Pixels.h"
#include "hxsl/Cache.h"
#include "shared/hxsl_trees.h"
#include "map/fx/ClothShader.h"
#include "map/fx/CompoShader.h"
#include "map/fx/DepthAlpha.h"
#include "map/fx/FogShader.h"
#include "map/fx/LumShader.h"
#include "map/fx/SkyShader.h"
#include "map/fx/WaterReflect.h"
#include "rt/Class.h"
#include "sdl/GL.h"

namespace map_shaders_test {

using hxsl::Output;
using map::fx::CompoShader;
using rt::Ref;

namespace {

template <class T, class... A>
Ref<T> make(A... a) {
    return rt::create<T>(a...);
}

// Every parameter answers the same value by index as by name; the index after the last is null.
void expectParamOrder(const Ref<hxsl::Shader>& s, const std::vector<const char*>& names) {
    for (size_t i = 0; i < names.size(); i++) {
        rt::Value byIndex = s->getParamValue(int(i)), byName = rt::getField(rt::Value(s), names[i]);
        EXPECT_TRUE(byIndex.same(byName) || byIndex.equals(byName)) << s->toString().utf8() << " " << names[i];
    }
    EXPECT_TRUE(s->getParamValue(int(names.size())).isNull()) << s->toString().utf8();
}

// The constant variables in bit order: name, first bit.
std::vector<std::pair<std::string, int>> constLayout(const hxsl::Shader& s) {
    std::vector<std::pair<std::string, int>> out;
    for (hxsl::ShaderConst* c = s.shader->consts.get(); c; c = c->next.get()) {
        EXPECT_EQ(c->bits, 1) << c->v->name.utf8();
        out.emplace_back(c->v->name.utf8(), c->pos);
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.second < b.second; });
    return out;
}

Ref<CompoShader> compo(int bits) {
    auto s = make<CompoShader>();
    s->set_volumetricFog(bits & 1);
    s->set_waterTransparency(bits & 2);
    s->set_waterHD(bits & 4);
    s->set_hasFx(bits & 8);
    s->set_hasDOF(bits & 16);
    return s;
}

struct Rgb {
    double r, g, b;
};

// A real GL ES context with a 64x64 engine, and full-screen draws read back.
class MapShadersGpu : public ::testing::Test {
protected:
    Ref<h3d::Engine> engine;

    void SetUp() override {
        sdl::GL::makeOffscreenContext();
        engine = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), 64, 64);
        engine->init();
        ASSERT_TRUE(engine->ready);
        engine->backgroundColor = std::nullopt;
        engine->begin();
    }
    void TearDown() override {
        if (engine) engine->dispose();
        h3d::Engine::CURRENT = nullptr;
    }
    static Ref<h3d::mat::Texture> solid(uint32_t argb) {
        auto px = hxd::Pixels::alloc(64, 64, hxd::PixelFormat::RGBA);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) px->setPixel(x, y, int32_t(argb));
        auto t = h3d::mat::Texture::fromPixels(*px);
        t->set_filter(h3d::mat::Filter::Nearest);
        return t;
    }
    // The shader drawn over a 64x64 target cleared to black; pixels read from the top.
    Ref<hxd::Pixels> draw(const Ref<hxsl::Shader>& s) {
        auto fx = rt::create<h3d::pass::ScreenFx>(s);
        auto t = rt::create<h3d::mat::Texture>(64, 64, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        engine->pushTarget(t);
        engine->clear(int(0xFF000000u));
        fx->render();
        engine->popTarget();
        auto px = t->capturePixels();
        fx->dispose();
        t->dispose();
        return px;
    }
    static Rgb at(const hxd::Pixels& p, int x, int y) {
        uint32_t c = uint32_t(p.getPixel(x, y));
        return {((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0};
    }
};

void expectNear(Rgb got, Rgb want, const char* what) {
    const double tol = 2.5 / 255;
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
}

}  // namespace

TEST(MapShaders, ParametersConstantBitsAndInitialValues) {
    struct Row {
        Ref<hxsl::Shader> s;
        std::vector<const char*> params;
        std::vector<std::pair<std::string, int>> consts;
    };
    const std::vector<Row> rows = {
        {make<CompoShader>(),
         {"time", "color", "colorBlur", "depth", "water", "waterMatrix", "waterReflect", "fxMap", "perlin", "fogStart",
          "fogPower", "fogAmount", "fogColor", "dofStart", "dofPower", "dofAmount", "gamma", "colorMatrix", "volumetricFog",
          "fogSpeed", "cameraInverseViewProj", "waterLightColor", "bloomAmount", "frontDof", "waterTransparency", "waterHD",
          "hasFx", "hasDOF"},
         {{"volumetricFog", 0}, {"waterTransparency", 1}, {"waterHD", 2}, {"hasFx", 3}, {"hasDOF", 4}}},
        {make<map::fx::SkyShader>(), {"top", "middle", "bottom"}, {}},
        {make<map::fx::FogShader>(), {"fogStart", "fogPower", "fogAmount", "fogColor"}, {}},
        {make<map::fx::LumShader>(), {"bloomPower", "debugFill"}, {{"debugFill", 0}}},
        {make<map::fx::WaterReflect>(), {"dirLight", "normalMap", "offset", "waterHD", "color"}, {{"waterHD", 0}}},
        {make<map::fx::DepthAlpha>(true), {"useLum"}, {{"useLum", 0}}},
        {make<map::fx::ClothShader>(), {}, {}},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.s->toString().utf8());
        expectParamOrder(r.s, r.params);
        EXPECT_EQ(constLayout(*r.s), r.consts);
    }
    // Initial values: vectors (0, 0, 0, 1), numbers 0, booleans false, textures none.
    auto c = make<CompoShader>();
    EXPECT_EQ(c->fogColor->x, 0);
    EXPECT_EQ(c->fogColor->w, 1);
    EXPECT_EQ(c->gamma, 0);
    EXPECT_FALSE(c->hasDOF);
    EXPECT_FALSE(c->color);
    // Constants fill their bits, first constant in bit 0; the constructor's flag too.
    hxsl::Globals g;
    compo(1 | 4 | 16)->updateConstants(g);
    auto w = compo(2 | 8);
    w->updateConstants(g);
    EXPECT_EQ(w->constBits, 2 | 8);
    auto d = make<map::fx::DepthAlpha>(true);
    d->updateConstants(g);
    EXPECT_EQ(d->constBits, 1);
    EXPECT_EQ(make<map::fx::DepthAlpha>(false)->useLum, false);
    auto fog = make<map::fx::FogShader>();
    fog->fogPower = 1.5;
    EXPECT_EQ(fog->getParamFloatValue(1), 1.5);
}

// Every variant behind the output shader (the mesh shaders behind the mesh base), validated for
// ES 2 and ES 3 and compiled on the context; the water and debug flags select other programs.
TEST(MapShaders, EveryVariantCompiles) {
    hxtest::CompileBatch batch;
    for (int bits : {0, 1, 2, 4, 8, 16, 4 | 2, 16 | 1, 16 | 4, 16 | 4 | 2, 31})
        batch.add(*hxtest::linkBehindOutput({compo(bits)}), "CompoShader " + std::to_string(bits));
    batch.add(*hxtest::linkBehindOutput({make<map::fx::SkyShader>()}), "SkyShader");
    auto mesh = [] { return Ref<hxsl::Shader>(make<h3d::shader::BaseMesh>()); };
    for (bool on : {false, true}) {
        std::string o = on ? " on" : " off";
        auto lum = make<map::fx::LumShader>();
        lum->set_debugFill(on);
        batch.add(*hxtest::linkBehindOutput({mesh(), lum}), "LumShader debugFill" + o);
        auto refl = make<map::fx::WaterReflect>();
        refl->set_waterHD(on);
        batch.add(*hxtest::linkBehindOutput({mesh(), refl}), "WaterReflect waterHD" + o);
        // The custom depth pass's output: the packed depth's first three bytes and the alpha.
        std::vector<Output> depthOut = {Output::vec(4, {Output::swiz(Output::packFloat(Output::val("output.depth")),
                                                                     {hxsl::Component::X, hxsl::Component::Y, hxsl::Component::Z}),
                                                        Output::val("output.depthAlpha", 1)})};
        batch.add(*hxtest::linkBehindOutput({mesh(), make<map::fx::DepthAlpha>(on)}, depthOut), "DepthAlpha" + o);
    }
    batch.add(*hxtest::linkBehindOutput({mesh(), make<map::fx::FogShader>()}), "FogShader");
    batch.add(*hxtest::linkBehindOutput({mesh(), make<map::fx::ClothShader>()}), "ClothShader");

    auto plain = hxtest::linkBehindOutput({compo(0)}), water = hxtest::linkBehindOutput({compo(4)});
    EXPECT_NE(plain->id, water->id);
    EXPECT_EQ(hxtest::glsl(*plain, 3, 300).second.find("waterMatrix"), std::string::npos);
    EXPECT_NE(hxtest::glsl(*water, 3, 300).second.find("sin("), std::string::npos);
    auto lumOff = make<map::fx::LumShader>(), lumOn = make<map::fx::LumShader>();
    lumOn->set_debugFill(true);
    EXPECT_NE(hxtest::linkBehindOutput({mesh(), lumOff})->id, hxtest::linkBehindOutput({mesh(), lumOn})->id);
}

// With every constant off the depth reads 0, every pixel is sky: no bloom, only the grading and
// the gamma.
TEST_F(MapShadersGpu, CompositingWithEveryConstantOffOnlyGradesAndAppliesGamma) {
    auto s = compo(0);
    s->color = solid(0xFF406080);
    s->bloomAmount = 0.5;
    s->gamma = 2.2;
    s->colorMatrix->identity();
    s->colorMatrix->colorSaturation(0.3);
    s->colorMatrix->colorLightness(0.05);
    auto px = draw(s);
    const h3d::Matrix& m = *s->colorMatrix;
    double in[3] = {0x40 / 255.0, 0x60 / 255.0, 0x80 / 255.0};
    double out[3];
    const double* v = m.values();
    for (int j = 0; j < 3; j++) {
        double c = in[0] * v[j] + in[1] * v[4 + j] + in[2] * v[8 + j] + v[12 + j];
        out[j] = std::pow(std::max(c, 0.0), 2.2);
    }
    for (auto [x, y] : {std::pair{0, 0}, std::pair{31, 40}, std::pair{63, 63}}) expectNear(at(*px, x, y), {out[0], out[1], out[2]}, "graded");
}

TEST_F(MapShadersGpu, SkyRowsRunTopMiddleBottom) {
    auto s = make<map::fx::SkyShader>();
    s->top->set(1, 0, 0, 1);
    s->middle->set(0, 1, 0, 1);
    s->bottom->set(0, 0, 1, 1);
    auto px = draw(s);
    // Row y's centre is at p = (y + 0.5) / 64 from the top.
    for (int y : {0, 6, 12, 13, 20, 31, 32, 50, 63}) {
        double p = (y + 0.5) / 64, p1 = p / 0.2, p2 = std::min(std::max(p1 - 1, 0.0) / 1.5, 1.0);
        p1 = std::min(p1, 1.0);
        Rgb want = {1 - p1, p1 * (1 - p2), p2};
        expectNear(at(*px, 10, y), want, ("row " + std::to_string(y)).c_str());
    }
}

// Depth 204/255 with the fog starting at 0.5: v = (0.8 - 0.5) / 0.5 = 0.6 of the fog colour; the
// fog leaves no sky there and the bloom is off.
TEST_F(MapShadersGpu, FogAtAChosenDepth) {
    auto s = compo(16);
    s->color = solid(0xFF204060);
    s->colorBlur = solid(0xFF204060);
    s->depth = solid(0xFF000000u | (204u << 16));
    s->fogStart = 0.5;
    s->fogPower = 1;
    s->fogAmount = 1;
    s->fogColor->set(1, 1, 0, 1);
    s->dofStart = 0.9;
    s->dofPower = 1;
    s->gamma = 1;
    s->colorMatrix->identity();
    auto px = draw(s);
    double d = 204 / 255.0, v = (d - 0.5) / 0.5;
    Rgb want = {0x20 / 255.0 + (1 - 0x20 / 255.0) * v, 0x40 / 255.0 + (1 - 0x40 / 255.0) * v, 0x60 / 255.0 * (1 - v)};
    expectNear(at(*px, 32, 32), want, "fogged");
    // A sky depth (below 0.1) keeps the colour: no fog past the start, no blur, no bloom.
    s->depth = solid(0xFF000000u | (20u << 16));
    s->bloomAmount = 1;
    px = draw(s);
    expectNear(at(*px, 32, 32), {0x20 / 255.0, 0x40 / 255.0, 0x60 / 255.0}, "sky");
}

}  // namespace map_shaders_test
