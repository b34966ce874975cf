// The mesh, light and shadow shaders: every combination the scene draws links behind the output
// shader and compiles (GLSL ES 1.00 and 3.x, on the context and through the validator); the
// parameter order, initial values and constant bits of each class.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "failure.h"
#include "h3d/shader/AmbientLight.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/ColorAdd.h"
#include "h3d/shader/ColorKey.h"
#include "h3d/shader/ColorMatrix.h"
#include "h3d/shader/DirLight.h"
#include "h3d/shader/NormalMap.h"
#include "h3d/shader/PointLight.h"
#include "h3d/shader/Shadow.h"
#include "h3d/shader/SinusDeform.h"
#include "h3d/shader/SpecularTexture.h"
#include "h3d/shader/Texture.h"
#include "h3d/shader/UVDelta.h"
#include "h3d/shader/UVScroll.h"
#include "h3d/shader/VertexColorAlpha.h"
#include "hxsl/Cache.h"
#include "hxsl/ShaderList.h"
#include "shared/hxsl_trees.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "shader_params.h"
#include "shaders/TextureColor.shader.h"

namespace test::shader {

class TextureColor : public hxsl::Shader {
    QV_CLASS(TextureColor, hxsl::Shader)
    QV_SHADER_test__shader__TextureColor
};

}  // namespace test::shader

#include "shaders/TextureColor.shader.inc"

QV_REFLECT(test::shader::TextureColor, "test.shader.TextureColor") {
    b.constructor<>();
    test::shader::TextureColor::reflectShader(b);
}

namespace mesh_shaders_test {

using namespace h3d::shader;
using Shaders = std::vector<rt::Ref<hxsl::Shader>>;

// Links the shaders (drawn order: the first is the head of the list) behind an output shader that
// writes the given outputs, with the globals' constants, as the draw pass does.
hxsl::RuntimeShader* linkMesh(const Shaders& shaders, hxsl::Globals& globals,
                              std::vector<hxsl::Output> outputs = {hxsl::Output::val("output.color")}) {
    rt::Ref<hxsl::ShaderList> drawn;
    for (auto it = shaders.rbegin(); it != shaders.rend(); ++it) drawn = rt::create<hxsl::ShaderList>(*it, drawn);
    for (auto* l = drawn.get(); l; l = l->next.get()) l->s->updateConstants(globals);
    // A cache of its own: the program's cache may already hold these lists as drawn by other tests,
    // whose driver has written their GLSL and dropped the stages' functions this test prints.
    static hxsl::Cache cache;
    auto head = rt::create<hxsl::ShaderList>(cache.getLinkShader(outputs), drawn);
    return cache.link(head.get());
}

template <class T, class... A>
rt::Ref<hxsl::Shader> make(std::function<void(T&)> setup = nullptr, A... args) {
    auto s = rt::create<T>(args...);
    if (setup) setup(*s);
    return s;
}

TEST(MeshShaders, EveryDrawnCombinationCompiles) {
    hxsl::Globals::allocID("test.first");  // id 0 means "not a global"
    struct Row {
        const char* what;
        std::function<Shaders()> shaders;
        bool perPixel;
    };
    auto base = [] { return make<BaseMesh>(); };
    auto tex = [](bool add, bool kill, bool spec) {
        return make<Texture>([=](Texture& t) {
            t.additive = add;
            t.killAlpha = kill;
            t.specularAlpha = spec;
        });
    };
    auto dir = [](bool spec) { return make<DirLight>([=](DirLight& d) { d.enableSpecular = spec; }); };
    auto point = [](bool spec, bool amb) {
        return make<PointLight>([=](PointLight& p) {
            p.enableSpecular = spec;
            p.isAmbient = amb;
        });
    };
    auto ambient = [](bool add) { return make<AmbientLight>([=](AmbientLight& a) { a.additive = add; }); };
    auto shadow = [](bool perPixel) { return make<Shadow>([=](Shadow& s) { s.perPixel = perPixel; }); };
    const Row rows[] = {
        {"base", [&] { return Shaders{base()}; }, false},
        {"texture", [&] { return Shaders{base(), tex(false, false, false)}; }, false},
        {"texture additive, alpha cut, specular alpha", [&] { return Shaders{base(), tex(true, true, true)}; }, false},
        {"texture, specular map, normal map",
         [&] { return Shaders{base(), tex(false, true, false), make<SpecularTexture>(), make<NormalMap>()}; }, true},
        {"vertex colours", [&] { return Shaders{base(), make<VertexColorAlpha>()}; }, false},
        {"vertex colours additive",
         [&] { return Shaders{base(), make<VertexColorAlpha>([](VertexColorAlpha& v) { v.additive = true; })}; }, false},
        {"colour and uv effects",
         [&] {
             return Shaders{base(), make<UVDelta>(), make<UVScroll>(), make<SinusDeform>(), tex(false, false, false),
                            make<ColorAdd>(), make<ColorMatrix>()};
         },
         false},
        {"colour key over a kept texture colour",
         [&] { return Shaders{base(), tex(false, false, false), make<test::shader::TextureColor>(), make<ColorKey>()}; }, false},
        {"lights per vertex",
         [&] { return Shaders{point(false, false), dir(false), ambient(false), base(), tex(false, false, false)}; }, false},
        {"lights per pixel, specular",
         [&] { return Shaders{point(true, false), dir(true), ambient(false), base(), tex(false, false, false)}; }, true},
        {"ambient point light, additive ambient",
         [&] { return Shaders{point(false, true), ambient(true), base()}; }, true},
        {"shadow per vertex", [&] { return Shaders{dir(false), ambient(false), base(), shadow(false)}; }, true},
        {"shadow per pixel", [&] { return Shaders{dir(false), ambient(false), base(), shadow(true)}; }, false},
    };
    hxtest::CompileBatch batch;
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        hxsl::Globals g;
        g.set("global.perPixelLighting", rt::Value(row.perPixel));
        hxsl::RuntimeShader* r = nullptr;
        std::string err = hxtest::shaderError([&] { r = linkMesh(row.shaders(), g); });
        ASSERT_EQ(err, "(no failure)");
        batch.add(*r, row.what);
    }
    // The depth and normal passes write packed values of the same lists.
    for (auto out : {hxsl::Output::packFloat(hxsl::Output::val("output.depth")),
                     hxsl::Output::packNormal(hxsl::Output::val("output.normal"))}) {
        hxsl::Globals g;
        hxsl::RuntimeShader* r = nullptr;
        std::string err = hxtest::shaderError([&] { r = linkMesh({base(), tex(false, true, false)}, g, {out}); });
        ASSERT_EQ(err, "(no failure)");
        batch.add(*r, "packed " + out.toString().utf8());
    }
}

