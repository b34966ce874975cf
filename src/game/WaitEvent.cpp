#include "game/WaitEvent.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "hxd/Timer.h"
#include "rt/Reflect.h"

QV_REFLECT(WaitEvent, "WaitEvent") {
    b.constructor<>();
    b.field("timeSpeed", &WaitEvent::timeSpeed);
    b.method("add", &WaitEvent::add);
    b.method("wait", &WaitEvent::wait);
    b.method("waitUntil", &WaitEvent::waitUntil);
    b.method("remove", &WaitEvent::remove);
    b.method("clear", &WaitEvent::clear);
    b.method("update", &WaitEvent::update);
    b.method("hasEvents", &WaitEvent::hasEvents);
}

void WaitEvent::construct() { timeSpeed = 1.0; }

void WaitEvent::add(rt::Callback<void(double)> callb) {
    if (closed_) return;
    auto e = rt::create<Entry>();
    e->callb = std::move(callb);
    updateList.push_back(e);
}

void WaitEvent::removeEntry(Entry* e) {
    e->removed = true;
    if (walking_ > 0) {
        sweepDue_ = true;
        return;
    }
    sweep();
}

void WaitEvent::sweep() {
    sweepDue_ = false;
    updateList.erase(std::remove_if(updateList.begin(), updateList.end(), [](const rt::Ref<Entry>& e) { return e->removed; }),
                     updateList.end());
}

bool WaitEvent::hasEvents() const {
    for (auto& e : updateList)
        if (!e->removed) return true;
    return false;
}

void WaitEvent::wait(double delay, rt::Callback<void()> callb, bool breakable) {
    if (closed_) return;
    auto e = rt::create<Entry>();
    e->breakable = breakable;
    Entry* self = e.get();
    // A NaN delay would never count below 0: it waits as a delay of 0 does.
    if (std::isnan(delay)) delay = 0;
    // The step is not used: the countdown runs on the frame clock.
    e->callb = [this, self, delay, callb](double) mutable {
        delay -= hxd::Timer::deltaT * timeSpeed;
        if (delay < 0) {
            rt::Ref<Entry> keep(self);
            removeEntry(self);
            callb();
        }
    };
    updateList.push_back(e);
}

void WaitEvent::waitUntil(rt::Callback<bool(double)> callb, bool breakable) {
    if (closed_) return;
    auto e = rt::create<Entry>();
    e->breakable = breakable;
    Entry* self = e.get();
    e->callb = [this, self, callb](double dt) {
        rt::Ref<Entry> keep(self);
        bool done = false;
        try {
            done = callb(dt);
        } catch (...) {
            // A condition that fails would fail again on every update, holding the queue's later
            // entries for good: its wait ends with the one failure.
            removeEntry(self);
            throw;
        }
        if (done) removeEntry(self);
    };
    updateList.push_back(e);
}

void WaitEvent::remove(const rt::Callback<void(double)>& callb) {
    for (size_t i = 0; i < updateList.size(); i++)
        if (!updateList[i]->removed && updateList[i]->callb == callb) {
            updateList.erase(updateList.begin() + long(i));
            return;
        }
}

void WaitEvent::clear(bool all) {
    for (size_t i = updateList.size(); i-- > 0;)
        if (all || updateList[i]->breakable) updateList.erase(updateList.begin() + long(i));
}

void WaitEvent::close() {
    closed_ = true;
    // An update under way walks a copy: what it has not reached yet must not run either.
    for (auto& e : updateList) e->removed = true;
    clear(true);
}

void WaitEvent::update(double dt) {
    if (updateList.empty()) return;
    // The entries ended meanwhile are swept as the outermost update ends, however it ends; a
    // callback may drop the last other hold on the queue.
    rt::Ref<WaitEvent> keep(this);
    struct Walk {
        WaitEvent& q;
        explicit Walk(WaitEvent& w) : q(w) { q.walking_++; }
        ~Walk() {
            if (--q.walking_ == 0 && q.sweepDue_) q.sweep();
        }
    } walk(*this);
    // Callbacks may add and remove entries: walk a copy, passing over the entries that ended
    // since it was taken (in an update that a callback ran). A short list (an entity's few waits,
    // every frame) is copied on the stack, not the heap.
    constexpr size_t kShort = 8;
    if (updateList.size() <= kShort) {
        std::array<rt::Ref<Entry>, kShort> copy;
        size_t n = updateList.size();
        std::copy(updateList.begin(), updateList.end(), copy.begin());
        for (size_t i = 0; i < n; i++)
            if (!copy[i]->removed) copy[i]->callb(dt);
        for (size_t i = 0; i < n; i++) copy[i] = nullptr;  // let go in the list's order, as the vector did
        return;
    }
    std::vector<rt::Ref<Entry>> copy = updateList;
    for (auto& e : copy)
        if (!e->removed) e->callb(dt);
}
