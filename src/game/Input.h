// Stand-in for the touch pad until its issue lands: its input state and its history, so that mode
// switches can set and roll back a state.
#pragma once

#include <vector>

#include "rt/ClassDecl.h"

class Input : public rt::Object {
    QV_CLASS(Input, rt::Object)
public:
    rt::String state;
    std::vector<rt::String> history;
    int32_t levelInits = 0;

    void construct() {}
    void init() { state = rt::String("GAME"); }
    void initLevel() { levelInits++; }
    void update(double) {}
    void onResize() {}
    void reset() {}
    void setInputState(const rt::String& s);
    void rollbackInputState();
};
