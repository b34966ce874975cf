// The ordered list of callbacks an owner runs once per update: plain per-update callbacks,
// one-shot callbacks after a delay on the frame clock, and conditions run until they hold. The
// game has one, and so does every entity.
#pragma once

#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Function.h"

class WaitEvent : public rt::Object {
    QV_CLASS(WaitEvent, rt::Object)
public:
    struct Entry : rt::Object {
        rt::Callback<void(double)> callb;
        bool breakable = false;
        bool removed = false;  // ended during an update: swept from the list as the update ends
    };
    std::vector<rt::Ref<Entry>> updateList;
    double timeSpeed = 0;

    void construct();
    // Runs on every update until removed; never breakable.
    void add(rt::Callback<void(double)> callb);
    // Runs once when `delay` seconds of frame time (deltaT × timeSpeed) have gone by.
    void wait(double delay, rt::Callback<void()> callb, bool breakable = true);
    // Runs on every update until it returns true.
    void waitUntil(rt::Callback<bool(double)> callb, bool breakable = true);
    // Removes the first entry holding this very callback (entries made by `add`).
    void remove(const rt::Callback<void(double)>& callb);
    // Removes the breakable entries, or every entry with `all`.
    void clear(bool all = false);
    // Drops every entry, and the entries queued from then on until `open`: the queue of an
    // entity taken out of the game, which no longer runs it.
    void close();
    void open() { closed_ = false; }
    bool isClosed() const { return closed_; }
    void update(double dt);
    bool hasEvents() const;

private:
    // Ends an entry: marked during an update and swept from the list in one pass as the
    // outermost update ends, so that ending N waits in one update costs N steps, not N².
    void removeEntry(Entry* e);
    void sweep();
    int walking_ = 0;        // updates in progress (a callback may update the queue again)
    bool sweepDue_ = false;  // an entry was marked during them
    bool closed_ = false;
};
