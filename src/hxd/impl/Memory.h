// The byte buffer selected for direct reads and writes (pixel conversion), with a stack so that
// selections nest. Process-wide: a selection is ended by the operation that made it.
#pragma once

#include "rt/Bytes.h"
#include "rt/Class.h"

namespace hxd::impl {

// Stands for the currently selected buffer; no fields of its own.
class MemoryReader : public rt::Object {
    QV_CLASS(MemoryReader, rt::Object)
};

class Memory : public rt::Object {
    QV_CLASS(Memory, rt::Object)
public:
    static inline std::vector<rt::Ref<rt::Bytes>> stack;
    static inline rt::Ref<rt::Bytes> current;
    static inline rt::Ref<MemoryReader> inst;

    static rt::Ref<MemoryReader> select(rt::Ref<rt::Bytes> buffer);
    static void end();
};

}  // namespace hxd::impl
