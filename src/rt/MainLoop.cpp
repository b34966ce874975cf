/*
 * Keeps a queue of one-shot calls and a list of timed events, and runs both in passes on the
 * thread that calls runPass. Each pass empties the queue first, then drops stopped events, sorts
 * the rest and runs those that are due by stamp. The queue and the list are function-local statics
 * shared by the functions of MainLoop.
 */
#include "rt/MainLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

namespace rt {

namespace {
double (*stampSource)() = nullptr;
}  // namespace

void setClock(double (*source)()) { stampSource = source; }

double stamp() {
    if (stampSource) return stampSource();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void MainEvent::delay(double seconds) { nextRun = std::isnan(seconds) ? NAN : stamp() + seconds; }

namespace MainLoop {

namespace {
std::deque<Callback<void()>>& calls() {
    static std::deque<Callback<void()>> q;
    return q;
}
std::vector<Ref<MainEvent>>& events() {
    static std::vector<Ref<MainEvent>> e;
    return e;
}
}  // namespace

void runInMainThread(Callback<void()> f) { calls().push_back(std::move(f)); }

Ref<MainEvent> add(Callback<void()> f, int priority) {
    Ref<MainEvent> e(new MainEvent());
    e->f = std::move(f);
    e->priority = priority;
    e->nextRun = NAN;
    events().push_back(e);
    return e;
}

Ref<MainEvent> delay(Callback<void()> f, int ms) {
    Ref<MainEvent> e(new MainEvent());
    MainEvent* raw = e.get();
    // The event is held by a raw pointer, since a Ref inside its own callback would keep it alive
    // forever; runPass holds a Ref while the callback runs.
    e->f = Callback<void()>([raw, f] {
        raw->stop();
        f();
    });
    e->delay(ms / 1000.0);
    events().push_back(e);
    return e;
}

bool runPass() {
    auto& q = calls();
    while (!q.empty()) {
        // Taken off the queue before it runs, so f may queue further calls; those still run in
        // this same pass.
        Callback<void()> f = std::move(q.front());
        q.pop_front();
        f();
    }
    auto& ev = events();
    ev.erase(std::remove_if(ev.begin(), ev.end(), [](const Ref<MainEvent>& e) { return e->stopped; }), ev.end());
    // Events that are not blocking run only while a blocking one remains in the list.
    bool blocking = std::any_of(ev.begin(), ev.end(), [](const Ref<MainEvent>& e) { return e->isBlocking; });
    if (!blocking) return false;
    // Higher priority first; then earlier due time, events without one first.
    std::stable_sort(ev.begin(), ev.end(), [](const Ref<MainEvent>& a, const Ref<MainEvent>& b) {
        if (a->priority != b->priority) return a->priority > b->priority;
        double x = std::isnan(a->nextRun) ? -INFINITY : a->nextRun;
        double y = std::isnan(b->nextRun) ? -INFINITY : b->nextRun;
        return x < y;
    });
    double now = stamp();
    auto list = ev;  // events may add or stop events while running
    for (auto& e : list) {
        if (e->stopped) continue;
        if (std::isnan(e->nextRun) || e->nextRun <= now) e->f();
    }
    return true;
}

void run() {
    while (runPass()) {
    }
}

void reset() {
    calls().clear();
    events().clear();
}

size_t pendingEvents() { return events().size(); }

}  // namespace MainLoop
}  // namespace rt
