// The robots' glow shader: written in GLSL ES and compiled (validator and GL ES context) behind a
// mesh with each of its switches, its parameters read back by index, and its alpha scaling what it
// adds.
#include <gtest/gtest.h>

#include "engine/scene2d_fixture.h"
#include "ent/z/monsters/TextureAlpha.h"
#include "h3d/mat/Texture.h"
#include "h3d/shader/BaseMesh.h"
#include "shared/hxsl_trees.h"

namespace ztexture_alpha_test {

using ent::z::monsters::TextureAlpha;

TEST(TextureAlphaShader, CompilesBehindAMeshAndReadsItsParameters) {
    scene2dtest::nullEngine();  // the colour texture is made on the current engine
    auto tex = h3d::mat::Texture::fromColor(0xFF4020);
    for (bool additive : {false, true}) {
        SCOPED_TRACE(additive);
        auto s = rt::create<TextureAlpha>(tex);
        s->set_additive(additive);
        s->alpha = 0.35;
        hxtest::expectCompiles(*hxtest::linkBehindOutput({rt::create<h3d::shader::BaseMesh>(), s}));
        auto glsl = hxtest::glsl(*hxtest::linkBehindOutput({rt::create<h3d::shader::BaseMesh>(), s}), 3, 300);
        EXPECT_NE(glsl.second.find("texture("), std::string::npos) << glsl.second;
        EXPECT_EQ(s->getParamValue(0).isTrue(), additive);
        EXPECT_EQ(s->getParamValue(4).as<h3d::mat::Texture>().get(), tex.get());
        EXPECT_DOUBLE_EQ(s->getParamFloatValue(5), 0.35);
        EXPECT_TRUE(s->getParamValue(6).isNull());
    }
    EXPECT_DOUBLE_EQ(rt::create<TextureAlpha>(tex)->alpha, 1);
}

}  // namespace ztexture_alpha_test
