// Keyboard state: for every key code (and the pointer buttons 0-4 and the wheel 5-6) the frame in
// which it last went down (positive stamp) or up (negative stamp). A stamp is the engine's frame
// count + 1: events arrive before the frame begins, so they belong to the frame about to run.
// Presses are also numbered in the order they came: a reader that keeps the number of the last press
// it saw finds every press since, one already released included (a quick tap between two frames).
#pragma once

#include <cstdint>
#include <vector>

#include "hxd/Event.h"
#include "rt/Function.h"

namespace hxd {

class Key {
public:
    enum : int32_t {
        MOUSE_LEFT = 0,
        MOUSE_RIGHT = 1,
        MOUSE_MIDDLE = 2,
        MOUSE_WHEEL_UP = 5,
        MOUSE_WHEEL_DOWN = 6,
        SHIFT = 16,
        CTRL = 17,
        ALT = 18,
        LSHIFT = 16 + 256,
        RSHIFT = 16 + 512,
    };

    static bool initDone;
    static std::vector<int32_t> keyPressed;
    static std::vector<uint64_t> lastPress;  // per code: the number of its last press, 0 for none
    static uint64_t presses;                 // presses taken so far
    static bool ALLOW_KEY_REPEAT;

    static void initialize();
    static void dispose();
    static bool isDown(int32_t code);
    static bool isPressed(int32_t code);
    static bool isReleased(int32_t code);
    static void onEvent(rt::Ref<Event> e);
    // The number of presses taken so far (it only grows, also across `initialize`).
    static uint64_t pressCount();
    // Whether the key went down after the press numbered `seen`, whether it is still down or not.
    static bool pressedSince(int32_t code, uint64_t seen);

private:
    static int32_t get(int32_t code);
    static void set(int32_t code, int32_t stamp);
    static int32_t frame();
};

}  // namespace hxd
