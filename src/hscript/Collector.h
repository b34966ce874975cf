// The collector of the script's containers: arrays, anonymous objects and maps, cells and script
// functions (which hold their captured cells), listed in rt::Containers while scripts run.
// Counted references free whatever holds no cycle; a cycle among them (an array that contains
// itself, an object whose function closes over the object) only the collector frees, by trial
// deletion: it counts the references the containers looked at hold to one another, and one whose
// reference count is higher is held from outside (a frame on an interpreter's value stack, a
// global, a waiting thread's continuation, the game, a native function, an object of a class) and
// is kept, with all it reaches; what is left is a set of cycles that nothing else holds, which it
// empties (arrays cleared, objects' fields and cells set to null, maps cleared), so that they free
// one another. docs/ARCHITECTURE.md ("Scripts") tells the whole of it.
//
// Collections are generational and incremental. One looks at the young containers (listed since
// the last one counted what was listed) once they are as many as the old (at least kFirstDue, at
// most kMinorCap); one in a few looks at all of them, once the old have doubled. Small ones
// (kAtomic candidates at most, as young ones are) count, mark and empty in one pause, with nothing
// in between; a larger one does its work in slices at the steps of the running interpreter, paid
// for by the containers listed meanwhile, and before it empties what it found, it confirms each
// connected part of it in one pause: every member's reference count equal to the references the
// part's members hold to it, so that nothing outside holds any, whatever the script did between
// the slices. What it confirmed it holds until it has emptied it, a slice at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "rt/Containers.h"
#include "rt/Value.h"

namespace hscript {

class Interp;
class Cell;

class Collector {
public:
    struct Stats {
        size_t collections = 0;  // collections ended, the sweeps at runs' ends included
        double totalMs = 0;      // the time they took
        double longestMs = 0;    // the longest pause
    };
    static const Stats& stats() noexcept;
    static void resetStats() noexcept;
    // "collections 30, total 12.4 ms, longest 1.2 ms".
    static std::string statsLine();

    // Called, as a slice of work becomes due, to hold the running interpreter's budget, so that
    // its next step calls `step` (Interp::spentStep).
    static void setDueHook(void (*hook)() noexcept) noexcept;
    static bool due() noexcept;
    // A slice of the collection in progress, or the start of one that is due. Runs only where no
    // interpreter keeps an uncounted pointer into a container: at an interpreter's step.
    static void step();
    // A run from native code ended and none is in progress: the containers it made that are still
    // alive (kAtomic at most) are swept, so that its own cycles go with it.
    static void runEnded() noexcept;
    // Ends the collection in progress at once (as an interpreter is disposed; tests).
    static void finish();

    // For tests: one slice of at most `units` units now; when no collection is in progress, it
    // begins one, of all the containers or of the young, counted and marked in slices however few
    // its candidates. `progress` tells where the collection is: its phase ("idle", "count",
    // "mark", "gather", "union", "link", "validate", "empty") and the place its cursor is at.
    static void sliceNow(int64_t units, bool all);
    struct Progress {
        const char* phase;
        size_t cursor;
    };
    static Progress progress() noexcept;
};

// One sweep, done at once: the candidates are the listed containers at places [begin, end) of
// rt::Containers' table and, with `extend`, the containers that the dropped values reach (which
// count as references found). Used by the end of a run and by Interp::dispose.
class Sweep {
public:
    Sweep(size_t begin, size_t end, bool extend);
    void dropValue(const rt::Value& v);
    void dropCell(Cell* c);
    // The cells of this interpreter's functions are dropped (dropCell) rather than held by them.
    void dropCellsOf(const Interp* in) { dropping_ = in; }
    // Frees what nothing outside holds (each container emptied, which lets its count free it);
    // the count of containers emptied.
    size_t freeUnheld();

private:
    struct Node {
        rt::Object* object;
        int32_t found;  // references from the dropped values and the candidates
        rt::ContainerKind kind;
        bool kept;
    };
    bool countListed(rt::Object* o);
    int64_t indexOf(rt::Object* o) const;
    void reach(rt::Object* o);
    template <class F>
    void each(size_t i, const F& f);

    size_t begin_, end_;
    bool extend_;
    const Interp* dropping_ = nullptr;
    std::vector<Node> nodes_;  // grows while it is walked: read by index
    std::unordered_map<rt::Object*, uint32_t> index_;
};

}  // namespace hscript
