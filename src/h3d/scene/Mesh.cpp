/*
 * Draws primitives with materials as part of the scene tree, in two steps. On emit, an object
 * queues each pass of its materials in the render context, tagged with the material's index; later
 * the context's current pass leads back to draw, which renders the primitive, by visible sections
 * where a big primitive allows it. MultiMaterial uses the index to select the part of the
 * primitive to draw. Copies share the primitive but get materials of their own.
 */
#include "h3d/scene/Mesh.h"

#include <algorithm>

#include "h3d/col/Bounds.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/pass/Object.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/prim/Primitive.h"
#include "h3d/scene/RenderContext.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::scene {

namespace {

void addBoundsOf(prim::Primitive& p, const Matrix& m, col::Bounds& b) {
    auto pb = p.getBounds();
    // The transform works in place, so it is applied to a copy; otherwise it would alter the
    // bounds object the primitive handed out.
    auto t = rt::create<col::Bounds>();
    t->load(*pb);
    t->transform(m);
    b.addBounds(*t);
}

void emitMaterial(RenderContext& ctx, mat::Material* m, Object* obj, int index) {
    if (!m) return;
    // A material can have a chain of passes, and each becomes a draw of its own. The index is what
    // MultiMaterial::draw reads back.
    for (mat::Pass* p = m->mainPass(); p; p = p->nextPass.get()) ctx.emitPass(p, obj)->index = index;
}

}  // namespace

void Mesh::construct(const rt::Ref<prim::Primitive>& prim, const rt::Ref<mat::Material>& mat, const rt::Ref<Object>& parent) {
    Super::construct(parent);
    primitive = prim;
    material = mat ? mat : rt::create<mat::Material>();
}

rt::Ref<mat::Material> Mesh::getMaterialByName(const rt::String& n) {
    if (material && material->name == n) return material;
    return Super::getMaterialByName(n);
}

void Mesh::getMaterials(std::vector<rt::Ref<mat::Material>>& list) {
    // Compared by identity, so a material shared by several meshes is listed once, while two
    // materials with equal names both appear.
    if (material && std::find(list.begin(), list.end(), material) == list.end()) list.push_back(material);
    Super::getMaterials(list);
}

rt::Ref<col::Bounds> Mesh::getBounds(rt::Ref<col::Bounds> b, bool rec) {
    b = Super::getBounds(b, rec);
    // The primitive's box is moved to world space by absPos before it is merged. The flag leaves
    // out this mesh's primitive here.
    if (primitive && !getFlag(FExcludeFromBounds)) addBoundsOf(*primitive, *absPos, *b);
    return b;
}

rt::Ref<Object> Mesh::clone(rt::Ref<Object> o) {
    // A subclass passes in the object it has already created, and this level just fills in its
    // part.
    rt::Ref<Mesh> m = o ? o.cast<Mesh>() : rt::create<Mesh>(primitive, material);
    m->primitive = primitive;
    m->material = material ? material->clone().cast<mat::Material>() : nullptr;
    return Super::clone(m);
}

hxd::IRef<col::Collider> Mesh::getLocalCollider() { return primitive ? primitive->getCollider() : nullptr; }

namespace {
// Draws a big primitive marked `cullSections` through the camera's view of it (`cullMatrix`, made
// on first use, holds the object's matrix times the camera's); false for any other primitive.
bool drawSectionsInView(prim::Primitive* p, SceneContext& ctx, const Matrix& absPos, rt::Ref<Matrix>& cullMatrix) {
    auto* big = dynamic_cast<prim::BigPrimitive*>(p);
    auto& rc = static_cast<RenderContext&>(ctx);
    // Without a camera matrix there is no view to test sections against, so the caller renders the
    // whole primitive.
    if (!big || !big->cullSections || !rc.camera || !rc.camera->m) return false;
    if (!cullMatrix) cullMatrix = rt::create<Matrix>();
    // The object's matrix comes first: points go from local to world space and then through the
    // camera. Swapping the two would test the sections in the wrong place.
    cullMatrix->multiply(absPos, *rc.camera->m);
    big->renderCulled(*ctx.engine, *cullMatrix);
    return true;
}
}  // namespace

void Mesh::draw(SceneContext& ctx) {
    // primitive is used without a null check, so it must be set by the time a queued pass is
    // drawn.
    if (!drawSectionsInView(primitive.get(), ctx, *absPos, cullMatrix_)) primitive->render(*ctx.engine);
}

void Mesh::emit(SceneContext& ctx) { emitMaterial(static_cast<RenderContext&>(ctx), material.get(), this, 0); }

