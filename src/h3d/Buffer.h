// A range of vertices inside a managed buffer; data too long for 16-bit indexes is split into a
// chain of parts linked through `next`.
#pragma once

#include <initializer_list>

#include "h3d/impl/ManagedBuffer.h"

namespace h3d {

// Bit n of a buffer's flags is the constructor at position n.
enum class BufferFlag { Dynamic, Triangles, Quads, Managed, RawFormat, NoAlloc };
constexpr int bit(BufferFlag f) { return 1 << int(f); }

class Buffer : public rt::Object {
    QV_CLASS(Buffer, rt::Object)
public:
    int id = 0;
    rt::Ref<impl::ManagedBuffer> buffer;
    int position = 0;  // first vertex inside the managed buffer
    int vertices = 0;
    rt::Ref<Buffer> next;
    int flags = 0;

    static inline int GUID = 0;

    void construct(int vertices, int stride, std::initializer_list<BufferFlag> flags = {});
    // The same with the flag bits already combined.
    void constructBits(int vertices, int stride, int flagBits);
    bool has(BufferFlag f) const noexcept { return flags & bit(f); }
    bool isDisposed() const noexcept { return !buffer || !buffer->vbuf; }
    void dispose();
    int totalVertices() const;
    void uploadVector(std::span<const float> data, int dataPos, int vertices, int startVertex = 0);
    void uploadBytes(std::span<const uint8_t> data, int dataPos, int vertices);

    static rt::Ref<Buffer> ofFloats(std::span<const float> data, int stride, std::initializer_list<BufferFlag> flags = {});
    static rt::Ref<Buffer> ofSubFloats(std::span<const float> data, int stride, int vertices,
                                       std::initializer_list<BufferFlag> flags = {});
};

// One buffer of a multi-buffer draw: which buffer, from which float, and the next one.
class BufferOffset : public rt::Object {
    QV_CLASS(BufferOffset, rt::Object)
public:
    int id = 0;
    rt::Ref<Buffer> buffer;
    int offset = 0;
    rt::Ref<BufferOffset> next;
    static inline int UID = 0;
    void construct(rt::Ref<Buffer> b, int offset);
    // Disposes the buffer (when there is one) and unlinks the next input.
    void dispose();
};

}  // namespace h3d

QV_ENUM(h3d::BufferFlag)