TEST(MeshShaders, ParametersDefaultsAndConstantBits) {
    hxsl::Globals::allocID("test.first");
    // Parameter names by index, as the draw pass reads them.
    struct Params {
        const char* cls;
        std::vector<const char*> names;
    };
    const Params params[] = {
        {"h3d.shader.BaseMesh", {"color", "specularPower", "specularAmount", "specularColor"}},
        {"h3d.shader.Texture", {"additive", "killAlpha", "specularAlpha", "killAlphaThreshold", "texture"}},
        {"h3d.shader.SpecularTexture", {"texture"}},
        {"h3d.shader.NormalMap", {"texture"}},
        {"h3d.shader.VertexColorAlpha", {"additive"}},
        {"h3d.shader.ColorAdd", {"color"}},
        {"h3d.shader.ColorKey", {"colorKey"}},
        {"h3d.shader.ColorMatrix", {"matrix"}},
        {"h3d.shader.UVDelta", {"uvDelta", "uvScale"}},
        {"h3d.shader.UVScroll", {"uvSpeed"}},
        {"h3d.shader.SinusDeform", {"speed", "frequency", "amplitude"}},
        {"h3d.shader.AmbientLight", {"additive"}},
        {"h3d.shader.DirLight", {"color", "direction", "enableSpecular"}},
        {"h3d.shader.PointLight", {"enableSpecular", "color", "params", "lightPosition", "isAmbient"}},
        {"h3d.shader.Shadow", {"perPixel"}},
    };
    for (auto& p : params) shadertest::expectParamOrder(p.cls, p.names);

    // Constants: the bit each one sets (constant globals take the first bits where declared first).
    struct Bit {
        const char* what;
        std::function<rt::Ref<hxsl::Shader>()> shader;
        int bits;
    };
    const Bit bits[] = {
        {"texture additive", [] { return make<Texture>([](Texture& t) { t.additive = true; }); }, 1},
        {"texture killAlpha", [] { return make<Texture>([](Texture& t) { t.killAlpha = true; }); }, 2},
        {"texture specularAlpha", [] { return make<Texture>([](Texture& t) { t.specularAlpha = true; }); }, 4},
        {"vertex colour additive", [] { return make<VertexColorAlpha>([](VertexColorAlpha& v) { v.additive = true; }); }, 1},
        {"ambient additive", [] { return make<AmbientLight>([](AmbientLight& a) { a.additive = true; }); }, 2},
        {"dir light specular", [] { return make<DirLight>([](DirLight& d) { d.enableSpecular = true; }); }, 1},
        {"point light specular", [] { return make<PointLight>([](PointLight& p) { p.enableSpecular = true; }); }, 1},
        {"point light ambient", [] { return make<PointLight>([](PointLight& p) { p.isAmbient = true; }); }, 2},
        {"shadow per pixel", [] { return make<Shadow>([](Shadow& s) { s.perPixel = true; }); }, 64},
    };
    for (auto& b : bits) {
        hxsl::Globals g;
        auto s = b.shader();
        s->updateConstants(g);
        EXPECT_EQ(s->constBits, b.bits) << b.what;
    }
    hxsl::Globals g;
    g.set("global.perPixelLighting", rt::Value(true));
    auto amb = make<AmbientLight>([](AmbientLight& a) { a.additive = true; });
    amb->updateConstants(g);
    EXPECT_EQ(amb->constBits, 3);

    // Initial values and constructor arguments.
    auto bm = rt::create<BaseMesh>();
    EXPECT_EQ(bm->color->x, 1);
    EXPECT_EQ(bm->color->w, 1);
    EXPECT_EQ(bm->specularPower, 50);
    EXPECT_EQ(bm->specularAmount, 1);
    EXPECT_EQ(bm->specularColor->z, 1);
    EXPECT_EQ(rt::create<Texture>()->killAlphaThreshold, 0.5);
    auto add = rt::create<ColorAdd>(int(0x80FF4000u));
    EXPECT_EQ(add->color->x, 1);
    EXPECT_DOUBLE_EQ(add->color->y, 64 / 255.0);
    EXPECT_EQ(add->color->z, 0);
    auto key = rt::create<ColorKey>(int(0x00FF00FFu));
    EXPECT_EQ(key->colorKey->w, 0);
    EXPECT_EQ(key->colorKey->z, 1);
    auto uv = rt::create<UVDelta>();
    EXPECT_EQ(uv->uvDelta->x, 0);
    EXPECT_EQ(uv->uvScale->x, 1);
    EXPECT_EQ(uv->uvScale->y, 1);
    auto uv2 = rt::create<UVDelta>(0.25, 0.5);
    EXPECT_EQ(uv2->uvDelta->y, 0.5);
    EXPECT_EQ(uv2->uvScale->y, 1);
    // Frequency, amplitude and speed default to 10, 0.01 and 1, made in code or by class name.
    struct Sinus {
        const char* how;
        rt::Ref<SinusDeform> s;
        double frequency, amplitude, speed;
    };
    auto byName = [](std::vector<rt::Value> args) {
        return rt::createInstance(rt::resolveClass(rt::String("h3d.shader.SinusDeform")), args).cast<SinusDeform>();
    };
    const Sinus sinuses[] = {
        {"no arguments", rt::create<SinusDeform>(), 10, 0.01, 1},
        {"a frequency", rt::create<SinusDeform>(4.0), 4, 0.01, 1},
        {"all three", rt::create<SinusDeform>(4.0, 0.5, 2.0), 4, 0.5, 2},
        {"by name, no arguments", byName({}), 10, 0.01, 1},
        {"by name, a frequency", byName({rt::Value(3.0)}), 3, 0.01, 1},
    };
    for (auto& c : sinuses) {
        ASSERT_TRUE(c.s) << c.how;
        EXPECT_EQ(c.s->frequency, c.frequency) << c.how;
        EXPECT_EQ(c.s->amplitude, c.amplitude) << c.how;
        EXPECT_EQ(c.s->speed, c.speed) << c.how;
    }
    auto cm = rt::create<ColorMatrix>(rt::Array::of(std::vector<rt::Value>{rt::Value(2), rt::Value(3)}));
    EXPECT_EQ(cm->matrix->_11, 2);
    EXPECT_EQ(cm->matrix->_12, 3);
    EXPECT_EQ(cm->matrix->_22, 0);
    EXPECT_EQ(rt::create<ColorMatrix>()->matrix->_22, 1);
    auto pl = rt::create<PointLight>();
    EXPECT_EQ(pl->params->z, 1);
    EXPECT_EQ(pl->params->x, 0);
    EXPECT_EQ(rt::create<DirLight>()->color->y, 1);
}

}  // namespace mesh_shaders_test
