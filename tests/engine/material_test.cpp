// Materials: blend modes naming the main pass, the shadow pass and shared shadow shader, texture
// shaders added and removed, cloning, pass chains, and the material defaults and setup; materials
// are unlit until asked and texture shaders take the default alpha-cut threshold.
#include <gtest/gtest.h>

#include "h2d/BlendMode.h"
#include "h3d/Engine.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/shader/AmbientLight.h"
#include "h3d/Vector.h"
#include "h3d/mat/Defaults.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/MaterialSetup.h"
#include "h3d/mat/Texture.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/Texture.h"
#include "rt/Class.h"

namespace material_test {

using namespace h3d::mat;
using h2d::BlendMode;

namespace {

std::vector<std::string> passNames(const BaseMaterial& m) {
    std::vector<std::string> out;
    for (Pass* p = m.passes.get(); p; p = p->nextPass.get()) out.push_back(p->name.utf8());
    return out;
}

int shaderCount(Pass& p) {
    int n = 0;
    for (hxsl::ShaderList* l = p.shaders.get(); l; l = l->next.get()) n++;
    return n;
}

// A texture object that needs no GPU: materials only hold it.
rt::Ref<Texture> someTexture() { return rt::createEmpty<Texture>(); }

}  // namespace

TEST(Material, BlendModeNamesTheMainPass) {
    auto m = rt::create<Material>();
    ASSERT_TRUE(m->passes);
    EXPECT_EQ(passNames(*m), std::vector<std::string>{"default"});
    EXPECT_EQ(m->passes->getShader<h3d::shader::BaseMesh>(), m->mshader.get());
    // Unlit until asked: the light system's shaders are added only to passes that enable lights.
    EXPECT_FALSE(m->passes->enableLights);
    EXPECT_FALSE(rt::create<Material>(someTexture())->passes->enableLights);
    struct Case {
        BlendMode mode;
        const char* name;
        bool depthWrite;
        Blend src;
    } cases[] = {
        {BlendMode::Alpha, "alpha", true, Blend::SrcAlpha},   {BlendMode::Add, "additive", false, Blend::SrcAlpha},
        {BlendMode::Screen, "additive", false, Blend::One},   {BlendMode::Multiply, "additive", false, Blend::DstColor},
        {BlendMode::None, "default", true, Blend::One},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        m->set_blendMode(c.mode);
        EXPECT_EQ(m->blendMode, c.mode);
        EXPECT_EQ(m->passes->name.utf8(), c.name);
        EXPECT_EQ(m->passes->passId, hxsl::Globals::allocID(c.name));
        EXPECT_EQ(m->passes->depthWrite, c.depthWrite);
        EXPECT_EQ(m->passes->blendSrc, c.src);
    }
}

TEST(Material, ShadowsAndTextureShaders) {
    auto m = rt::create<Material>();
    m->set_castShadows(true);
    m->set_castShadows(true);
    EXPECT_EQ(passNames(*m), (std::vector<std::string>{"default", "shadow"}));
    EXPECT_EQ(m->getPass("shadow")->parentPass, m->passes);
    m->set_castShadows(false);
    EXPECT_EQ(passNames(*m), std::vector<std::string>{"default"});

    // The shared shadow shader, priority -1, goes in front of the main pass's shaders.
    auto other = rt::create<Material>();
    m->set_receiveShadows(true);
    other->set_receiveShadows(true);
    EXPECT_EQ(m->passes->shaders->s, Defaults::get_shadowShader());
    EXPECT_EQ(other->passes->shaders->s, m->passes->shaders->s);
    EXPECT_EQ(Defaults::get_shadowShader()->priority, -1);
    m->set_receiveShadows(false);
    EXPECT_EQ(shaderCount(*m->passes), 1);

    // Texture: null without a shader changes nothing; setting one adds exactly one shader.
    m->set_texture(nullptr);
    EXPECT_EQ(shaderCount(*m->passes), 1);
    auto t1 = someTexture(), t2 = someTexture();
    m->set_texture(t1);
    m->set_texture(t2);
    EXPECT_EQ(shaderCount(*m->passes), 2);
    EXPECT_EQ(m->get_texture(), t2);
    m->set_texture(nullptr);
    EXPECT_EQ(shaderCount(*m->passes), 1);
    EXPECT_FALSE(m->textureShader);
    m->set_normalMap(t1);
    m->set_specularTexture(t2);
    EXPECT_EQ(shaderCount(*m->passes), 3);
    EXPECT_EQ(m->get_normalMap(), t1);

    // Without a main pass only the flags are recorded.
    auto bare = rt::create<BaseMaterial>();
    EXPECT_FALSE(bare->passes);
    auto noPass = rt::createEmpty<Material>();
    noPass->set_castShadows(true);
    EXPECT_TRUE(noPass->castShadows);
    EXPECT_FALSE(noPass->passes);
}

TEST(Material, CloneCopiesStateAndSharesTheColour) {
    auto m = rt::create<Material>(someTexture());
    m->name = "stone";
    m->set_blendMode(BlendMode::Alpha);
    m->set_castShadows(true);
    m->textureShader->set_killAlpha(true);
    m->textureShader->killAlphaThreshold = 0.25;
    m->passes->set_culling(Face::None);
    m->allocPass("extra");
    auto c = m->clone().cast<Material>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name.utf8(), "stone");
    EXPECT_EQ(passNames(*c), (std::vector<std::string>{"alpha", "shadow"}));
    EXPECT_EQ(c->passes->bits, m->passes->bits);
    EXPECT_EQ(c->get_texture(), m->get_texture());
    EXPECT_TRUE(c->textureShader->killAlpha);
    EXPECT_EQ(c->textureShader->killAlphaThreshold, 0.25);
    EXPECT_EQ(c->mshader->color, m->mshader->color);
    m->mshader->color->x = 0.5;
    EXPECT_EQ(c->mshader->color->x, 0.5);
}

