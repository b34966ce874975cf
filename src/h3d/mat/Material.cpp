#include "h3d/mat/Material.h"

#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/Shadow.h"
#include "h3d/shader/Texture.h"
#include "rt/Reflect.h"

namespace h3d::mat {

void Material::construct(const rt::Ref<Texture>& texture) {
    mshader = rt::create<h3d::shader::BaseMesh>();
    mainPass = rt::create<Pass>("default");
    mainPass->addShader(mshader);
    mainPass->enableLights = true;
    set_texture(texture);
}

Material::~Material() {
    if (mainPass) mainPass->nextPass = nullptr;
}

rt::Ref<Texture> Material::get_texture() const { return textureShader ? textureShader->texture : nullptr; }

void Material::set_texture(const rt::Ref<Texture>& t) {
    if (!t) {
        if (textureShader) mainPass->removeShader(textureShader);
        textureShader = nullptr;
        return;
    }
    if (!textureShader) {
        textureShader = rt::create<h3d::shader::Texture>(t);
        mainPass->addShader(textureShader);
    }
    textureShader->texture = t;
}

void Material::set_castShadows(bool b) {
    castShadows = b;
    if (b) {
        if (mainPass->nextPass && mainPass->nextPass->name == "shadow") return;
        // Shares the main pass's shaders: the shadow map writes their depth.
        auto shadow = rt::create<Pass>("shadow", nullptr, mainPass);
        shadow->nextPass = mainPass->nextPass;
        mainPass->nextPass = shadow;
    } else if (mainPass->nextPass && mainPass->nextPass->name == "shadow") {
        mainPass->nextPass = mainPass->nextPass->nextPass;
    }
}

void Material::set_receiveShadows(bool b) {
    receiveShadows = b;
    auto* s = mainPass->getShader<h3d::shader::Shadow>();
    if (b && !s) mainPass->addShader(rt::create<h3d::shader::Shadow>());
    if (!b && s) mainPass->removeShader(rt::Ref<hxsl::Shader>(s));
}

void Material::set_blendMode(h2d::BlendMode m) {
    blendMode = m;
    mainPass->setBlendMode(m);
    switch (m) {
        case h2d::BlendMode::None:
            mainPass->setPassName("default");
            mainPass->set_depthWrite(true);
            break;
        case h2d::BlendMode::Add:
        case h2d::BlendMode::SoftAdd:
        case h2d::BlendMode::Screen:
            mainPass->setPassName("additive");
            mainPass->set_depthWrite(false);
            break;
        default:
            mainPass->setPassName("alpha");
            mainPass->set_depthWrite(false);
            break;
    }
}

rt::Ref<Material> Material::clone() const {
    auto m = rt::create<Material>(get_texture());
    m->name = name;
    m->mshader->color->load(*mshader->color);
    m->set_blendMode(blendMode);
    m->set_castShadows(castShadows);
    m->set_receiveShadows(receiveShadows);
    return m;
}

}  // namespace h3d::mat

QV_REFLECT(h3d::mat::Material, "h3d.mat.Material") {
    using M = h3d::mat::Material;
    b.constructor<rt::Ref<h3d::mat::Texture>>();
    b.field("name", &M::name);
    b.field("mainPass", &M::mainPass);
    b.property("texture", &M::get_texture, &M::set_texture);
    b.method("set_castShadows", &M::set_castShadows);
    b.method("set_receiveShadows", &M::set_receiveShadows);
}
