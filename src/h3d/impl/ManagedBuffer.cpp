/*
 * Shares one vertex buffer among many Buffers by handing out vertex ranges, first fit, from a free
 * list kept in order of position. construct starts the list with a single cell covering the whole
 * size and registers with the engine's memory manager. allocBuffer cuts a range from a cell and
 * records it in the Buffer; freeBuffer reads it back from there and merges it with its neighbours.
 */
#include "h3d/impl/ManagedBuffer.h"

#include "h3d/Engine.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::impl {

void ManagedBuffer::construct(int stride_, int size_, std::initializer_list<BufferFlag> fl) {
    stride = stride_;
    size = size_;
    for (BufferFlag f : fl) flags |= bit(f);
    freeList = rt::Ref<FreeCell>(new FreeCell(0, size, nullptr));
    mem = Engine::CURRENT->mem;
    mem->allocManaged(this);
}

// Tells the manager just when a vertex buffer is still held.
ManagedBuffer::~ManagedBuffer() {
    if (vbuf && mem) mem->forgetManaged(this);
}

bool ManagedBuffer::has(BufferFlag f) const noexcept { return flags & bit(f); }

int ManagedBuffer::allocPosition(int count, int align) {
    for (FreeCell* c = freeList.get(); c; c = c->next.get()) {
        if (c->count < count) continue;
        // A cell at 10 with align 4 has a gap of 2: it keeps vertices 10 and 11, and a new cell
        // starts at 12.
        int gap = (align - c->pos % align) % align;
        if (gap > 0) {
            if (c->count < count + gap) continue;
            // The gap stays free in this cell; the allocation starts the new one.
            rt::Ref<FreeCell> n(new FreeCell(c->pos + gap, c->count - gap, c->next));
            c->count = gap;
            c->next = n;
            c = n.get();
        }
        int pos = c->pos;
        // A cell used up stays in the list with count 0, so freeBuffer still finds a cell at or
        // after the end of each allocated range.
        c->pos += count;
        c->count -= count;
        return pos;
    }
    return -1;
}

bool ManagedBuffer::allocBuffer(Buffer* b) {
    int align = b->has(BufferFlag::Quads) ? 4 : b->has(BufferFlag::Triangles) ? 3 : 1;
    int pos = allocPosition(b->vertices, align);
    if (pos < 0) return false;
    b->position = pos;
    b->buffer = this;
    return true;
}

void ManagedBuffer::freeBuffer(Buffer* b) {
    int start = b->position, n = b->vertices, end = start + n;
    FreeCell* prev = nullptr;
    bool done = false;
    for (FreeCell* c = freeList.get(); c; prev = c, c = c->next.get()) {
        // The range ends where this cell begins, so the cell grows downwards. If the previous cell
        // ends at the range's start, all three become one.
        if (c->pos == end) {
            c->pos = start;
            c->count += n;
            if (prev && prev->pos + prev->count == start) {
                prev->count += c->count;
                prev->next = c->next;
            }
            done = true;
            break;
        }
        if (c->pos > end) {
            if (prev && prev->pos + prev->count == start)
                prev->count += n;
            else if (prev)
                prev->next = rt::Ref<FreeCell>(new FreeCell(start, n, prev->next));
            else
                freeList = rt::Ref<FreeCell>(new FreeCell(start, n, freeList));
            done = true;
            break;
        }
    }
    // Every allocated range ends at or before some free cell, so a range past them all is bogus.
    if (!done && n != 0) rt::throwError("assert");
    // Once everything is free again the buffer gives itself up, unless it is flagged Managed.
    if (freeList && freeList->count == size && !has(BufferFlag::Managed)) dispose();
}

void ManagedBuffer::dispose() { mem->freeManaged(this); }

void ManagedBuffer::uploadVertexBuffer(int start, int vertices, std::span<const float> data, int dataPos) {
    mem->driver->uploadVertexBuffer(vbuf.get(), start, vertices, data, dataPos);
}

void ManagedBuffer::uploadVertexBytes(int start, int vertices, std::span<const uint8_t> data, int dataPos) {
    mem->driver->uploadVertexBytes(vbuf.get(), start, vertices, data, dataPos);
}

}  // namespace h3d::impl

QV_REFLECT(h3d::impl::ManagedBuffer, "h3d.impl.ManagedBuffer") {
    using M = h3d::impl::ManagedBuffer;
    b.field("stride", &M::stride);
    b.field("size", &M::size);
    b.field("flags", &M::flags);
}