TEST(Material, PassChains) {
    auto m = rt::create<Material>();
    EXPECT_EQ(m->getPass("nothing"), nullptr);
    auto a = m->allocPass("outline");
    EXPECT_EQ(m->allocPass("outline"), a);
    EXPECT_EQ(a->parentPass, m->passes);
    auto b = m->allocPass("own", false);
    EXPECT_FALSE(b->parentPass);
    EXPECT_TRUE(m->removePass(a));
    EXPECT_FALSE(m->removePass(a));
    EXPECT_EQ(passNames(*m), (std::vector<std::string>{"default", "own"}));
    auto main = m->passes;
    EXPECT_TRUE(m->removePass(main));
    EXPECT_EQ(m->passes, b);
    EXPECT_FALSE(main->nextPass);
}

TEST(Material, DefaultsAndSetupAtStartUp) {
    EXPECT_EQ(Defaults::defaultKillAlphaThreshold, 0.5);
    EXPECT_EQ(Defaults::loadingTextureColor, int(0xFFFF00FF));
    ASSERT_TRUE(MaterialSetup::current);
    EXPECT_EQ(MaterialSetup::current->name.utf8(), "Default");
    EXPECT_EQ(MaterialSetup::current->database->file.utf8(), "materials.json");
    EXPECT_TRUE(MaterialSetup::current->createLightSystem());
}

TEST(Material, TextureShaderStartsAtTheDefaultThreshold) {
    // A threshold changed by the program reaches every texture shader made afterwards.
    Defaults::defaultKillAlphaThreshold = 0.25;
    rt::Value nullTexture[] = {rt::Value()};
    struct Case {
        const char* how;
        rt::Ref<h3d::shader::Texture> shader;
    } cases[] = {
        {"made with its texture", rt::create<h3d::shader::Texture>(someTexture())},
        {"made by class name", rt::createInstance(rt::resolveClass(rt::String("h3d.shader.Texture")), nullTexture)
                                   .cast<h3d::shader::Texture>()},
        {"a material's", rt::create<Material>(someTexture())->textureShader},
    };
    Defaults::defaultKillAlphaThreshold = 0.5;
    for (auto& c : cases) {
        ASSERT_TRUE(c.shader) << c.how;
        EXPECT_EQ(c.shader->killAlphaThreshold, 0.25) << c.how;
    }
}

}  // namespace material_test
