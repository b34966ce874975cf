// The containers that scripts make (arrays and anonymous objects made by the interpreter, its
// cells and functions), listed while a script runs so that the interpreter's collector can find
// the cycles among them that nothing holds any more (hscript/Interp.cpp). The list is a hash
// table by address; a listed object leaves it as it is freed (Object's hook of every object's
// end, which the list turns on as it lists its first). The list also paces the collections: once
// the containers alive are twice as many as after the last collection (and at least kFirstDue
// more), the due hook is called at every new one until the next collection, and the running
// interpreter collects at its next step. Counting the living, not the made, leaves alone a
// script whose dropped containers their counts free: only what cycles keep makes the list grow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rt/Object.h"

namespace rt {

enum class ContainerKind : uint8_t { Array, Anon, Cell, Function };

class Containers {
public:
    // A place of the table: an empty one has no object.
    struct Entry {
        Object* object;
        ContainerKind kind;
    };
    // The fewest containers that the list grows by between two collections.
    static constexpr size_t kFirstDue = 1024;

    // Lists o, just made, while a script runs.
    static void made(Object* o, ContainerKind k) {
        if (listing_ > 0) list(o, k);
    }
    static size_t live() noexcept { return size_; }
    // The table, `room()` places, good until a container is made or freed.
    static const Entry* table() noexcept { return table_; }
    static size_t room() noexcept { return table_ ? mask_ + 1 : 0; }
    // The place of o in the table, or -1 when o is not listed.
    static int64_t find(const Object* o) noexcept {
        if (size_ == 0) return -1;
        for (size_t i = home(o);; i = (i + 1) & mask_) {
            if (table_[i].object == o) return int64_t(i);
            if (!table_[i].object) return -1;
        }
    }

    // Runs of scripts in progress; containers are listed while there is one.
    static void beginRun() noexcept { listing_++; }
    static void endRun() noexcept { listing_--; }
    // Whether the containers alive call for the next collection; `collected` sets the next bound
    // from those alive now.
    static bool due() noexcept { return size_ >= due_; }
    static void collected() noexcept;
    // Collections so far (for tests and benchmarks).
    static size_t collections() noexcept { return collections_; }
    static void setDueHook(void (*hook)() noexcept) noexcept { hook_ = hook; }

    // An object ends (called for every object once something was listed).
    static void freed(const Object* o) noexcept {
        if (size_ > 0) forget(o);
    }

private:
    static size_t home(const Object* o) noexcept {
        return size_t((uint64_t(uintptr_t(o)) * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    }
    static void list(Object* o, ContainerKind k);
    static void forget(const Object* o) noexcept;
    static void rehash(size_t room);
    static void watchFrees();  // in rt/Value.cpp, beside Object's hook

    // A plain block, never freed: objects may end as static objects are destroyed.
    static inline Entry* table_ = nullptr;
    static inline size_t mask_ = 0, size_ = 0;
    static inline int32_t listing_ = 0;
    static inline size_t due_ = kFirstDue, collections_ = 0;
    static inline void (*hook_)() noexcept = nullptr;
    static inline bool watching_ = false;
};

}  // namespace rt
