/*
 * Keeps a mesh material's properties in step with its passes: a setter stores its value and
 * changes the main pass's shaders, its state or the list of passes to match. The three textures
 * have no field of their own; each lives in a shader that is in the chain while a texture is set.
 * clone() replays the same setters on the copy, so the copy's passes are built the same way.
 */
#include "h3d/mat/Material.h"

#include "h2d/BlendMode.h"
#include "h3d/mat/Defaults.h"
#include "h3d/mat/Texture.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/NormalMap.h"
#include "h3d/shader/SpecularTexture.h"
#include "h3d/shader/Texture.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::mat::Material, "h3d.mat.Material") {
    using M = h3d::mat::Material;
    b.constructor<rt::Ref<h3d::mat::Texture>>();
    b.field("mshader", &M::mshader);
    b.field("castShadows", &M::castShadows);
    b.field("receiveShadows", &M::receiveShadows);
    b.field("blendMode", &M::blendMode);
    b.property("texture", &M::get_texture, &M::set_texture);
    b.property("normalMap", &M::get_normalMap, &M::set_normalMap);
    b.property("specularTexture", &M::get_specularTexture, &M::set_specularTexture);
    b.method("set_blendMode", &M::set_blendMode);
    b.method("set_castShadows", &M::set_castShadows);
    b.method("set_receiveShadows", &M::set_receiveShadows);
}

namespace h3d::mat {

Material::~Material() {
    // The main pass refers to the next pass and a shadow pass refers back to the main one; cutting
    // this link breaks a ring that would keep both alive.
    if (passes) passes->nextPass = nullptr;
}

void Material::construct(rt::Ref<Texture> texture) {
    mshader = rt::create<h3d::shader::BaseMesh>();
    set_blendMode(h2d::BlendMode::None);
    Super::construct(mshader);
    // Comes after the base class's construct because the texture shader joins the chain only at
    // the moment its slot is made, and only if there are passes.
    set_texture(std::move(texture));
}

namespace material_detail {

// The texture shader slot: made and added on the first texture, removed with null.
template <class S>
void setShaderTexture(Material& m, rt::Ref<S>& slot, rt::Ref<Texture> t) {
    if (t) {
        if (!slot) {
            slot = rt::create<S>(nullptr);
            if (m.passes) m.passes->addShader(slot);
        }
        // Going from one texture to another changes this reference alone; the shader and its place
        // in the chain stay.
        slot->texture = std::move(t);
    } else if (slot) {
        if (m.passes) m.passes->removeShader(slot);
        slot = nullptr;
    }
}

}  // namespace material_detail

rt::Ref<Texture> Material::get_texture() const { return textureShader ? textureShader->texture : nullptr; }
rt::Ref<Texture> Material::set_texture(rt::Ref<Texture> t) {
    // The helper gets a copy and moves from that, so `t` is still set when it is returned.
    material_detail::setShaderTexture(*this, textureShader, t);
    return t;
}
rt::Ref<Texture> Material::get_normalMap() const { return normalShader ? normalShader->texture : nullptr; }
rt::Ref<Texture> Material::set_normalMap(rt::Ref<Texture> t) {
    material_detail::setShaderTexture(*this, normalShader, t);
    return t;
}
rt::Ref<Texture> Material::get_specularTexture() const { return specularShader ? specularShader->texture : nullptr; }
rt::Ref<Texture> Material::set_specularTexture(rt::Ref<Texture> t) {
    material_detail::setShaderTexture(*this, specularShader, t);
    return t;
}

h2d::BlendMode Material::set_blendMode(h2d::BlendMode mode) {
    // Without a main pass only the field is stored.
    if (Pass* p = mainPass()) {
        p->setBlendMode(mode);
        switch (mode) {
            case h2d::BlendMode::None:
                p->set_depthWrite(true);
                p->setPassName("default");
                break;
            case h2d::BlendMode::Alpha:
                p->set_depthWrite(true);
                p->setPassName("alpha");
                break;
            default:
                p->set_depthWrite(false);
                p->setPassName("additive");
                break;
        }
    }
    return blendMode = mode;
}

bool Material::set_castShadows(bool v) {
    // An unchanged value stops here, so a second "shadow" pass is not added.
    if (v == castShadows) return v;
    if (passes) {
        if (v)
            addPass(rt::create<Pass>(rt::String("shadow"), nullptr, passes));
        else
            removePass(getPass("shadow"));
    }
    return castShadows = v;
}

bool Material::set_receiveShadows(bool v) {
    // Removal below finds a shader by identity, so Defaults has to hand out the same object it
    // gave when the shader was added.
    if (v == receiveShadows) return v;
    if (passes) {
        if (v)
            passes->addShader(Defaults::get_shadowShader());
        else
            passes->removeShader(Defaults::get_shadowShader());
    }
    return receiveShadows = v;
}

rt::Ref<BaseMaterial> Material::clone(rt::Ref<BaseMaterial> target) {
    rt::Ref<Material> m = target.cast<Material>();
    // A null target, or one of another class, is replaced by a new material.
    if (!m) m = rt::create<Material>();
    Super::clone(m);
    m->set_castShadows(castShadows);
    m->set_receiveShadows(receiveShadows);
    m->set_texture(get_texture());
    // Setting a null texture leaves the copy without a texture shader, so both sides are tested.
    if (textureShader && m->textureShader) {
        m->textureShader->set_additive(textureShader->additive);
        m->textureShader->set_killAlpha(textureShader->killAlpha);
        m->textureShader->killAlphaThreshold = textureShader->killAlphaThreshold;
    }
    m->mshader->color = mshader->color;
    m->set_blendMode(blendMode);
    return m;
}

}  // namespace h3d::mat
