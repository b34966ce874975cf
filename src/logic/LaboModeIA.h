// Stand-in for the laboratory battle controller until its game style lands: made and dropped by the
// game object's mode switch, it keeps what it was made with, whether it was set up and disposed,
// and its ally switches.
#pragma once

#include <vector>

#include "rt/Function.h"
#include "rt/Value.h"

namespace logic {

class LaboModeIA : public rt::Object {
public:
    rt::Value made;  // the arguments it was made with
    rt::Callback<void()> onEnd;  // what the game style calls when its episode ends
    std::vector<rt::String> actionLog;
    bool initialised = false, disposed = false;
    std::vector<bool> allySwitches;  // forward or back, in order
    void switchAllies(bool forward) { allySwitches.push_back(forward); }
    void construct(rt::Value enemies, bool flag);
    void init() { initialised = true; }
    void dispose() { disposed = true; }
};

}  // namespace logic
