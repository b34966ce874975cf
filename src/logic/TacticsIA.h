// Stand-in for the tactics battle controller until its game style lands: made and dropped by the
// game object's mode switch, it keeps what it was made with, whether it was set up and disposed,
// and its ally scrolls.
#pragma once

#include "rt/Function.h"
#include "rt/Value.h"

namespace logic {

class TacticsIA : public rt::Object {
public:
    rt::Value made;  // the arguments it was made with
    rt::Callback<void()> onEnd;  // what the game style calls when its episode ends
    bool initialised = false, disposed = false;
    int32_t nextAllyScrolls = 0, previousAllyScrolls = 0;
    void scrollToNextAlly() { nextAllyScrolls++; }
    void scrollToPreviousAlly() { previousAllyScrolls++; }
    void construct(rt::Value a, rt::Value b);
    void init() { initialised = true; }
    void dispose() { disposed = true; }
};

}  // namespace logic
