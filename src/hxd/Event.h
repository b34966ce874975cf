// The engine's input event and its kinds.
#pragma once

#include <cstdint>

#include "rt/ClassDecl.h"

namespace hxd {

enum class EventKind {
    EPush,
    ERelease,
    EMove,
    EOver,
    EOut,
    EWheel,
    EFocus,
    EFocusLost,
    EKeyDown,
    EKeyUp,
    EReleaseOutside,
    ETextInput,
    ECheck,
    EWillEnterBackground,
    EDidEnterBackground,
    EWillEnterForeground,
    EDidEnterForeground,
};

// No finger: high word 0, low word 0xFFFFFFFF.
constexpr int64_t kNoFinger = 0xFFFFFFFFLL;

class Event : public rt::Object {
    QV_CLASS(Event, rt::Object)
public:
    EventKind kind = EventKind::EPush;
    double relX = 0;
    double relY = 0;
    double relZ = 0;
    bool propagate = false;
    bool cancel = false;
    int32_t button = 0;
    int32_t touchId = 0;
    int64_t fingerId = 0;  // 64-bit: high and low halves of the platform's finger id
    int32_t keyCode = 0;
    int32_t charCode = 0;
    double wheelDelta = 0;

    void construct(EventKind k, double x = 0, double y = 0, int64_t finger = kNoFinger);
    static int64_t makeFingerId(int32_t high, int32_t low) { return int64_t((uint64_t(uint32_t(high)) << 32) | uint32_t(low)); }
};

}  // namespace hxd

QV_ENUM(hxd::EventKind)
