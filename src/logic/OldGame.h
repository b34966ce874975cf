// Stand-in for the retro minigame controller until its game style lands: made and dropped by the game
// object's mode switch, it keeps what it was made with and whether it was set up and disposed.
#pragma once

#include "rt/Function.h"
#include "rt/Value.h"

namespace logic {

class OldGame : public rt::Object {
public:
    rt::Value made;  // the arguments it was made with
    rt::Callback<void()> onEnd;  // what the game style calls when its episode ends
    bool initialised = false, disposed = false;
    void construct(rt::Value choice);
    void init() { initialised = true; }
    void dispose() { disposed = true; }
};

}  // namespace logic
