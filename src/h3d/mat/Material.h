// A mesh's material: a chain of passes, the main one ("default", or "alpha" / "additive" by blend
// mode) carrying the mesh shader with the texture, and an optional "shadow" pass that draws the
// mesh into the shadow map. Receiving shadows adds the shadow shader to the main pass.
#pragma once

#include "h2d/BlendMode.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/Texture.h"
#include "rt/ClassDecl.h"
#include "rt/String.h"

namespace h3d::mat {

class Pass;
class Texture;

class Material : public rt::Object {
    QV_CLASS(Material, rt::Object)
public:
    rt::String name;
    rt::Ref<Pass> mainPass;
    rt::Ref<h3d::shader::BaseMesh> mshader;
    rt::Ref<h3d::shader::Texture> textureShader;  // null without a texture
    bool castShadows = false;
    bool receiveShadows = false;
    h2d::BlendMode blendMode = h2d::BlendMode::None;

    // A lit, depth-tested material drawing the texture (untextured when null).
    void construct(const rt::Ref<Texture>& texture = nullptr);
    // Unlinks the pass chain: the shadow pass names the main pass as its parent.
    ~Material() override;
    rt::Ref<Texture> get_texture() const;
    void set_texture(const rt::Ref<Texture>& t);
    // The "shadow" pass (drawn by the shadow map, sharing the main pass's shaders) on or off.
    void set_castShadows(bool b);
    void set_receiveShadows(bool b);
    // None and Alpha-like modes draw in "default" or "alpha"; Add draws in "additive" without
    // writing depth.
    void set_blendMode(h2d::BlendMode m);
    rt::Ref<Material> clone() const;
};

}  // namespace h3d::mat
