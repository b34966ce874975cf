/*
 * Builds the two drawing objects that 3D power effects share, a particle system and a point light,
 * both parented to the level's 3D root when there is a level. Neither function keeps what it
 * returns: the caller holds the result and animates it.
 */
#include "ent/fx/FxParticles.h"

#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/Vector.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Light.h"
#include "h3d/shader/PointLight.h"
#include "h3d/shader/ParticleShader.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"

namespace ent::fx {

rt::Ref<h3d::parts::Particles> fxParticles(Game& g, const char* image, bool deform) {
    rt::Ref<h3d::mat::Texture> tex;
    auto* loader = hxd::Res::get_loader().get();
    rt::String path(image);
    if (loader && loader->exists(path))
        if (auto img = loader->loadCache<hxd::res::Image>(path))
            tex = rt::Ref<h3d::mat::Texture>(dynamic_cast<h3d::mat::Texture*>(img->toTexture().get()));
    auto P = rt::create<h3d::parts::Particles>(tex, g.level ? g.level->root3d : nullptr);
    P->set_hasColor(true);
    P->sortMode = h3d::parts::SortMode::Sort;
    if (deform) {
        // Only a ZLevel3d can supply the shader. On another level, or when it has none, the pass
        // is left as it is but the quads are still turned.
        if (auto* l3 = dynamic_cast<map::ZLevel3d*>(g.level.get()); l3 && l3->deform)
            P->material->mainPass()->addShader(l3->deform);
        P->pshader->set_is3D(true);
    }
    Sprite3d::initMaterial(*P->material, Sprite::BlendMode::Alpha);
    return P;
}

rt::Ref<h3d::scene::PointLight> fxPointLight(Game& g, double x, double y, double z) {
    auto l = rt::create<h3d::scene::PointLight>(g.level ? g.level->root3d : nullptr);
    l->setPosition(x, y, z);
    // The components are written straight into the light's own colour vector, which callers then
    // raise step by step.
    auto c = l->get_color();
    c->x = c->y = c->z = 0;
    c->w = 1;
    l->pshader->params = rt::create<h3d::Vector>(0.2, 0.4, 3.0, 1.0);
    return l;
}

}  // namespace ent::fx
