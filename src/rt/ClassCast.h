// A cast by the class registry, for the loops that test every entity in every step.
#pragma once

#include <type_traits>

#include "rt/Class.h"

namespace rt {

// `o` as a T when its registered class is T or derives from it, else null (T a registered class
// below O). It walks the registered bases, where dynamic_cast compares type names across the
// shared layers: many times dearer in the loops that ask it of every entity in every step.
template <class T, class O>
T* classCast(O* o) noexcept {
    static_assert(std::is_base_of_v<O, T>, "classCast: T must derive from the pointer's class");
    if (!o) return nullptr;
    const ClassInfo* c = o->getClass();
    return c && c->is(&T::staticClass()) ? static_cast<T*>(o) : nullptr;
}

}  // namespace rt
