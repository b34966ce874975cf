// Stand-in for the touch pad until its issue lands: its input state and its history, so that mode
// switches can set and roll back a state, and what `Keys` reads of it (the four touch actions and
// the stick's point), which tests set.
#pragma once

#include <vector>

#include "game/Vector2.h"
#include "rt/ClassDecl.h"

class Input : public rt::Object {
    QV_CLASS(Input, rt::Object)
public:
    rt::String state;
    std::vector<rt::String> history;
    int32_t levelInits = 0;
    struct TouchAction {
        bool down = false;
        bool isPressed() const { return down; }
    };
    TouchAction action, attack, ddrUp, cancel;
    rt::Ref<Vector2> pos;  // the stick or cross point, null when untouched

    void construct() {}
    void init() { state = rt::String("GAME"); }
    void initLevel() { levelInits++; }
    void update(double) {}
    void onResize() {}
    void reset() {}
    void setInputState(const rt::String& s);
    void rollbackInputState();
    rt::Ref<Vector2> getPosWithDeadZone() const { return pos; }
};
