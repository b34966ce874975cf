// The one borderless window with its GL ES context, proved by compiling a trivial program, and the
// present with the frame lock.
#pragma once

#include <cstdint>
#include <vector>

#include "rt/ClassDecl.h"
#include "sdl/Sdl.h"

struct SDL_Window;

namespace sdl {

class Window : public rt::Object {
    QV_CLASS(Window, rt::Object)
public:
    SDL_Window* win = nullptr;
    void* glctx = nullptr;
    double lastFrame = 0;  // seconds, time of the last present
    rt::String title;
    bool vsync = false;
    int32_t displayMode = 0;  // 0 windowed, 1 full screen at desktop size, 3 full screen
    int iconWidth = 0, iconHeight = 0;  // of the icon given to the window, 0 without one

    static std::vector<Window*>& windows;  // live windows

    // Creates the window and its context, retrying while onGlContextRetry says so. A window the
    // library refuses fails with "Can't open a window of WxH on the display of WxH: <reason>".
    void construct(const rt::String& title, int width, int height);
    ~Window() override;

    void set_title(const rt::String& t);
    // The window's icon (a desktop's task bar shows it); a picture of no size leaves it as it is.
    void setIcon(const Sdl::Icon& icon);
    int32_t set_displayMode(int32_t mode);
    int get_width();
    int get_height();
    void set_vsync(bool v);
    void present();
    void destroy();
    // Replaces the window's GL context by a new current one (what a platform does once its
    // context was lost); the old one's objects are gone with it. False when none could be made.
    bool recreateContext();

    // Compiles and links a trivial program on the current context; false on any failure.
    static bool testGL();
    // The "#version" number the context test uses for a shading-language version string.
    static int shaderVersion(const char* glslVersion, bool es);

    // Seconds the frame lock sleeps after a present: what is left of a frame of 1/fps seconds
    // less 2 ms, when more than 2 ms and less than a frame are left; otherwise 0.
    static double lockSleep(double elapsed, uint32_t fps);

private:
    [[noreturn]] static void failToOpen(int width, int height);
    void swapWindow();
    void getWindowSize(int& w, int& h);
};

}  // namespace sdl
