// The platform's start, the frame loop with its error report, and small system services: frame
// lock, screen size, language, system values, native cursor, exit. Class-level only.
#pragma once

#include <functional>
#include <vector>

#include "hxd/Cursor.h"
#include "rt/Error.h"
#include "rt/Function.h"

namespace hxd {

class System {
public:
    struct Button {
        rt::String text;
        rt::Callback<void()> callb;
    };

    static rt::Callback<void(rt::Ref<rt::EnumValue>)> setCursor;  // replaceable; setNativeCursor
    static rt::Callback<void()> loopFunc;
    static bool dismissErrors;
    static bool appInBackground;
    static rt::Ref<rt::EnumValue> currentNativeCursor;
    static bool cursorVisible;
    static rt::String _lang;
    // Frames after which the loop ends as after a quit (-1: never); the command line's --frames.
    static int frameLimit;

    // Starts the library, creates the stage with its window, calls `setup`, then schedules the
    // frame loop as a delayed call.
    static void start(rt::Callback<void()> setup);
    // The frame loop; ends the process when the platform quits.
    [[noreturn]] static void runMainLoop();
    // One iteration of the frame loop inside its trap: the due delayed calls, then one frame. A
    // failure is reported and the iteration ends there. False once the loop is to end.
    static bool runIteration();
    // One frame; false when the platform asked to quit.
    static bool mainLoop();
    static void setLoop(rt::Callback<void()> f) { loopFunc = std::move(f); }
    static rt::Callback<void()> getCurrentLoop() { return loopFunc; }
    // The frame lock; no value turns it off.
    static void lockFPS(int fps = 0);
    static double getDefaultFrameRate() { return 60; }
    static int get_width();
    static int get_height();
    static int get_screenDPI() { return 72; }
    static int get_platform();
    static bool getValue(SystemValue v) { return v == SystemValue::IsWindowed; }
    static rt::String get_lang();
    static rt::String getDeviceName();
    // Ends the process with the status, unwinding to the program's entry.
    [[noreturn]] static void exit(int status = 0);
    static void reportError(const rt::Error& e);
    static void showInfoDialog(const rt::String& title, const rt::String& text, const std::vector<Button>& buttons);
    static void setNativeCursor(rt::Ref<rt::EnumValue> c);

    // Frame-loop iterations run so far.
    static int framesRun;

    // Test hooks (play-tests; empty in the program). `beforeFrame` runs at the start of each
    // frame-loop iteration, before its trap, `afterFrame` at the end of each completed one, after
    // a failure of the frame was reported; both get the iteration's number (framesRun, from 0).
    // `onReport` sees every failure that reportError reports, before it is printed.
    static std::function<void(int frame)> beforeFrame;
    static std::function<void(int frame)> afterFrame;
    static std::function<void(const rt::Error&)> onReport;
};

}  // namespace hxd
