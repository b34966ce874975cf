// Blocks for small objects, kept by size on free lists of the thread that freed them. Scripts make
// and drop cells, closures and records by the hundred thousand, and the collector frees a
// thousand of them at once: the general allocator keeps only a few of each size at hand and sorts
// the rest into its bins, which costs more than the script's own work. A block freed here is
// handed out again for the next object of its size, up to kKeptBytes of each size; past that,
// and for larger objects, the general allocator serves.
//
// Under the address sanitizer every object goes to the general allocator, so that a use after a
// free is still found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace rt::small_blocks {

#if defined(__SANITIZE_ADDRESS__)
#define QV_SMALL_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_SMALL_BLOCKS 0
#endif
#endif
#ifndef QV_SMALL_BLOCKS
#define QV_SMALL_BLOCKS 1
#endif

constexpr size_t kStep = 16, kLargest = 256, kClasses = kLargest / kStep;
constexpr size_t kKeptBytes = 256 << 10;

struct Free {
    Free* next;
};

// A thread's lists. Plain data, so that it stays readable after the thread's destructors ran:
// `closed` then sends every block back to the general allocator.
struct Lists {
    Free* head[kClasses];
    uint32_t count[kClasses];
    bool opened, closed;
};

extern thread_local Lists lists;
void open() noexcept;  // registers the lists' draining at the thread's end

inline void* take(size_t n) {
#if QV_SMALL_BLOCKS
    if (n - 1 < kLargest) {
        size_t c = (n - 1) / kStep;
        Lists& l = lists;
        if (Free* f = l.head[c]) {
            l.head[c] = f->next;
            l.count[c]--;
            return f;
        }
        return ::operator new((c + 1) * kStep);
    }
#endif
    return ::operator new(n);
}

inline void give(void* p, size_t n) noexcept {
#if QV_SMALL_BLOCKS
    if (p && n - 1 < kLargest) {
        size_t c = (n - 1) / kStep;
        Lists& l = lists;
        if (!l.opened) open();
        if (!l.closed && l.count[c] < kKeptBytes / ((c + 1) * kStep)) {
            Free* f = static_cast<Free*>(p);
            f->next = l.head[c];
            l.head[c] = f;
            l.count[c]++;
            return;
        }
    }
#endif
    ::operator delete(p);
}

// The blocks on this thread's lists (a test looks at it).
size_t kept() noexcept;

}  // namespace rt::small_blocks
