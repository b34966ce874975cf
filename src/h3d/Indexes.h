// An index buffer of 16-bit indexes.
#pragma once

#include <span>

#include "h3d/impl/Driver.h"

namespace h3d {
namespace impl {
class MemoryManager;
}

class Indexes : public rt::Object {
    QV_CLASS(Indexes, rt::Object)
public:
    rt::Ref<impl::MemoryManager> mem;
    impl::IndexBuffer ibuf = 0;
    int count = 0;

    void construct(int count);
    void upload(std::span<const uint16_t> indexes, int start, int count, int dataPos = 0);
    // count 16-bit indexes read from the bytes at bytePos, into the buffer from index 0.
    void uploadBytes(std::span<const uint8_t> bytes, int bytePos, int count);
    void dispose();
    bool isDisposed() const noexcept { return ibuf == 0; }
    // A new buffer of `length` indexes (all of them when absent or negative), uploaded from 0.
    static rt::Ref<Indexes> alloc(std::span<const uint16_t> indexes, int start = 0, std::optional<int> length = std::nullopt);
};

}  // namespace h3d
