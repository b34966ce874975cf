// Deep call chains are normal here (a script loop of N steps can nest N calls), so the game runs on
// a thread with a large stack, and deep recursion checks the room left instead of crashing.
#pragma once

#include <cstddef>
#include <type_traits>

namespace rt {

// Default stack for the game thread: reserved address space, committed only as it is used.
constexpr size_t kGameStackSize = size_t(4) << 30;

// Sets the allocator's thresholds for a program that builds many growing blocks (texts, arrays).
// runWithStack calls it, so the game, its tools and tests start with it.
void tuneAllocator();

// Runs f on a thread with a stack of `bytes` and returns its result; the calling thread waits.
int runWithStack(size_t bytes, int (*f)(void* context), void* context);
// The same for any callable returning int, called in place (it lives on the caller's stack).
template <class F>
int runWithStack(size_t bytes, F&& f) {
    using Fn = std::remove_reference_t<F>;
    return runWithStack(bytes, [](void* c) -> int { return (*static_cast<Fn*>(c))(); },
                        const_cast<void*>(static_cast<const void*>(&f)));
}

// Bytes of stack left below the current frame on this thread (a large number when unknown).
size_t stackRemaining();

// Raises the runtime error "Stack overflow" when less than `margin` bytes of stack are left.
void checkStack(size_t margin = size_t(256) << 10);

}  // namespace rt
