/*
 * Keeps one selected buffer plus a stack of the outer ones, so each select needs a matching end.
 */
#include "hxd/impl/Memory.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"

namespace hxd::impl {

rt::Ref<MemoryReader> Memory::select(rt::Ref<rt::Bytes> buffer) {
    // With nothing selected, nothing is pushed, so the outermost end finds the stack empty and
    // clears the selection.
    if (current) stack.push_back(current);
    current = std::move(buffer);
    return inst;
}

void Memory::end() {
    if (stack.empty()) {
        current = nullptr;
        return;
    }
    current = std::move(stack.back());
    stack.pop_back();
}

}  // namespace hxd::impl

QV_REFLECT(hxd::impl::MemoryReader, "hxd.impl.MemoryReader") {}
QV_REFLECT(hxd::impl::Memory, "hxd.impl.Memory") {}

QV_STATIC_INIT("hxd.impl.Memory") {
    hxd::impl::Memory::stack.clear();
    hxd::impl::Memory::current = nullptr;
    hxd::impl::Memory::inst = rt::create<hxd::impl::MemoryReader>();
}
