#include "rt/SmallBlocks.h"

namespace rt::small_blocks {

thread_local Lists lists{};

namespace {
// Gives every kept block back when its thread ends; blocks freed after that go straight back.
struct Drain {
    ~Drain() {
        Lists& l = lists;
        l.closed = true;
        for (size_t c = 0; c < kClasses; c++) {
            while (Free* f = l.head[c]) {
                l.head[c] = f->next;
                ::operator delete(f);
            }
            l.count[c] = 0;
        }
    }
};
}  // namespace

void open() noexcept {
    lists.opened = true;
    static thread_local Drain drain;
    (void)drain;
}

size_t kept() noexcept {
    size_t n = 0;
    for (size_t c = 0; c < kClasses; c++) n += lists.count[c];
    return n;
}

}  // namespace rt::small_blocks