void Mesh::dispose() {
    // Disposes the primitive itself, not just this reference to it, and clones of the mesh share
    // that primitive.
    if (primitive) primitive->dispose();
    Super::dispose();
}

void MultiMaterial::construct(const rt::Ref<prim::Primitive>& prim, std::optional<std::vector<rt::Ref<mat::Material>>> mats,
                              const rt::Ref<Object>& parent) {
    if (mats) {
        // Reads the first entry before the vector is moved from. An empty vector still gives the
        // base a default material, but materials stays empty and nothing is emitted.
        Super::construct(prim, mats->empty() ? nullptr : (*mats)[0], parent);
        materials = std::move(*mats);
    } else {
        Super::construct(prim, nullptr, parent);
        // With no list given, the default material made by the base becomes the single entry, so
        // both fields name the same object.
        materials = {material};
    }
}

rt::Ref<mat::Material> MultiMaterial::getMaterialByName(const rt::String& n) {
    for (auto& m : materials)
        if (m && m->name == n) return m;
    return Super::getMaterialByName(n);
}

void MultiMaterial::getMaterials(std::vector<rt::Ref<mat::Material>>& list) {
    for (auto& m : materials)
        if (m && std::find(list.begin(), list.end(), m) == list.end()) list.push_back(m);
    // Skips Mesh::getMaterials on purpose: it would add the base's material, which need not be in
    // the list, for instance when the list is empty.
    Object::getMaterials(list);
}

rt::Ref<Object> MultiMaterial::clone(rt::Ref<Object> o) {
    rt::Ref<MultiMaterial> m = o ? o.cast<MultiMaterial>() : rt::create<MultiMaterial>(primitive);
    std::vector<rt::Ref<mat::Material>> copies;
    for (auto& mat : materials) copies.push_back(mat ? mat->clone().cast<mat::Material>() : nullptr);
    m->materials = std::move(copies);
    Super::clone(m);
    // Must come after Super::clone, which gives the copy a separate clone of material. Pointing it
    // at the first entry makes a change through either field reach the same object.
    m->material = m->materials.empty() ? nullptr : m->materials[0];
    return m;
}

void MultiMaterial::draw(SceneContext& ctx) {
    // The index was stored when the pass was emitted, so drawPass must be the pass now being
    // drawn. With a single material nothing is selected.
    if (materials.size() > 1) primitive->selectMaterial(static_cast<RenderContext&>(ctx).drawPass->index);
    Super::draw(ctx);
}

void MultiMaterial::emit(SceneContext& ctx) {
    auto& rc = static_cast<RenderContext&>(ctx);
    // Null entries emit nothing but still use up their index: in A, null, B the last keeps index 2
    // and so its own part of the primitive.
    for (size_t i = 0; i < materials.size(); i++) emitMaterial(rc, materials[i].get(), this, int(i));
}

void CustomObject::construct(const rt::Ref<prim::Primitive>& prim, const rt::Ref<mat::Material>& mat,
                             const rt::Ref<Object>& parent) {
    Super::construct(parent);
    primitive = prim;
    // Unlike in Mesh, a null material stays null, and the object then emits no pass.
    material = mat;
}

rt::Ref<col::Bounds> CustomObject::getBounds(rt::Ref<col::Bounds> b, bool rec) {
    b = Super::getBounds(b, rec);
    // Needs a primitive, and unlike Mesh::getBounds it does not look at FExcludeFromBounds.
    addBoundsOf(*primitive, *absPos, *b);
    return b;
}

rt::Ref<Object> CustomObject::clone(rt::Ref<Object>) { rt::throwError("TODO : clone"); }

void CustomObject::draw(SceneContext& ctx) {
    if (!drawSectionsInView(primitive.get(), ctx, *absPos, cullMatrix_)) primitive->render(*ctx.engine);
}

void CustomObject::emit(SceneContext& ctx) { emitMaterial(static_cast<RenderContext&>(ctx), material.get(), this, 0); }

void CustomObject::dispose() {
    if (primitive) primitive->dispose();
    Super::dispose();
}

Mesh::~Mesh() = default;

CustomObject::~CustomObject() = default;

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::Mesh, "h3d.scene.Mesh") {
    b.field("primitive", &h3d::scene::Mesh::primitive);
    b.field("material", &h3d::scene::Mesh::material);
}

QV_REFLECT(h3d::scene::MultiMaterial, "h3d.scene.MultiMaterial") {}

QV_REFLECT(h3d::scene::CustomObject, "h3d.scene.CustomObject") {
    b.field("primitive", &h3d::scene::CustomObject::primitive);
    b.field("material", &h3d::scene::CustomObject::material);
}
