// The loop of delayed calls: one-shot calls queued for the main thread, and timed events with a
// priority. The frame loop itself runs as one of these events and never returns.
#pragma once

#include <vector>

#include "rt/Function.h"

namespace rt {

class MainEvent : public Object {
public:
    Callback<void()> f;
    int priority = 0;
    // Seconds on the monotonic clock; NaN runs on every pass.
    double nextRun = 0;
    bool isBlocking = true;
    bool stopped = false;

    // Runs the event next after `seconds` from now, or on every pass when seconds is NaN.
    void delay(double seconds);
    void stop() { stopped = true; }
};

namespace MainLoop {

// Queues a one-shot call, run at the start of the next pass (oldest first).
void runInMainThread(Callback<void()> f);
// Adds a timed event that runs on every pass until it is delayed or stopped.
Ref<MainEvent> add(Callback<void()> f, int priority = 0);
// Runs f once, `ms` milliseconds from now.
Ref<MainEvent> delay(Callback<void()> f, int ms);
// One pass: the queued calls, then the due events by priority (higher first) and due time.
// Returns false when nothing is left to run.
bool runPass();
// Repeats passes until nothing is left.
void run();
// Drops every queued call and event (tests).
void reset();
size_t pendingEvents();

}  // namespace MainLoop

// Seconds on a monotonic clock: the program's one time source (the frame clock, the delayed calls
// and the engine's frame timing read it).
double stamp();
// Replaces that clock for the whole program; null restores the system's. Play-tests step it by
// whole frames so that a scenario repeats exactly.
void setClock(double (*source)());

}  // namespace rt
