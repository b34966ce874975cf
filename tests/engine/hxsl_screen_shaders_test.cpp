// The screen and 2D shader classes: parameter order, constant bits and initial values as the
// passes and the 2D context address them, the Quality range of the blur, and every variant's GLSL
// compiled on the GL ES context and checked by the validator (#version 100 and ES 3).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure.h"
#include "h3d/pass/BorderShader.h"
#include "h3d/pass/ColorMatrixShader.h"
#include "h3d/pass/FXAAShader.h"
#include "h3d/pass/FixedColor.h"
#include "h3d/shader/Base2d.h"
#include "h3d/shader/Bloom.h"
#include "h3d/shader/Blur.h"
#include "hxsl/Cache.h"
#include "hxsl/ShaderList.h"
#include "shared/hxsl_trees.h"
#include "rt/Class.h"

namespace hxsl_screen_shaders_test {

using namespace hxsl;
using rt::Ref;

namespace {

// The constant variables of a shader in bit order: name, first bit, width.
struct ConstBits {
    std::string name;
    int pos, bits;
    bool operator==(const ConstBits&) const = default;
};
std::vector<ConstBits> constLayout(const Shader& s) {
    std::vector<ConstBits> out;
    for (ShaderConst* c = s.shader->consts.get(); c; c = c->next.get()) out.push_back({c->v->name.utf8(), c->pos, c->bits});
    std::reverse(out.begin(), out.end());
    return out;
}

// Every parameter answers the same value by index as by name; the index after the last is null.
void expectParamOrder(const Ref<Shader>& s, const std::vector<const char*>& names) {
    for (size_t i = 0; i < names.size(); i++) {
        rt::Value byIndex = s->getParamValue(int(i)), byName = rt::getField(rt::Value(s), names[i]);
        EXPECT_TRUE(byIndex.same(byName) || byIndex.equals(byName)) << s->toString().utf8() << " " << names[i];
    }
    EXPECT_TRUE(s->getParamValue(int(names.size())).isNull()) << s->toString().utf8();
}

template <class T>
Ref<T> make() {
    return rt::create<T>();
}

}  // namespace

TEST(ScreenShaders, ParameterOrderConstantBitsAndInitialValues) {
    struct Row {
        Ref<Shader> s;
        std::vector<const char*> params;
        std::vector<ConstBits> consts;
    };
    const std::vector<Row> rows = {
        {make<h3d::shader::Base2d>(),
         {"zValue", "texture", "isRelative", "color", "absoluteMatrixA", "absoluteMatrixB", "filterMatrixA", "filterMatrixB",
          "hasUVPos", "uvPos", "killAlpha", "pixelAlign", "halfPixelInverse", "viewport"},
         {{"isRelative", 0, 1}, {"hasUVPos", 1, 1}, {"killAlpha", 2, 1}, {"pixelAlign", 3, 1}}},
        {make<h3d::shader::Blur>(),
         {"cameraInverseViewProj", "texture", "depthTexture", "Quality", "isDepth", "values", "pixel", "hasFixedColor",
          "smoothFixedColor", "fixedColor", "isDepthDependant", "hasNormal", "normalTexture"},
         {{"Quality", 0, 8}, {"isDepth", 8, 1}, {"hasFixedColor", 9, 1}, {"smoothFixedColor", 10, 1}, {"isDepthDependant", 11, 1}, {"hasNormal", 12, 1}}},
        {make<h3d::shader::Bloom>(), {"texture", "power", "amount"}, {}},
        {make<h3d::pass::FXAAShader>(), {"delta", "texture"}, {}},
        {make<h3d::pass::BorderShader>(), {"color"}, {}},
        {make<h3d::pass::ColorMatrixShader>(),
         {"texture", "matrix", "useAlpha", "useMask", "maskInvert", "hasSecondMatrix", "matrix2", "mask", "maskMatA", "maskMatB",
          "maskPower", "maskChannel"},
         {{"useAlpha", 0, 1}, {"useMask", 1, 1}, {"maskInvert", 2, 1}, {"hasSecondMatrix", 3, 1}}},
        {make<h3d::pass::FixedColor>(), {"colorID", "viewport"}, {}},
    };
    for (auto& r : rows) {
        expectParamOrder(r.s, r.params);
        EXPECT_EQ(constLayout(*r.s), r.consts) << r.s->toString().utf8();
    }
    // The float parameters answered by getParamFloatValue, the others 0.
    auto base = make<h3d::shader::Base2d>();
    base->zValue = 0.25;
    EXPECT_EQ(base->getParamFloatValue(0), 0.25);
    EXPECT_EQ(base->getParamFloatValue(3), 0);
    auto bloom = make<h3d::shader::Bloom>();
    bloom->power = 2;
    bloom->amount = 3;
    EXPECT_EQ(bloom->getParamFloatValue(1), 2);
    EXPECT_EQ(bloom->getParamFloatValue(2), 3);
    EXPECT_EQ(bloom->getParamFloatValue(0), 0);
    auto cm = make<h3d::pass::ColorMatrixShader>();
    EXPECT_EQ(cm->maskPower, 0);
    cm->maskPower = 1.5;
    EXPECT_EQ(cm->getParamFloatValue(10), 1.5);
    EXPECT_EQ(cm->getParamFloatValue(12), 0);
    // Vectors start at (0, 0, 0, 1), matrices at the identity, arrays empty.
    for (auto* v : {base->color.get(), base->viewport.get(), cm->maskChannel.get(), cm->maskMatA.get()}) {
        EXPECT_EQ(v->x, 0);
        EXPECT_EQ(v->w, 1);
    }
    EXPECT_EQ(cm->matrix->_11, 1);
    EXPECT_EQ(cm->matrix2->_44, 1);
    EXPECT_EQ(make<h3d::shader::Blur>()->values->length(), 0);
    // Constants set the bits of their layout.
    Globals g;
    base->isRelative = base->killAlpha = true;
    base->updateConstants(g);
    EXPECT_EQ(base->constBits, 1 | 4);
    auto blur = make<h3d::shader::Blur>();
    blur->Quality = 5;
    blur->isDepth = blur->isDepthDependant = true;
    blur->updateConstants(g);
    EXPECT_EQ(blur->constBits, 5 | 1 << 8 | 1 << 11);
}

TEST(ScreenShaders, BlurQualityOutOfRange) {
    auto blur = make<h3d::shader::Blur>();
    Globals g;
    for (auto [q, text] : {std::pair{256, "Quality is out of range 256>255"}, std::pair{-1, "Quality is out of range -1>255"}}) {
        blur->Quality = q;
        EXPECT_EQ(test::failure([&] { blur->updateConstants(g); }), text);
    }
    blur->Quality = 255;
    blur->updateConstants(g);
    EXPECT_EQ(blur->constBits, 255);
}

// Every shader behind the output shader compiles and links: each constant of the 2D base and the
// colour matrix alone and all together, the blur's variants at a few kernel sizes (every size from
// 0 to 8 links), the other shaders, and the picking colour behind a shader that places vertices.
TEST(ScreenShaders, EveryVariantCompiles) {
    hxtest::CompileBatch batch;
    for (int bits : {0, 1, 2, 4, 8, 15}) {
        auto s = make<h3d::shader::Base2d>();
        s->isRelative = bits & 1, s->hasUVPos = bits & 2, s->killAlpha = bits & 4, s->pixelAlign = bits & 8;
        batch.add(*hxtest::linkBehindOutput({s}), "Base2d " + std::to_string(bits));
        auto c = make<h3d::pass::ColorMatrixShader>();
        c->useAlpha = bits & 1, c->useMask = bits & 2, c->maskInvert = bits & 4, c->hasSecondMatrix = bits & 8;
        if (bits & 12) c->useMask = true;  // the inversion and the second matrix act through the mask
        batch.add(*hxtest::linkBehindOutput({c}), "ColorMatrixShader " + std::to_string(bits));
    }
    struct Variant {
        bool depth, depthDependant, fixed, smooth;
    };
    for (Variant v : {Variant{false, false, false, false}, Variant{true, false, false, false}, Variant{false, true, false, false},
                      Variant{false, false, true, false}, Variant{false, false, true, true}})
        for (int q = 0; q <= 8; q++) {
            auto s = make<h3d::shader::Blur>();
            s->Quality = q, s->isDepth = v.depth, s->isDepthDependant = v.depthDependant;
            s->hasFixedColor = v.fixed, s->smoothFixedColor = v.smooth;
            std::string what = "Blur Quality " + std::to_string(q) + " depth " + std::to_string(v.depth) + " depthDependant " +
                               std::to_string(v.depthDependant) + " fixed " + std::to_string(v.fixed) + std::to_string(v.smooth);
            SCOPED_TRACE(what);
            Ref<RuntimeShader> r = hxtest::linkBehindOutput({s});
            ASSERT_TRUE(r);
            if (q == 0 || q == 3 || (q == 8 && !v.fixed)) batch.add(*r, what);
        }
    for (Ref<Shader> s : std::vector<Ref<Shader>>{make<h3d::shader::Bloom>(), make<h3d::pass::FXAAShader>(), make<h3d::pass::BorderShader>()})
        batch.add(*hxtest::linkBehindOutput({s}), s->toString().utf8());
    batch.add(*hxtest::linkBehindOutput({make<h3d::shader::Base2d>(), make<h3d::pass::FixedColor>()}, {Output::val("output.colorID")}),
              "Base2d and FixedColor");
}

}  // namespace hxsl_screen_shaders_test
