// A mesh's material: the base mesh shader in its lit main pass, and the built-in shaders its
// properties add there (texture, normal map, specular texture, shared shadow receiving), its blend
// mode (which also names the main pass) and a "shadow" pass while it casts shadows (drawn by the
// shadow map with the main pass's shaders).
#pragma once

#include "h3d/mat/BaseMaterial.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/NormalMap.h"
#include "h3d/shader/SpecularTexture.h"
#include "h3d/shader/Texture.h"

namespace h2d {
enum class BlendMode;
}

namespace h3d::mat {

class Texture;

class Material : public BaseMaterial {
    QV_CLASS(Material, BaseMaterial)
public:
    rt::Ref<h3d::shader::BaseMesh> mshader;
    rt::Ref<h3d::shader::NormalMap> normalShader;
    bool castShadows = false;
    bool receiveShadows = false;
    rt::Ref<h3d::shader::Texture> textureShader;
    rt::Ref<h3d::shader::SpecularTexture> specularShader;
    h2d::BlendMode blendMode{};

    // Unlinks the pass chain: the shadow pass names the main pass as its parent.
    ~Material() override;
    void construct(rt::Ref<Texture> texture = nullptr);

    rt::Ref<Texture> get_texture() const;
    rt::Ref<Texture> set_texture(rt::Ref<Texture> t);
    rt::Ref<Texture> get_normalMap() const;
    rt::Ref<Texture> set_normalMap(rt::Ref<Texture> t);
    rt::Ref<Texture> get_specularTexture() const;
    rt::Ref<Texture> set_specularTexture(rt::Ref<Texture> t);
    // Factors of the main pass, then: None "default" with depth write, Alpha "alpha" with depth
    // write, every other mode "additive" without.
    h2d::BlendMode set_blendMode(h2d::BlendMode mode);
    bool set_castShadows(bool v);
    bool set_receiveShadows(bool v);

    // Main pass state, name, shadows, texture (with its constants and threshold), the colour
    // vector (shared) and the blend mode; a new material without texture when none is given.
    rt::Ref<BaseMaterial> clone(rt::Ref<BaseMaterial> target = nullptr) override;
};

}  // namespace h3d::mat
