/*
 * Gives subclasses a shared draw path: render calls the virtual alloc when the vertex buffer is
 * absent or disposed, then picks index buffers by what alloc left behind. getCollider and
 * getBounds throw, naming the class, unless overridden.
 */
#include "h3d/prim/Primitive.h"

#include <string>

#include "h3d/Buffer.h"
#include "h3d/Engine.h"
#include "h3d/Indexes.h"
#include "h3d/col/Bounds.h"
#include "h3d/col/Collider.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::prim::Primitive, "h3d.prim.Primitive") {
    using P = h3d::prim::Primitive;
    b.field("buffer", &P::buffer);
    b.field("indexes", &P::indexes);
    b.method("triCount", &P::triCount);
    b.method("dispose", &P::dispose);
}

namespace h3d::prim {

Primitive::~Primitive() = default;

int Primitive::triCount() {
    if (indexes) return indexes->count / 3;
    if (buffer) return buffer->totalVertices() / 3;
    return 0;
}

hxd::IRef<col::Collider> Primitive::getCollider() { rt::throwError(rt::String("not implemented for ") + toString()); }

rt::Ref<col::Bounds> Primitive::getBounds() { rt::throwError(rt::String("not implemented for ") + toString()); }

void Primitive::alloc(Engine*) { rt::throwError("not implemented"); }

void Primitive::render(Engine& engine) {
    if (!buffer || buffer->isDisposed()) alloc(&engine);
    if (indexes) {
        engine.renderIndexed(buffer.get(), indexes.get());
    } else if (buffer->has(BufferFlag::Quads)) {
        // Four vertices make two triangles, hence 2 vertices per triangle here against 3 in a
        // plain list.
        engine.renderBuffer(buffer.get(), engine.mem->quadIndexes.get(), 2);
    } else {
        engine.renderBuffer(buffer.get(), engine.mem->triIndexes.get(), 3);
    }
}

// False before the first alloc and for an unindexed buffer chained to further parts.
bool Primitive::drawsOnce() { return buffer && !buffer->isDisposed() && (indexes || !buffer->next); }

// Clearing the references makes a second call do nothing and the next render build anew.
void Primitive::dispose() {
    if (buffer) {
        buffer->dispose();
        buffer = nullptr;
    }
    if (indexes) {
        indexes->dispose();
        indexes = nullptr;
    }
}

rt::String Primitive::toString() const {
    std::string n = getClass()->name().utf8();
    size_t dot = n.rfind('.');
    // Steps past the dot; a name without one is kept whole.
    return rt::String(dot == std::string::npos ? n.c_str() : n.c_str() + dot + 1);
}

}  // namespace h3d::prim
