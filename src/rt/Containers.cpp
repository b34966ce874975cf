/*
 * Grows the table of listed containers, appends to it and takes entries out without a search. An
 * object stores its place plus one, so zero means unlisted, and every move of an entry must
 * rewrite that number.
 */
#include "rt/Containers.h"

#include <cstdlib>
#include <new>

namespace rt {

void Containers::grow() {
    size_t room = room_ ? room_ * 2 : 4096;
    auto* t = static_cast<Entry*>(std::realloc(table_, room * sizeof(Entry)));
    if (!t) throw std::bad_alloc();
    table_ = t;
    room_ = room;
}

void Containers::list(Object* o, ContainerKind k) {
    if (size_ == room_) grow();
    table_[size_] = Entry{o, 0, 0, epoch_, k, 0};
    o->listedAt_ = uint32_t(++size_);
    young_++;
    if (--countdown_ <= 0 && hook_) {
        // Disarmed before the call, so containers listed while the hook runs do not call it again
        // until callAfter sets a new count.
        countdown_ = INT64_MAX;
        hook_();
    }
}

void Containers::forget(Object* o) noexcept {
    size_t i = size_t(o->listedAt_) - 1;
    o->listedAt_ = 0;
    Entry& e = table_[i];
    // Promotion leaves born alone, so an entry from an earlier epoch counts as old.
    if (e.born == epoch_) young_--;
    else old_--;
    if (i < fixed_) {
        e.object = nullptr;
        holes_++;
        return;
    }
    // The last entry fills the place; holes past fixedBelow (left while it was higher) go first.
    size_t last = size_ - 1;
    while (last > i && !table_[last].object) {
        last--;
        holes_--;
    }
    if (i != last) {
        e = table_[last];
        e.object->listedAt_ = uint32_t(i + 1);
    }
    size_ = last;
    while (size_ > fixed_ && !table_[size_ - 1].object) {
        size_--;
        holes_--;
    }
}

void Object::leaveContainers(Object* o) noexcept { Containers::forget(o); }

}  // namespace rt
