// The containers that scripts make (arrays, anonymous objects, and the interpreter's cells and
// functions), listed while a script runs so that the interpreter's collector can find the cycles
// among them that nothing holds any more (hscript/Interp.cpp). A listed object knows its place
// in the list, so that it leaves the list in constant time as it is freed. The list also paces
// the collections: once the containers listed since the last collection pass as many as were
// alive after it (and at least kFirstDue), the due hook is called at every new one until the next
// collection, and the running interpreter collects at its next step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rt/Object.h"

namespace rt {

enum class ContainerKind : uint8_t { Array, Anon, Cell, Function };

class Containers {
public:
    struct Entry {
        Object* object;
        ContainerKind kind;
    };
    // The fewest containers made between two collections.
    static constexpr size_t kFirstDue = 4096;

    // Lists o, as it is made, while a script runs.
    static void made(Object* o, ContainerKind k) {
        if (listing_ > 0) list(o, k);
    }
    // The containers listed now, in no order; good until one is made or freed.
    static const Entry* begin() noexcept { return entries_; }
    static size_t live() noexcept { return size_; }
    // 1 + the place of o in the list, 0 when o is not listed.
    static uint32_t slotOf(const Object* o) noexcept { return o->listed_; }

    // Runs of scripts in progress; containers are listed while there is one.
    static void beginRun() noexcept { listing_++; }
    static void endRun() noexcept { listing_--; }
    // Whether the containers made since the last collection call for the next one; `collected`
    // starts the count again from those alive now.
    static bool due() noexcept { return made_ >= due_; }
    static void collected() noexcept;
    static void setDueHook(void (*hook)() noexcept) noexcept { hook_ = hook; }

private:
    friend class Object;
    static void list(Object* o, ContainerKind k);
    static void unlist(Object* o) noexcept;

    // A plain block, never freed: objects may leave the list as static objects are destroyed.
    static inline Entry* entries_ = nullptr;
    static inline size_t size_ = 0, capacity_ = 0;
    static inline int32_t listing_ = 0;
    static inline size_t made_ = 0, due_ = kFirstDue;
    static inline void (*hook_)() noexcept = nullptr;
};

}  // namespace rt
