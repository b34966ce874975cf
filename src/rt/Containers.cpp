#include "rt/Containers.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

namespace rt {

void Containers::rehash(size_t room) {
    auto* t = static_cast<Entry*>(std::calloc(room, sizeof(Entry)));
    if (!t) throw std::bad_alloc();
    Entry* old = table_;
    size_t oldRoom = table_ ? mask_ + 1 : 0;
    table_ = t;
    mask_ = room - 1;
    for (size_t i = 0; i < oldRoom; i++) {
        if (!old[i].object) continue;
        size_t j = home(old[i].object);
        while (table_[j].object) j = (j + 1) & mask_;
        table_[j] = old[i];
    }
    std::free(old);
}

void Containers::list(Object* o, ContainerKind k) {
    if (!watching_) {
        watchFrees();
        watching_ = true;
    }
    if (!table_ || (size_ + 1) * 2 > mask_ + 1) rehash(table_ ? (mask_ + 1) * 2 : 1024);
    size_t i = home(o);
    for (; table_[i].object; i = (i + 1) & mask_)
        if (table_[i].object == o) return;
    table_[i] = Entry{o, k};
    if (++size_ >= due_ && hook_) hook_();
}

void Containers::forget(const Object* o) noexcept {
    size_t i = home(o);
    for (;; i = (i + 1) & mask_) {
        if (table_[i].object == o) break;
        if (!table_[i].object) return;
    }
    // Linear probing: the entries after the hole that would not be found past it move into it.
    size_t hole = i;
    for (size_t j = (i + 1) & mask_; table_[j].object; j = (j + 1) & mask_) {
        size_t h = home(table_[j].object);
        bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
        if (stays) continue;
        table_[hole] = table_[j];
        hole = j;
    }
    table_[hole] = Entry{nullptr, ContainerKind::Array};
    size_--;
}

void Containers::collected() noexcept {
    collections_++;
    due_ = size_ + std::max(kFirstDue, size_);
    // A table that held many more than the next collection will see gives most of its room back.
    size_t want = std::bit_ceil(2 * due_ + 1);
    if (table_ && mask_ + 1 > 2 * want) {
        try {
            rehash(want);
        } catch (const std::bad_alloc&) {
        }
    }
}

}  // namespace rt
