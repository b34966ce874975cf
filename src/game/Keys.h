// Stand-in for the action state until the input issue lands: the actions pressed this frame (set
// by tests and the play-test harness) and the game pad's held buttons.
#pragma once

#include <vector>

#include "rt/ClassDecl.h"

class Keys : public rt::Object {
    QV_CLASS(Keys, rt::Object)
public:
    struct Actions {
        bool confirm = false, attack = false, cancel = false, menu = false;
    };
    Actions pressed, down;
    std::vector<int32_t> padButtons;  // held game pad buttons
    int32_t updates = 0, resets = 0;

    void construct() {}
    void update(double) { updates++; }
    void reset();
};
