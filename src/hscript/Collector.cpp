#include "hscript/Collector.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <typeinfo>

#include "hscript/Interp.h"
#include "rt/Array.h"
#include "rt/Map.h"

namespace hscript {

namespace {

using rt::ContainerKind;
using rt::Containers;
using Entry = rt::Containers::Entry;

// The young containers a collection of the young waits for: kNursery after one that found most
// of them dropped, so that the next looks at them while they are still near in memory; otherwise
// twice as many as the last one waited for, up to as many as the old ones (at least kFirstDue, at
// most kMinorCap).
constexpr size_t kFirstDue = 1024;
constexpr size_t kMinorCap = 16384;
constexpr size_t kNursery = 1024;
// The most candidates a collection counts, marks and empties in one pause, with no check after.
constexpr size_t kAtomic = 4096;
// Units of work (a container or a reference looked at) that each container listed during a
// collection pays for, at least kWorkPerListed, and enough that a collection of N candidates,
// about 8 N units, ends within kPaidWithin listings (while it goes on, the young pile up);
// paid every kPayEvery listings. And the bounds of a slice, in units and in time (looked at every
// kChunk units).
constexpr int64_t kWorkPerListed = 24;
constexpr int64_t kPaidWithin = 32768;
constexpr int64_t kPayEvery = 256;
constexpr int64_t kSliceMin = 4096;
constexpr int64_t kSliceMax = 32768;
constexpr int64_t kChunk = 2048;
constexpr double kSliceMs = 1.0;
constexpr uint32_t kNone = UINT32_MAX;

// Entry flags, all clear between collections.
enum : uint8_t { kMarked = 1, kGarbage = 2, kValidating = 4 };

enum class Phase : uint8_t {
    Idle,
    Count,     // compacts the region and counts the references among the candidates
    Mark,      // marks what is held from outside and what it reaches
    Gather,    // lists the unmarked (a large collection)
    Union,     // joins them into the connected parts the references make
    Link,      // links each part's members
    Validate,  // confirms each part, at once, and holds it
    Empty,     // empties what is held
};

// A marked candidate whose references from `from` on are still to be marked.
struct Gray {
    uint32_t at, from;
};

struct State {
    Phase phase = Phase::Idle;
    bool major = false, atomic = false, inSlice = false, due = false, installed = false;
    uint32_t cycleEpoch = 0;
    // The region the collection walks, [regionStart, end0) once counted; the count's read and
    // write places; where its first candidate went; the cursor of the later phases.
    size_t regionStart = 0, r = 0, w = 0, end0 = 0, candStart = SIZE_MAX, cursor = 0;
    // Where the next collection of the young starts: below it all is old.
    size_t minorStart = 0;
    size_t majorBase = kFirstDue;
    size_t minorAt = kFirstDue;  // the young the next collection of the young waits for
    size_t candidates = 0;
    int64_t rate = kWorkPerListed;  // units a container listed pays for
    int64_t debt = 0;
    size_t firstNew = SIZE_MAX;  // where the count put the first container listed after it began
    size_t scanFrom = 0;         // where the count goes on in the container it looks at
    std::vector<Gray> gray;      // marked, their references not yet all looked at
    std::vector<uint32_t> garbage, members;
    std::vector<std::pair<rt::Object*, ContainerKind>> held;  // confirmed, retained, emptied in turn
    size_t heldAt = 0;
    void (*dueHook)() noexcept = nullptr;
    Collector::Stats stats;
};

State& st() {
    static State* s = new State();  // outlives every object
    return *s;
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}
void recordPause(State& s, double ms) {
    s.stats.totalMs += ms;
    s.stats.longestMs = std::max(s.stats.longestMs, ms);
}

// ---- kinds and references ----

ContainerKind refine(Entry& e) {
    auto k = ContainerKind(uint8_t(e.kind) & 0x7f);
    const std::type_info& t = typeid(*e.object);
    bool exact = true;
    switch (k) {
        case ContainerKind::Array: exact = t == typeid(rt::Array); break;
        case ContainerKind::Anon: exact = t == typeid(rt::Anon); break;
        case ContainerKind::StringMap: exact = t == typeid(rt::StringMap); break;
        case ContainerKind::IntMap: exact = t == typeid(rt::IntMap); break;
        case ContainerKind::ObjectMap: exact = t == typeid(rt::ObjectMap); break;
        case ContainerKind::EnumMap: exact = t == typeid(rt::EnumMap); break;
        default: break;
    }
    e.kind = exact ? k : ContainerKind::Other;
    return e.kind;
}
inline ContainerKind kindOf(Entry& e) {
    return (uint8_t(e.kind) & uint8_t(ContainerKind::Unchecked)) ? refine(e) : e.kind;
}

// Calls value for every value a map of kind M holds; their count.
template <class M, class F>
size_t heldBy(rt::Object* o, const F& value) {
    size_t n = 0;
    static_cast<M*>(o)->map.forEachHeld([&](const rt::Value& v) { value(v), n++; });
    return n;
}

// Calls f for every object o holds a counted reference to; the count of references looked at.
template <class F>
[[gnu::always_inline]] inline size_t eachRef(rt::Object* o, ContainerKind k, const F& f) {
    auto value = [&](const rt::Value& v) {
        if (rt::Object* c = v.object()) f(c);
    };
    switch (k) {
        case ContainerKind::Array: {
            auto& items = static_cast<rt::Array*>(o)->items;
            for (auto& v : items) value(v);
            return items.size();
        }
        case ContainerKind::Anon: {
            auto& fields = static_cast<rt::Anon*>(o)->fields();
            for (auto& fv : fields) value(fv.second);
            return fields.size();
        }
        case ContainerKind::Cell: value(static_cast<Cell*>(o)->v); return 1;
        case ContainerKind::Function: {
            auto& cells = Interp::cellsOf(*static_cast<ScriptFunction*>(o));
            for (auto& c : cells) f(c.get());
            return cells.size();
        }
        case ContainerKind::StringMap: return heldBy<rt::StringMap>(o, value);
        case ContainerKind::IntMap: return heldBy<rt::IntMap>(o, value);
        case ContainerKind::ObjectMap: return heldBy<rt::ObjectMap>(o, value);
        case ContainerKind::EnumMap: return heldBy<rt::EnumMap>(o, value);
        default: return 0;
    }
}

// Empties a container that nothing outside holds; the count of values it let go.
size_t emptyOne(rt::Object* o, ContainerKind k) {
    switch (k) {
        case ContainerKind::Array: {
            std::vector<rt::Value> items;
            items.swap(static_cast<rt::Array*>(o)->items);
            return items.size();
        }
        case ContainerKind::Anon: {
            // The fields stay, with no value: only the values hold other objects.
            auto& fields = static_cast<rt::Anon*>(o)->fields();
            for (auto& f : fields) const_cast<rt::Value&>(f.second) = rt::Value();
            return fields.size();
        }
        case ContainerKind::Cell: static_cast<Cell*>(o)->v = rt::Value(); return 1;
        case ContainerKind::StringMap: static_cast<rt::StringMap*>(o)->map.clear(); return 1;
        case ContainerKind::IntMap: static_cast<rt::IntMap*>(o)->map.clear(); return 1;
        case ContainerKind::ObjectMap: static_cast<rt::ObjectMap*>(o)->map.clear(); return 1;
        case ContainerKind::EnumMap: static_cast<rt::EnumMap*>(o)->map.clear(); return 1;
        default: return 0;  // a function goes with its last holder, its cells emptied
    }
}

// ---- the collection's phases ----

// Candidates were listed in the epoch the collection ended as it began (a collection of the young)
// or in it and before (one of all).
bool isCandidate(const State& s, const Entry& e) {
    return s.major ? e.born <= s.cycleEpoch : e.born == s.cycleEpoch;
}

// The entry of the candidate c, or null.
[[gnu::always_inline]] inline Entry* candidateOf(const State& s, Entry* t, rt::Object* c) {
    int64_t j = Containers::find(c);
    if (j < 0) return nullptr;
    Entry& x = t[j];
    return isCandidate(s, x) ? &x : nullptr;
}

// Looks at the references o holds from the `from`th on, an array's elements or an object's fields
// up to `limit` of them (at least kChunk), other kinds whole; adds what it looked at to `units`.
// The place to go on from, or kNone once done.
template <class F>
size_t scan(rt::Object* o, ContainerKind k, size_t from, int64_t limit, const F& f, int64_t& units) {
    auto part = [&](size_t n, auto&& at) {
        size_t to = std::min(n, from + size_t(std::max(limit, kChunk)));
        for (size_t i = from; i < to; i++)
            if (rt::Object* c = at(i).object()) f(c);
        units += int64_t(to > from ? to - from : 0);
        return to < n ? to : size_t(kNone);
    };
    if (k == ContainerKind::Array) {
        auto& items = static_cast<rt::Array*>(o)->items;
        return part(items.size(), [&](size_t i) -> const rt::Value& { return items[i]; });
    }
    if (k == ContainerKind::Anon) {
        auto& fields = static_cast<rt::Anon*>(o)->fields();
        return part(fields.size(), [&](size_t i) -> const rt::Value& { return fields[i].second; });
    }
    units += int64_t(eachRef(o, k, f));
    return kNone;
}

size_t minorDueAt(const State& s) { return s.minorAt; }
bool majorDue(const State& s) {
    return Containers::old() >= 2 * s.majorBase || Containers::holes() > Containers::live() + kFirstDue;
}

void request(State& s) noexcept {
    s.due = true;
    if (s.dueHook) s.dueHook();
}

void onListed() noexcept;

void begin(State& s, bool major) {
    s.major = major;
    s.candidates = major ? Containers::live() : Containers::young();
    s.atomic = s.candidates <= kAtomic;
    s.rate = std::max(kWorkPerListed, 8 * int64_t(s.candidates) / kPaidWithin);
    // What is listed from now on is the next collection's young, none of this one's candidates.
    s.cycleEpoch = Containers::epoch();
    Containers::promote();
    s.regionStart = major ? 0 : std::min(s.minorStart, Containers::size());
    s.r = s.w = s.regionStart;
    s.candStart = s.firstNew = SIZE_MAX;
    s.scanFrom = kNone;
    s.phase = Phase::Count;
    Containers::fixBelow(s.r);
}

// Compacts the region, from r down to w, and counts the references among the candidates; it goes
// on to the end of the table as it grows, moving what was listed meanwhile without counting it.
int64_t countSlice(State& s, int64_t budget) {
    int64_t units = 0;
    Entry* t = Containers::table();  // nothing is listed meanwhile
    auto count = [&](rt::Object* c) {
        if (Entry* x = candidateOf(s, t, c)) x->found++;
    };
    for (;;) {
        if (s.scanFrom != kNone) {  // a large container, counted in parts
            Entry& e = t[s.w - 1];
            s.scanFrom = e.object ? scan(e.object, e.kind, s.scanFrom, budget - units, count, units) : kNone;
            if (s.scanFrom != kNone) break;
        }
        if (units >= budget) break;
        if (s.r >= Containers::size()) {
            Containers::truncate(s.w);
            s.end0 = s.w;
            if (s.candStart == SIZE_MAX) s.candStart = s.end0;
            if (s.firstNew == SIZE_MAX) s.firstNew = s.end0;
            s.cursor = s.regionStart;
            s.phase = Phase::Mark;
            Containers::fixBelow(s.end0);
            return units;
        }
        units++;
        if (!t[s.r].object) {
            Containers::holeClosed();
            s.r++;
            continue;
        }
        if (s.r != s.w) Containers::moveDown(s.r, s.w);
        Entry& e = t[s.w];
        s.w++;
        s.r++;
        if (!isCandidate(s, e)) {
            if (s.firstNew == SIZE_MAX && e.born > s.cycleEpoch) s.firstNew = s.w - 1;
            continue;
        }
        if (s.candStart == SIZE_MAX) s.candStart = s.w - 1;
        s.scanFrom = scan(e.object, kindOf(e), 0, budget - units, count, units);
        if (s.scanFrom != kNone) break;
    }
    Containers::fixBelow(s.r);
    return units;
}

int64_t markSlice(State& s, int64_t budget) {
    int64_t units = 0;
    Entry* t = Containers::table();
    auto mark = [&](rt::Object* c) {
        Entry* x = candidateOf(s, t, c);
        if (x && !(x->flags & kMarked)) {
            x->flags |= kMarked;
            s.gray.push_back(Gray{uint32_t(x - t), 0});
        }
    };
    while (units < budget) {
        if (!s.gray.empty()) {
            Gray g = s.gray.back();
            s.gray.pop_back();
            units++;
            Entry& e = t[g.at];
            if (!e.object) continue;
            size_t next = scan(e.object, e.kind, g.from, budget - units, mark, units);
            if (next != kNone) s.gray.push_back(Gray{g.at, uint32_t(next)});
            continue;
        }
        if (s.cursor >= s.end0) {
            s.cursor = s.regionStart;
            s.phase = Phase::Gather;
            break;
        }
        Entry& e = t[s.cursor];
        if (e.object && isCandidate(s, e)) {
            int32_t rc = e.object->refCount();
            // Held from outside: a reference count past the references found. A count of 0 is
            // an object no handle has adopted yet, which only a plain pointer holds.
            if (!(e.flags & kMarked) && (e.kind == ContainerKind::Other || rc <= 0 || uint32_t(rc) > e.found)) {
                e.flags |= kMarked;
                s.gray.push_back(Gray{uint32_t(s.cursor), 0});
            }
            e.found = 0;
        }
        s.cursor++;
        units++;
    }
    return units;
}

void hold(State& s, Entry& e) {
    e.object->retain();
    s.held.emplace_back(e.object, e.kind);
}

// After a pause that counted and marked with nothing in between: the unmarked are cycles that
// nothing else holds.
int64_t takeUnmarked(State& s) {
    Entry* t = Containers::table();
    for (size_t i = s.regionStart; i < s.end0; i++) {
        Entry& e = t[i];
        if (!e.object || !isCandidate(s, e)) continue;
        if (!(e.flags & kMarked)) hold(s, e);
        e.flags = 0;
    }
    s.heldAt = 0;
    s.phase = Phase::Empty;
    return int64_t(s.end0 - s.regionStart);
}

int64_t gatherSlice(State& s, int64_t budget) {
    int64_t units = 0;
    Entry* t = Containers::table();
    for (; units < budget && s.cursor < s.end0; s.cursor++, units++) {
        Entry& e = t[s.cursor];
        if (!e.object || !isCandidate(s, e)) continue;
        if (e.flags & kMarked) {
            e.flags = 0;
            continue;
        }
        e.flags = kGarbage;
        e.aux = uint32_t(s.cursor);
        e.found = kNone;
        s.garbage.push_back(uint32_t(s.cursor));
    }
    if (s.cursor >= s.end0) {
        s.cursor = 0;
        s.phase = Phase::Union;
    }
    return units;
}

uint32_t rootOf(Entry* t, uint32_t i) {
    while (t[i].aux != i) {
        t[i].aux = t[t[i].aux].aux;
        i = t[i].aux;
    }
    return i;
}

// Walks the list of the unmarked from the cursor, f(place) giving the units it took beyond one;
// past its end the collection goes on to `next`.
template <class F>
int64_t overGarbage(State& s, int64_t budget, Phase next, const F& f) {
    int64_t units = 0;
    for (; units < budget && s.cursor < s.garbage.size(); s.cursor++) units += 1 + f(s.garbage[s.cursor]);
    if (s.cursor >= s.garbage.size()) {
        s.cursor = 0;
        s.phase = next;
    }
    return units;
}

int64_t unionSlice(State& s, int64_t budget) {
    Entry* t = Containers::table();
    return overGarbage(s, budget, Phase::Link, [&](uint32_t i) -> int64_t {
        if (!t[i].object) return 0;
        return int64_t(eachRef(t[i].object, t[i].kind, [&](rt::Object* c) {
            int64_t j = Containers::find(c);
            if (j < 0 || size_t(j) >= s.end0 || !(t[j].flags & kGarbage)) return;
            uint32_t a = rootOf(t, i), b = rootOf(t, uint32_t(j));
            if (a != b) t[std::max(a, b)].aux = std::min(a, b);
        }));
    });
}

int64_t linkSlice(State& s, int64_t budget) {
    Entry* t = Containers::table();
    return overGarbage(s, budget, Phase::Validate, [&](uint32_t i) -> int64_t {
        uint32_t root = rootOf(t, i);
        t[i].aux = root;
        if (root != i) {
            t[i].found = t[root].found;
            t[root].found = i;
        }
        return 0;
    });
}

// Confirms the part rooted at i in one pause, and holds it when it is one.
int64_t validate(State& s, Entry* t, uint32_t i) {
    auto& m = s.members;
    m.clear();
    bool whole = true;
    for (uint32_t k = i; k != kNone; k = t[k].found) {
        m.push_back(k);
        whole = whole && t[k].object;
    }
    int64_t units = int64_t(m.size());
    if (whole) {
        for (uint32_t k : m) {
            t[k].found = 0;
            t[k].flags = kValidating;
        }
        for (uint32_t k : m)
            units += int64_t(eachRef(t[k].object, t[k].kind, [&](rt::Object* c) {
                int64_t j = Containers::find(c);
                if (j >= 0 && size_t(j) < s.end0 && (t[j].flags & kValidating)) t[j].found++;
            }));
        for (uint32_t k : m) {
            int32_t rc = t[k].object->refCount();
            whole = whole && rc > 0 && uint32_t(rc) == t[k].found;
        }
    }
    for (uint32_t k : m) {
        if (whole) hold(s, t[k]);
        t[k].found = 0;
        t[k].aux = 0;
        t[k].flags = 0;
    }
    return units;
}

int64_t validateSlice(State& s, int64_t budget) {
    Entry* t = Containers::table();
    int64_t units = overGarbage(s, budget, Phase::Empty, [&](uint32_t i) -> int64_t {
        return t[i].aux == i && (t[i].flags & kGarbage) ? validate(s, t, i) : 0;
    });
    if (s.phase == Phase::Empty) {
        s.garbage.clear();
        s.heldAt = 0;
    }
    return units;
}

void end(State& s) {
    if (s.major) s.majorBase = std::max(kFirstDue, Containers::old());
    size_t most = std::max(kFirstDue, std::min(Containers::old(), kMinorCap));
    s.minorAt = s.held.size() * 2 >= s.candidates ? kNursery : std::min(2 * s.minorAt, most);
    s.held.clear();
    s.heldAt = 0;
    s.phase = Phase::Idle;
    s.minorStart = std::min(s.firstNew, s.major ? s.end0 : s.candStart);
    Containers::fixBelow(s.minorStart);
    Containers::collected();
    s.stats.collections++;
    s.debt = 0;
    // The lists keep their room: freeing a large block has the allocator gather every small one
    // freed since, which the emptying just made by the thousand.
}

int64_t emptySlice(State& s, int64_t budget) {
    int64_t units = 0;
    while (units < budget && s.heldAt < s.held.size()) {
        auto [o, k] = s.held[s.heldAt++];
        units += 1 + int64_t(emptyOne(o, k));
        o->release();
    }
    if (s.heldAt >= s.held.size()) end(s);
    return units;
}

int64_t phaseSlice(State& s, int64_t budget) {
    switch (s.phase) {
        case Phase::Count: return countSlice(s, budget);
        case Phase::Mark: return markSlice(s, budget);
        case Phase::Gather: return s.atomic ? takeUnmarked(s) : gatherSlice(s, budget);
        case Phase::Union: return unionSlice(s, budget);
        case Phase::Link: return linkSlice(s, budget);
        case Phase::Validate: return validateSlice(s, budget);
        case Phase::Empty: return emptySlice(s, budget);
        case Phase::Idle: break;
    }
    return 0;
}

// Runs the collection for `budget` units, or to its end; the units done.
int64_t run(State& s, int64_t budget, Clock::time_point t0) {
    int64_t units = 0;
    // A small collection counts, marks, takes what is left unmarked as it is (nothing came in
    // between) and empties it, all at once, while it is near in memory; a larger one stops at the
    // budget or the time.
    bool atOnce = s.atomic;
    while (s.phase != Phase::Idle) {
        if (!atOnce && units >= budget) break;
        units += phaseSlice(s, atOnce ? INT64_MAX : std::min(kChunk, budget - units));
        if (!atOnce && msSince(t0) > kSliceMs) break;
    }
    return units;
}

void onListed() noexcept {
    State& s = st();
    if (s.phase == Phase::Idle && !s.inSlice) {
        size_t at = minorDueAt(s), young = Containers::young();
        if (young < at) {
            Containers::callAfter(int64_t(at - young), &onListed);
            return;
        }
    } else {
        s.debt += s.rate * kPayEvery;
    }
    if (!s.inSlice) request(s);
    Containers::callAfter(kPayEvery, &onListed);
}

}  // namespace

// ---- the collector ----

const Collector::Stats& Collector::stats() noexcept { return st().stats; }
void Collector::resetStats() noexcept { st().stats = Stats(); }

std::string Collector::statsLine() {
    const Stats& s = st().stats;
    char line[128];
    std::snprintf(line, sizeof line, "collections %zu, total %.1f ms, longest %.1f ms", s.collections, s.totalMs,
                  s.longestMs);
    return line;
}

void Collector::setDueHook(void (*hook)() noexcept) noexcept {
    State& s = st();
    s.dueHook = hook;
    if (!s.installed) {
        s.installed = true;
        Containers::callAfter(int64_t(kFirstDue), &onListed);
    }
}

bool Collector::due() noexcept { return st().due; }

void Collector::step() {
    State& s = st();
    s.due = false;
    if (s.inSlice) return;
    if (s.phase == Phase::Idle) {
        if (Containers::young() < minorDueAt(s)) return;
        begin(s, majorDue(s));
    }
    Clock::time_point t0 = Clock::now();
    s.inSlice = true;
    int64_t done = 0;
    try {
        done = run(s, std::clamp(s.debt, kSliceMin, kSliceMax), t0);
    } catch (...) {
        s.inSlice = false;
        recordPause(s, msSince(t0));
        throw;
    }
    s.inSlice = false;
    recordPause(s, msSince(t0));
    s.debt = std::max<int64_t>(0, s.debt - done);
    if (s.phase != Phase::Idle && s.debt > 0) request(s);
}

void Collector::finish() {
    State& s = st();
    if (s.phase == Phase::Idle || s.inSlice) return;
    Clock::time_point t0 = Clock::now();
    s.inSlice = true;
    try {
        while (s.phase != Phase::Idle) phaseSlice(s, INT64_MAX);
    } catch (...) {
        s.inSlice = false;
        throw;
    }
    s.inSlice = false;
    recordPause(s, msSince(t0));
}

void Collector::sliceNow(int64_t units, bool all) {
    State& s = st();
    if (s.inSlice) return;
    if (s.phase == Phase::Idle) {
        begin(s, all);
        s.atomic = false;
    }
    Clock::time_point t0 = Clock::now();
    s.inSlice = true;
    try {
        while (s.phase != Phase::Idle && units > 0) units -= std::max<int64_t>(1, phaseSlice(s, units));
    } catch (...) {
        s.inSlice = false;
        throw;
    }
    s.inSlice = false;
    recordPause(s, msSince(t0));
}

Collector::Progress Collector::progress() noexcept {
    static const char* names[] = {"idle", "count", "mark", "gather", "union", "link", "validate", "empty"};
    const State& s = st();
    return Progress{names[int(s.phase)], s.phase == Phase::Count ? s.r : s.cursor};
}

void Collector::runEnded() noexcept {
    size_t from = Containers::runStart(), to = Containers::size();
    if (from >= to || to - from > kAtomic) return;
    State& s = st();
    if (s.inSlice) return;
    Clock::time_point t0 = Clock::now();
    try {
        Sweep sweep(from, to, false);
        sweep.freeUnheld();
    } catch (...) {  // no room for the sweep: the collections will come to it
    }
    s.stats.collections++;
    recordPause(s, msSince(t0));
}

// ---- one sweep at once ----

Sweep::Sweep(size_t begin, size_t end, bool extend) : begin_(begin), end_(end), extend_(extend) {
    Entry* t = Containers::table();
    nodes_.reserve(end - begin);
    for (size_t i = begin; i < end; i++) {
        // Empty places count as kept, as does a container of a kind of its own.
        if (t[i].object) {
            ContainerKind k = kindOf(t[i]);
            nodes_.push_back(Node{t[i].object, 0, k, k == ContainerKind::Other});
        } else {
            nodes_.push_back(Node{nullptr, 0, ContainerKind::Other, true});
        }
    }
}

void Sweep::dropValue(const rt::Value& v) { reach(v.object()); }

void Sweep::dropCell(Cell* c) { reach(c); }

// The listed node of o, counted once more; false when o is not among the listed candidates.
bool Sweep::countListed(rt::Object* o) {
    int64_t at = Containers::find(o);
    if (at < int64_t(begin_) || at >= int64_t(end_)) return false;
    nodes_[size_t(at) - begin_].found++;
    return true;
}

int64_t Sweep::indexOf(rt::Object* o) const {
    int64_t at = Containers::find(o);
    if (at >= int64_t(begin_) && at < int64_t(end_)) return at - int64_t(begin_);
    if (index_.empty()) return -1;
    auto it = index_.find(o);
    return it == index_.end() ? -1 : int64_t(it->second);
}

namespace {
// The kind of a container that is not listed, by its exact class; Other for anything else.
ContainerKind kindByClass(rt::Object* o) {
    const std::type_info& t = typeid(*o);
    if (t == typeid(rt::Array)) return ContainerKind::Array;
    if (t == typeid(rt::Anon)) return ContainerKind::Anon;
    if (t == typeid(Cell)) return ContainerKind::Cell;
    if (t == typeid(ScriptFunction)) return ContainerKind::Function;
    if (t == typeid(rt::StringMap)) return ContainerKind::StringMap;
    if (t == typeid(rt::IntMap)) return ContainerKind::IntMap;
    if (t == typeid(rt::ObjectMap)) return ContainerKind::ObjectMap;
    if (t == typeid(rt::EnumMap)) return ContainerKind::EnumMap;
    return ContainerKind::Other;
}
}  // namespace

// A reference to o: counted when o is a listed candidate; extending, an unlisted container becomes
// a candidate too (listed ones outside the places are not).
void Sweep::reach(rt::Object* o) {
    if (!o || countListed(o) || !extend_ || Containers::find(o) >= 0) return;
    auto [it, fresh] = index_.try_emplace(o, uint32_t(nodes_.size()));
    if (!fresh) {
        nodes_[it->second].found++;
        return;
    }
    ContainerKind k = kindByClass(o);
    if (k == ContainerKind::Other) {
        index_.erase(it);
        return;
    }
    nodes_.push_back(Node{o, 1, k, false});
}

template <class F>
void Sweep::each(size_t i, const F& f) {
    Node n = nodes_[i];  // a copy: nodes_ grows while it is walked
    if (!n.object || n.kind == ContainerKind::Other) return;
    if (n.kind == ContainerKind::Function && dropping_ && static_cast<ScriptFunction*>(n.object)->owner() == dropping_)
        return;
    eachRef(n.object, n.kind, f);
}

size_t Sweep::freeUnheld() {
    if (nodes_.empty()) return 0;
    for (size_t i = 0; i < nodes_.size(); i++) each(i, [this](rt::Object* c) { reach(c); });
    // What is held from outside is kept, with all it reaches. A count of 0 is an object no handle
    // has adopted yet, which only a plain pointer holds.
    std::vector<uint32_t> work;
    for (size_t i = 0; i < nodes_.size(); i++) {
        if (nodes_[i].kept) continue;
        int32_t rc = nodes_[i].object->refCount();
        if (rc > 0 && rc <= nodes_[i].found) continue;
        nodes_[i].kept = true;
        work.push_back(uint32_t(i));
        while (!work.empty()) {
            size_t k = work.back();
            work.pop_back();
            each(k, [&](rt::Object* c) {
                int64_t j = indexOf(c);
                if (j >= 0 && !nodes_[size_t(j)].kept) {
                    nodes_[size_t(j)].kept = true;
                    work.push_back(uint32_t(j));
                }
            });
        }
    }
    // Held while they are emptied, so that each is freed once all are.
    std::vector<rt::Ref<rt::Object>> gone;
    for (auto& n : nodes_)
        if (!n.kept) gone.push_back(rt::Ref<rt::Object>(n.object));
    for (auto& n : nodes_)
        if (!n.kept) emptyOne(n.object, n.kind);
    return gone.size();
}

}  // namespace hscript

