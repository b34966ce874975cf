#include "rt/Containers.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace rt {

void Object::unlist() noexcept { Containers::unlist(this); }

void Containers::list(Object* o, ContainerKind k) {
    if (size_ == capacity_) {
        size_t grown = std::max<size_t>(1024, capacity_ * 2);
        auto* e = static_cast<Entry*>(std::realloc(entries_, grown * sizeof(Entry)));
        if (!e) throw std::bad_alloc();
        entries_ = e;
        capacity_ = grown;
    }
    entries_[size_] = Entry{o, k};
    o->listed_ = uint32_t(++size_);
    if (++made_ >= due_ && hook_) hook_();
}

void Containers::unlist(Object* o) noexcept {
    size_t i = o->listed_ - 1;
    Entry last = entries_[--size_];
    if (i != size_) {
        entries_[i] = last;
        last.object->listed_ = uint32_t(i + 1);
    }
    o->listed_ = 0;
}

void Containers::collected() noexcept {
    made_ = 0;
    due_ = std::max(kFirstDue, size_);
    // A list that held many more than it does now gives most of its room back.
    if (capacity_ > 4 * std::max<size_t>(size_, 1024)) {
        size_t room = std::max<size_t>(1024, size_ * 2);
        if (auto* e = static_cast<Entry*>(std::realloc(entries_, room * sizeof(Entry)))) {
            entries_ = e;
            capacity_ = room;
        }
    }
}

}  // namespace rt
