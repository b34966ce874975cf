/*
 * Builds, names, copies and frees the scene objects of one map block. construct() must come first,
 * since allocSoils() and clone() hang their objects under the root it makes. allocSoils() then
 * creates soil, cliffs and repeated cliffs, and lists them in soilsObjects, which clone() and
 * dispose() walk.
 */
#include "map/Chunk.h"

#include "ent/Entity.h"
#include "h3d/col/Bounds.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "map/fx/SoilShader.h"
#include "rt/Reflect.h"

namespace map {

Chunk::Chunk() = default;
Chunk::~Chunk() = default;

void Chunk::construct() {
    root = rt::create<h3d::scene::Object>();
    root->name = rt::String("chunk");
    bounds = rt::create<h3d::col::Bounds>();
}

// Soil and cliffs draw with the shaders passed in; the repeated cliffs get a plain material, whose
// texture comes from markSoils().
void Chunk::allocSoils(const rt::Ref<fx::SoilShader>& soilShader, const rt::Ref<fx::SoilShader>& cliffShader) {
    sprim = rt::create<h3d::prim::BigPrimitive>(6, true);
    auto sm = rt::create<h3d::mat::Material>();
    sm->mainPass()->addShader(soilShader);
    soil = rt::create<h3d::scene::CustomObject>(sprim, sm, root);
    cprim = rt::create<h3d::prim::BigPrimitive>(8);
    auto cm = rt::create<h3d::mat::Material>();
    cm->mainPass()->addShader(cliffShader);
    cliff = rt::create<h3d::scene::CustomObject>(cprim, cm, root);
    iprim = rt::create<h3d::prim::BigPrimitive>(8);
    cliffRepeats = rt::create<h3d::scene::CustomObject>(iprim, rt::create<h3d::mat::Material>(), root);
    soilsObjects.push_back(soil);
    soilsObjects.push_back(cliff);
    soilsObjects.push_back(cliffRepeats);
}

void Chunk::markSoils(const rt::Ref<h3d::mat::Texture>& tex) {
    if (cliff) cliff->name = rt::String("Cliffs");
    if (water) water->name = rt::String("Water");
    if (soil) soil->name = rt::String("Soil");
    if (cliffRepeats) {
        cliffRepeats->name = rt::String("CliffRepeats");
        if (auto* m = dynamic_cast<h3d::mat::Material*>(cliffRepeats->material.get())) m->set_texture(tex);
    }
}

// The copy has its own root, bounds and scene objects but shares primitives and materials with the
// source. Position, entities and the soil, cliff and cliffRepeats fields are not copied.
rt::Ref<Chunk> Chunk::clone() {
    auto c = rt::create<Chunk>();
    c->bounds->load(*bounds);
    if (water) c->water = rt::create<h3d::scene::Mesh>(water->primitive, water->material, c->root);
    for (auto& m : meshes) {
        c->meshes.push_back(rt::create<h3d::scene::Mesh>(m->primitive, m->material, c->root));
        c->meshes.back()->name = m->name;
    }
    for (auto& o : soilsObjects)
        c->soilsObjects.push_back(rt::create<h3d::scene::CustomObject>(o->primitive, o->material, c->root));
    return c;
}

void Chunk::dispose() {
    // soil is set by allocSoils() and not by clone(), so a clone returns here and the primitives
    // it shares stay alive.
    if (!soil) return;
    root->remove();
    if (water) {
        if (water->primitive) water->primitive->dispose();
        water->remove();
    }
    for (auto& o : soilsObjects) {
        if (o->primitive) o->primitive->dispose();
        o->remove();
    }
    for (auto& m : meshes) {
        if (m->primitive) m->primitive->dispose();
        m->remove();
    }
    // Walks a copy, so the loop stays valid even if remove() changes the entities list.
    for (auto& e : std::vector<rt::Ref<ent::Entity>>(entities)) e->remove();
}

bool Chunk::isEmpty(h3d::prim::BigPrimitive* p) { return !p || p->triCount() == 0; }

}  // namespace map

QV_REFLECT(map::Chunk, "map.Chunk") {
    using T = map::Chunk;
    b.constructor<>();
    b.field("x", &T::x);
    b.field("y", &T::y);
    b.field("root", &T::root);
    b.field("bounds", &T::bounds);
}
