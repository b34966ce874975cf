// The containers that scripts make, listed while a script runs so that the script's collector
// (hscript/Collector.h) can find the cycles among them that nothing holds any more: arrays,
// anonymous objects and maps, listed by their constructors (whoever makes them: the interpreter,
// a method of a value kind, a function of the game), and the interpreter's cells and functions.
// The list is a table whose places the objects know (Object::listedAt_), so that finding one
// costs nothing and an object leaves it as it ends. An entry below `fixedBelow` keeps its place
// when its object ends (it leaves a hole, which the collector's next pass over it closes); above
// it, the last entry fills the place. Each entry carries the epoch it was listed in: the
// collector ends an epoch as it has counted what is listed (`promote`), so that what is listed
// since is young, which the collector looks at more often than the old.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rt/Object.h"

namespace rt {

// What a listed container is. The kinds the runtime's constructors list start `Unchecked`: a
// class derived from them is listed by their constructor too, and the collector tells it apart
// (as `Other`: not looked into, never emptied) the first time it meets it.
enum class ContainerKind : uint8_t {
    Array,
    Anon,
    StringMap,
    IntMap,
    ObjectMap,
    EnumMap,
    Cell,
    Function,
    Other,
    Unchecked = 0x80,
};
constexpr ContainerKind operator|(ContainerKind a, ContainerKind b) {
    return ContainerKind(uint8_t(a) | uint8_t(b));
}

class Containers {
public:
    struct Entry {
        Object* object;  // null: a hole, left by an object that ended
        // The collector's own: zero between its collections.
        uint32_t found;
        uint32_t aux;
        uint32_t born;  // the epoch it was listed in
        ContainerKind kind;
        uint8_t flags;
    };

    // Lists o, just made, while a script runs.
    static void made(Object* o, ContainerKind k) {
        if (listing_ > 0 && !o->listedAt_) list(o, k);
    }
    // The place of o, or -1 when it is not listed.
    static int64_t find(const Object* o) noexcept { return int64_t(o->listedAt_) - 1; }

    // The table: places [0, size()), good until a container is made (which may move it).
    static Entry* table() noexcept { return table_; }
    static size_t size() noexcept { return size_; }
    // Containers listed and alive: young ones are listed in the current epoch.
    static size_t live() noexcept { return young_ + old_; }
    static size_t young() noexcept { return young_; }
    static size_t old() noexcept { return old_; }
    // Holes below fixedBelow.
    static size_t holes() noexcept { return holes_; }
    static uint32_t epoch() noexcept { return epoch_; }

    // Runs of scripts in progress; containers are listed while there is one. endRun tells whether
    // the run that ends was the outermost; `runStart` is the table's size when it began.
    static void beginRun() noexcept {
        if (listing_++ == 0) runStart_ = size_;
    }
    static bool endRun() noexcept { return --listing_ == 0; }
    static bool running() noexcept { return listing_ > 0; }
    static size_t runStart() noexcept { return runStart_; }

    // The collector's side. Ends the epoch: everything listed now is old.
    static void promote() noexcept {
        old_ += young_;
        young_ = 0;
        epoch_++;
    }
    static void fixBelow(size_t at) noexcept { fixed_ = at; }
    // Moves the entry at `from` down to `to`, a hole or a place emptied by an earlier move; `from`
    // is left empty. The caller closes the places past its last move with `truncate`.
    static void moveDown(size_t from, size_t to) noexcept {
        table_[to] = table_[from];
        table_[to].object->listedAt_ = uint32_t(to + 1);
        table_[from].object = nullptr;
    }
    static void holeClosed() noexcept { holes_--; }
    static void truncate(size_t n) noexcept { size_ = n; }
    // Calls the hook once n more containers were listed (the collector's pacing).
    static void callAfter(int64_t n, void (*hook)() noexcept) noexcept {
        countdown_ = n;
        hook_ = hook;
    }
    // Collections so far (for tests and benchmarks).
    static size_t collections() noexcept { return collections_; }
    static void collected() noexcept { collections_++; }

private:
    friend class Object;
    static void list(Object* o, ContainerKind k);
    static void grow();
    static void forget(Object* o) noexcept;

    // A plain block, never freed: objects may end as static objects are destroyed.
    static inline Entry* table_ = nullptr;
    static inline size_t size_ = 0, room_ = 0, fixed_ = 0, holes_ = 0;
    static inline size_t young_ = 0, old_ = 0;
    static inline uint32_t epoch_ = 1;
    static inline int32_t listing_ = 0;
    static inline size_t runStart_ = 0;
    static inline int64_t countdown_ = INT64_MAX;
    static inline void (*hook_)() noexcept = nullptr;
    static inline size_t collections_ = 0;
};

}  // namespace rt
