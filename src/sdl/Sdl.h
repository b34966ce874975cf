// The windowing library's start, its event pump (library events to the shared sdl::Event record),
// the frame lock settings and the message boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rt/Function.h"
#include "sdl/Event.h"

union SDL_Event;

namespace sdl {

// Thrown to end the process with a status: it unwinds to the program's entry, which returns the
// status, so that the end of the process is an ordinary return from main.
struct ExitRequest {
    int status;
};

class Sdl {
public:
    static bool initDone;
    static bool isWin32;
    static int32_t requiredGLMajor;
    static int32_t requiredGLMinor;
    static rt::Ref<Event> event;  // the shared record of the pump
    static rt::Callback<bool()> onGlContextRetry;
    static rt::Callback<void()> onGlContextError;

    // Once per program: starts the library with its hints and GL attributes.
    static void init();
    // Hints, log level, every subsystem, GL attributes; raises "SDL_Init failed: %s".
    static bool initLibrary();

    // Calls the handler with the shared record for every pending event; false as soon as the
    // handler accepted a quit (code 0), the remaining events staying queued.
    template <class H>
    static bool processEvents(H&& handler) {
        while (pollEvent()) {
            Event& e = *event;
            if (handler(e) && e.type == EventType::Quit) return false;
        }
        return true;
    }
    // Takes library events until one translates into the shared record; false when none is left.
    static bool pollEvent();
    // Writes one library event into e; false when the event is dropped (e may be partly written).
    static bool translate(const SDL_Event& s, Event& e);

    // The frame lock: 30 frames a second when no value is given; 0 turns it off.
    static void lockFPS(int fps = 30) { setFrameLimit(fps); }
    static void setFrameLimit(int fps);
    static bool frameLockEnabled();
    static uint32_t frameLockFps();
    // Set by a program whose frames follow a clock of its own (the play-tests step 1/60 s a frame,
    // whatever the wall clock says): the lock stays off, whatever rate the game asks for later.
    static bool frameLockSuspended;
    // Set by the pump on entering the background, cleared on entering the foreground.
    static bool inBackground();

    static int getPlatform() { return getPlatformCode(); }
    static int getPlatformCode();
    static std::vector<std::string> getDevices();
    static int getScreenWidth();
    static int getScreenHeight();
    static bool highDpi();

    // The app shell's device facts (installed by the program before the platform starts; none on a
    // bare engine): whether the window asks for high-resolution drawing, and then the screen's
    // native width (larger side) and height (smaller side) in pixels.
    struct DeviceFacts {
        std::function<bool()> allowsHighDpi;
        std::function<int()> screenWidthPixels;
        std::function<int()> screenHeightPixels;
    };
    static DeviceFacts deviceFacts;

    // How the window opens (set by the program before the platform starts): borderless at the
    // screen's size (a device's screen, and a bare engine's default), full screen at the
    // display's size (the desktop's default), or a normal window of a given size, which is then
    // the screen the game lays itself out for.
    // A desktop's window also has a title and an icon, which its task bar shows; a device's has
    // neither.
    struct Icon {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;  // top row first
    };
    struct WindowRequest {
        enum Mode { Borderless, FullScreen, Windowed } mode = Borderless;
        int width = 0, height = 0;  // Windowed only
        std::string title;
        std::function<Icon()> icon;  // asked once, as the window is made
    };
    static WindowRequest windowRequest;
    // The size of the main display's desktop, or 0 x 0 when the library cannot tell.
    static std::pair<int, int> displaySize();

    // A simple box: flags bit 1 error, bit 0 warning, else information.
    static void message(const std::string& title, const std::string& text, int flags);
    // A box with buttons in the error style; returns the number of the pressed button, 0 when no
    // box could be shown (no display) or the library gives none.
    static int messageBox(const std::string& title, const std::string& text, const std::vector<std::string>& buttons);
    // Tests replace the boxes with this (null: the library's boxes).
    static std::function<int(const std::string& title, const std::string& text, const std::vector<std::string>& buttons)>
        messageBoxHook;

    // Default of onGlContextError: the "OpenGL Error" box, then the end of the process (-1).
    static void glContextError();
    static std::string glContextErrorText();
};

}  // namespace sdl
