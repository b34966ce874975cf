// The base of every geometry a mesh or a pass draws: a vertex buffer (possibly a chain of parts),
// an optional index buffer, and the virtual operations that build and draw them.
#pragma once

#include "hxd/InterfaceRef.h"
#include "rt/ClassDecl.h"
#include "hxd/InterfaceRef.h"
#include "rt/Object.h"

namespace h3d {
class Buffer;
class Engine;
class Indexes;
namespace col {
class Bounds;
class Collider;
}  // namespace col
}  // namespace h3d

namespace h3d::prim {

class Primitive : public rt::Object {
    QV_CLASS(Primitive, rt::Object)
public:
    rt::Ref<Buffer> buffer;
    rt::Ref<Indexes> indexes;

    ~Primitive() override;
    void construct() {}

    // With indexes, a third of their count; else a third of the vertices of every buffer part.
    virtual int triCount();
    // "not implemented for <Name>" unless a subclass has them.
    virtual hxd::IRef<col::Collider> getCollider();
    virtual rt::Ref<col::Bounds> getBounds();
    // Builds the buffers ("not implemented" here).
    virtual void alloc(Engine* engine);
    virtual void selectMaterial(int i) { (void)i; }
    // Builds the buffers when they are missing or were freed, then draws every triangle: with its
    // own indexes, or as quads or triangle lists through the shared index buffers.
    virtual void render(Engine& engine);
    // Whether render makes exactly one draw call with the buffers as they are (instanced drawing
    // draws such a primitive once for many objects).
    virtual bool drawsOnce();
    virtual void dispose();
    // The last part of the class name ("Plan2D").
    rt::String toString() const override;
};

}  // namespace h3d::prim
