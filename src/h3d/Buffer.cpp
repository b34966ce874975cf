/*
 * Carves vertex ranges out of managed memory, fills them and gives them back. Construction asks
 * the current engine's memory manager for room, so an engine with a manager must exist first
 * unless NoAlloc is set. Uploads and disposal then walk the chain of parts, treating it as one run
 * of vertices.
 */
#include "h3d/Buffer.h"

#include "h3d/Engine.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"
#include "rt/Reflect.h"

namespace h3d {

void Buffer::construct(int vertices_, int stride, std::initializer_list<BufferFlag> fl) {
    int bits = 0;
    for (BufferFlag f : fl) bits |= bit(f);
    constructBits(vertices_, stride, bits);
}

void Buffer::constructBits(int vertices_, int stride, int flagBits) {
    id = GUID++;
    vertices = vertices_;
    flags = flagBits;
    if (!has(BufferFlag::NoAlloc)) Engine::CURRENT->mem->allocBuffer(this, stride);
}

// The walk stops at the first part that holds no managed buffer, so a second call does nothing.
// Each reference is moved out before freeBuffer, so the part already counts as disposed while its
// range is returned.
void Buffer::dispose() {
    for (Buffer* p = this; p; p = p->next.get()) {
        if (!p->buffer) break;
        rt::Ref<impl::ManagedBuffer> m = std::move(p->buffer);
        m->freeBuffer(p);
    }
}

int Buffer::totalVertices() const {
    int n = 0;
    for (const Buffer* p = this; p; p = p->next.get()) n += p->vertices;
    return n;
}

// Parts lying wholly before startVertex are skipped, then each part takes what fits. With parts of
// 100 and 50 vertices, startVertex 80 and count 60 write 20 vertices at offset 80 of the first and
// 40 at the start of the second.
void Buffer::uploadVector(std::span<const float> data, int dataPos, int count, int startVertex) {
    Buffer* p = this;
    while (p && p->vertices <= startVertex) {
        startVertex -= p->vertices;
        p = p->next.get();
    }
    int stride = buffer->stride;
    while (count > 0) {
        // Reached when the chain ends with vertices left over; the earlier parts have already been
        // written by then.
        if (!p) rt::throwError("Too many vertices");
        int n = p->vertices - startVertex < count ? p->vertices - startVertex : count;
        p->buffer->uploadVertexBuffer(p->position + startVertex, n, data, dataPos);
        dataPos += n * stride;
        count -= n;
        p = p->next.get();
        startVertex = 0;
    }
}

void Buffer::uploadBytes(std::span<const uint8_t> data, int dataPos, int count) {
    for (Buffer* p = this; count > 0; p = p->next.get()) {
        if (!p) rt::throwError("Too many vertices");
        int n = p->vertices < count ? p->vertices : count;
        p->buffer->uploadVertexBytes(p->position, n, data, dataPos);
        dataPos += n * p->buffer->stride;
        count -= n;
    }
}

rt::Ref<Buffer> Buffer::ofFloats(std::span<const float> data, int stride, std::initializer_list<BufferFlag> fl) {
    // Whole division drops an incomplete last vertex: 10 floats at stride 3 make 3 vertices.
    int n = int(data.size()) / stride;
    return ofSubFloats(data, stride, n, fl);
}

rt::Ref<Buffer> Buffer::ofSubFloats(std::span<const float> data, int stride, int count,
                                    std::initializer_list<BufferFlag> fl) {
    auto b = rt::create<Buffer>(count, stride, fl);
    b->uploadVector(data, 0, count);
    return b;
}

void BufferOffset::construct(rt::Ref<Buffer> b, int off) {
    id = UID++;
    buffer = std::move(b);
    offset = off;
}

void BufferOffset::dispose() {
    if (buffer) {
        buffer->dispose();
        buffer = nullptr;
    }
    next = nullptr;
}

}  // namespace h3d

QV_ENUM_IMPL(h3d::BufferFlag, "h3d.BufferFlag", Dynamic, Triangles, Quads, Managed, RawFormat, NoAlloc);

QV_REFLECT(h3d::Buffer, "h3d.Buffer") {
    using B = h3d::Buffer;
    b.field("id", &B::id);
    b.field("position", &B::position);
    b.field("vertices", &B::vertices);
    b.field("flags", &B::flags);
}

QV_REFLECT(h3d::BufferOffset, "h3d.BufferOffset") {
    using B = h3d::BufferOffset;
    b.field("id", &B::id);
    b.field("offset", &B::offset);
}

QV_STATIC_INIT("h3d.Buffer") { h3d::Buffer::GUID = 0; }
QV_STATIC_INIT("h3d.BufferOffset") { h3d::BufferOffset::UID = 0; }
