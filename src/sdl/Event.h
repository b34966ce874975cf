// The one platform event record the pump fills: numeric codes and plain fields, overwritten for
// every event and never cleared (a field an event does not write keeps an earlier value).
#pragma once

#include <cstdint>

#include "rt/Bytes.h"
#include "rt/ClassDecl.h"

namespace sdl {

// Codes written into Event::type by the pump.
namespace EventType {
enum : int32_t {
    Quit = 0,
    MouseMove = 1,
    MouseDown = 3,
    MouseUp = 4,
    MouseWheel = 5,
    WindowState = 6,
    KeyDown = 7,
    KeyUp = 8,
    TextInput = 9,
    GControllerAdded = 100,
    GControllerRemoved = 101,
    GControllerDown = 102,
    GControllerUp = 103,
    GControllerAxis = 104,
    TouchDown = 200,
    TouchUp = 201,
    TouchMove = 202,
    AppTerminate = 400,
    LowMemory = 401,
    WillEnterBackground = 402,
    DidEnterBackground = 403,
    WillEnterForeground = 404,
    DidEnterForeground = 405,
};
}

// Window state codes written into Event::state for WindowState events.
namespace WindowStateCode {
enum : int32_t {
    Show = 0,
    Hidden = 1,
    Exposed = 2,
    Move = 3,
    Resize = 4,
    Minimize = 5,
    Maximize = 6,
    Restore = 7,
    Enter = 8,
    Leave = 9,
    Focus = 10,
    Blur = 11,
    Close = 12,
};
}

class Event : public rt::Object {
    QV_CLASS(Event, rt::Object)
public:
    int32_t type = 0;
    int32_t mouseX = 0;  // touch: hundredths of the window width; wheel: horizontal amount
    int32_t mouseY = 0;  // touch: hundredths of the window height; wheel: vertical amount
    int32_t mouseXRel = 0;
    int32_t mouseYRel = 0;
    int32_t button = 0;  // controller button or axis number
    int32_t wheelDelta = 0;
    int32_t state = 0;    // window state code
    int32_t keyCode = 0;  // key symbol, or the packed UTF-8 bytes of a text input
    bool keyRepeat = false;
    int32_t controller = 0;  // device index (added) or instance id (other controller events)
    int32_t value = 0;       // axis value, signed 16-bit range
    int32_t fingerIdHigh = 0;
    int32_t fingerIdLow = 0;
    rt::Ref<rt::Bytes> saveName;
    rt::Ref<rt::Bytes> saveData;
};

}  // namespace sdl
