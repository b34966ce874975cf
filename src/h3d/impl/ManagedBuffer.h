// One GL vertex buffer of a fixed stride, with a list of free vertex ranges from which buffers
// take their places.
#pragma once

#include <initializer_list>

#include "h3d/impl/Driver.h"

namespace h3d {
enum class BufferFlag;
}

namespace h3d::impl {

class MemoryManager;

class FreeCell : public rt::Object {
public:
    int pos = 0, count = 0;
    rt::Ref<FreeCell> next;
    FreeCell(int p, int c, rt::Ref<FreeCell> n) : pos(p), count(c), next(std::move(n)) {}
};

class ManagedBuffer : public rt::Object {
    QV_CLASS(ManagedBuffer, rt::Object)
public:
    rt::Ref<MemoryManager> mem;
    int stride = 0;
    int size = 0;
    int flags = 0;
    rt::Ref<VertexBufferHandle> vbuf;
    rt::Ref<FreeCell> freeList;
    rt::Ref<ManagedBuffer> next;

    void construct(int stride, int size, std::initializer_list<BufferFlag> flags = {});
    ~ManagedBuffer() override;
    bool has(BufferFlag f) const noexcept;
    // First vertex of a free range of count vertices starting at a multiple of align, or -1.
    int allocPosition(int count, int align);
    bool allocBuffer(Buffer* b);
    void freeBuffer(Buffer* b);
    void dispose();
    void uploadVertexBuffer(int start, int vertices, std::span<const float> data, int dataPos = 0);
    void uploadVertexBytes(int start, int vertices, std::span<const uint8_t> data, int dataPos = 0);
};

}  // namespace h3d::impl
