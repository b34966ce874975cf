// Scene objects that draw geometry: Mesh draws a primitive with a material (one draw request per
// material pass), MultiMaterial a primitive of several sub-meshes each with its own material, and
// CustomObject a primitive with a material outside the mesh family.
#pragma once

#include <optional>
#include <vector>

#include "h3d/mat/Material.h"
#include "h3d/prim/Primitive.h"
#include "h3d/scene/Object.h"

namespace h3d::mat {
class Material;
}
namespace h3d::prim {
class Primitive;
}

namespace h3d::scene {

class Mesh : public Object {
    QV_CLASS(Mesh, Object)
public:
    ~Mesh() override;
    rt::Ref<prim::Primitive> primitive;  // shared: clones draw the same geometry
    rt::Ref<mat::Material> material;

    // Without a material the mesh gets a new untextured one.
    void construct(const rt::Ref<prim::Primitive>& primitive, const rt::Ref<mat::Material>& material = nullptr,
                   const rt::Ref<Object>& parent = nullptr);
    Mesh* asMesh() override { return this; }
    rt::Ref<mat::Material> getMaterialByName(const rt::String& name) override;
    void getMaterials(std::vector<rt::Ref<mat::Material>>& list) override;
    rt::Ref<col::Bounds> getBounds(rt::Ref<col::Bounds> b = nullptr, bool rec = false) override;
    rt::Ref<Object> clone(rt::Ref<Object> o = nullptr) override;
    hxd::IRef<col::Collider> getLocalCollider() override;
    // A big primitive marked `cullSections` draws only the parts the camera sees.
    void draw(SceneContext& ctx) override;
    void emit(SceneContext& ctx) override;
    void dispose() override;

private:
    rt::Ref<Matrix> cullMatrix_;
};

class MultiMaterial : public Mesh {
    QV_CLASS(MultiMaterial, Mesh)
public:
    std::vector<rt::Ref<mat::Material>> materials;  // entry i draws sub-mesh i; entries may be null

    void construct(const rt::Ref<prim::Primitive>& primitive, std::optional<std::vector<rt::Ref<mat::Material>>> materials = std::nullopt,
                   const rt::Ref<Object>& parent = nullptr);
    rt::Ref<mat::Material> getMaterialByName(const rt::String& name) override;
    void getMaterials(std::vector<rt::Ref<mat::Material>>& list) override;
    rt::Ref<Object> clone(rt::Ref<Object> o = nullptr) override;
    void draw(SceneContext& ctx) override;
    void emit(SceneContext& ctx) override;
};

class CustomObject : public Object {
    QV_CLASS(CustomObject, Object)
public:
    ~CustomObject() override;
    rt::Ref<prim::Primitive> primitive;
    rt::Ref<mat::Material> material;

    void construct(const rt::Ref<prim::Primitive>& primitive, const rt::Ref<mat::Material>& material,
                   const rt::Ref<Object>& parent = nullptr);
    rt::Ref<col::Bounds> getBounds(rt::Ref<col::Bounds> b = nullptr, bool rec = false) override;
    // Fails with "TODO : clone".
    rt::Ref<Object> clone(rt::Ref<Object> o = nullptr) override;
    // A big primitive marked `cullSections` draws only the parts the camera sees.
    void draw(SceneContext& ctx) override;
    void emit(SceneContext& ctx) override;
    void dispose() override;

private:
    rt::Ref<Matrix> cullMatrix_;
};

}  // namespace h3d::scene
