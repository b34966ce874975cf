#include "h3d/Indexes.h"

#include <vector>

#include "h3d/Engine.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d {

void Indexes::construct(int count_) {
    count = count_;
    mem = Engine::CURRENT->mem;
    mem->allocIndexes(this);
}

void Indexes::upload(std::span<const uint16_t> data, int start, int n, int dataPos) {
    mem->driver->uploadIndexBuffer(ibuf, start, n, data, dataPos);
}

void Indexes::uploadBytes(std::span<const uint8_t> bytes, int bytePos, int n) {
    // The driver reads 2 n bytes from bytePos: refuse what lies outside the block.
    if (bytePos < 0 || n < 0 || size_t(bytePos) + size_t(n) * 2 > bytes.size()) rt::throwError("OutsideBounds");
    // The driver counts its start in indexes: an odd byte position reads from a copy.
    if (bytePos % 2 == 0) {
        mem->driver->uploadIndexBytes(ibuf, 0, n, bytes, bytePos / 2);
    } else {
        std::vector<uint8_t> copy(bytes.begin() + bytePos, bytes.begin() + bytePos + ptrdiff_t(n) * 2);
        mem->driver->uploadIndexBytes(ibuf, 0, n, copy, 0);
    }
}

void Indexes::dispose() {
    if (ibuf) mem->deleteIndexes(this);
}

rt::Ref<Indexes> Indexes::alloc(std::span<const uint16_t> data, int start, std::optional<int> length) {
    int n = !length || *length < 0 ? int(data.size()) : *length;
    auto i = rt::create<Indexes>(n);
    i->upload(data, 0, n, start);
    return i;
}

}  // namespace h3d

QV_REFLECT(h3d::Indexes, "h3d.Indexes") { b.field("count", &h3d::Indexes::count); }
