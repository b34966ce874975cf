// Scratch byte buffers for readers that need a whole file at once. No pooling takes place.
#pragma once

#include "rt/Bytes.h"
#include "rt/Class.h"

namespace hxd::impl {

class Tmp : public rt::Object {
    QV_CLASS(Tmp, rt::Object)
public:
    // A new zeroed buffer of exactly size bytes.
    static rt::Ref<rt::Bytes> getBytes(int size);
    // Returns a scratch buffer; nothing is kept.
    static void saveBytes(const rt::Ref<rt::Bytes>&) {}
    // Replaceable hook for low-memory situations; nothing in the engine calls it.
    static inline rt::Callback<void()> outOfMemory;
};

}  // namespace hxd::impl
