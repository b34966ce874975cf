/*
 * Opens a window with its GL context, keeps its title, icon, mode and vsync, and paces the
 * presents. construct loops until a context both becomes current and passes testGL, a trial
 * compile and link of two tiny shaders; a failed try is torn down and the hooks in Sdl decide
 * whether another follows. present swaps the buffers and, with the frame lock on, waits out most
 * of the frame's remaining time, measured from lastPresent, which all windows share. After
 * destroy, win is null and the size getters, setters of title and icon, and swaps tolerate that.
 */
#include "sdl/Window.h"

#include <SDL.h>
#include <time.h>  // nanosleep()

#include <algorithm>
#include <cmath>
#include <string>

#include "rt/Error.h"
#include "rt/MainLoop.h"
#include "rt/StaticInit.h"
#include "sdl/GL.h"
#include "sdl/Sdl.h"
#include "rt/Reflect.h"

namespace sdl {

// Never destroyed: windows held by other static objects (the stage) leave this list at exit.
std::vector<Window*>& Window::windows = *new std::vector<Window*>();

namespace {
uint64_t lastPresent = 0;  // performance counter at the last present; 0 = not taken yet
}

QV_REFLECT(sdl::Window, "sdl.Window") {
    b.field("lastFrame", &Window::lastFrame);
    b.field("title", &Window::title);
    b.field("vsync", &Window::vsync);
    b.field("displayMode", &Window::displayMode);
}

QV_STATIC_INIT("sdl.Window") { Window::windows.clear(); }

// Fails naming the size asked for, the display's and the library's reason.
[[noreturn]] void Window::failToOpen(int width, int height) {
    // Read before the display query below, which may replace the library's error text with its
    // own.
    std::string why = SDL_GetError();
    SDL_DisplayMode dm{};
    std::string display =
        SDL_GetDesktopDisplayMode(0, &dm) == 0 ? std::to_string(dm.w) + "x" + std::to_string(dm.h) : std::string("of unknown size");
    rt::throwError(rt::Value(rt::String("Can't open a window of " + std::to_string(width) + "x" + std::to_string(height) +
                                        " on the display of " + display + (why.empty() ? "" : ": " + why))));
}

void Window::construct(const rt::String& t, int width, int height) {
    for (;;) {
        Uint32 mode = Sdl::windowRequest.mode == Sdl::WindowRequest::FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP
                      : Sdl::windowRequest.mode == Sdl::WindowRequest::Windowed  ? 0
                                                                                 : SDL_WINDOW_BORDERLESS;
        win = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_OPENGL | mode | (Sdl::highDpi() ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
        // A borderless window counts as mode 0, just like a normal one.
        displayMode = mode == SDL_WINDOW_FULLSCREEN_DESKTOP ? 1 : 0;
        if (!win) failToOpen(width, height);
        // A context already current on this thread is adopted instead of creating another; destroy
        // deletes it all the same.
        glctx = SDL_GL_GetCurrentContext();
        if (!glctx) glctx = SDL_GL_CreateContext(win);
        // A context that cannot be made current stays in glctx, so that destroy deletes it.
        bool current = glctx && SDL_GL_MakeCurrent(win, glctx) == 0;
        if (current && testGL()) break;
        destroy();
        if (Sdl::onGlContextRetry()) continue;
        // The default hook throws. If another hook returns, the loop ends with win null, which the
        // title and icon setters below accept.
        Sdl::onGlContextError();
        break;
    }
    set_title(t);
    if (Sdl::windowRequest.icon) setIcon(Sdl::windowRequest.icon());
    windows.push_back(this);
    set_vsync(true);
}

Window::~Window() {
    // Windows end through destroy(); one still open at the end of the process is left to the library.
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void Window::set_title(const rt::String& t) {
    // A null title shows as empty text, while the field keeps the null.
    if (win) SDL_SetWindowTitle(win, t.isNull() ? "" : t.utf8().c_str());
    title = t;
}

void Window::setIcon(const Sdl::Icon& icon) {
    // The pixels must fill the icon exactly, four bytes each: 32x32 needs 4096 bytes. Otherwise
    // the library would read past the buffer.
    if (!win || icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != size_t(icon.width) * size_t(icon.height) * 4) return;
    // The surface only borrows the pixels; the library copies them into the window's icon.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.rgba.data()), icon.width, icon.height, 32,
                                                        icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(win, s);
    SDL_FreeSurface(s);
    iconWidth = icon.width;
    iconHeight = icon.height;
}

int32_t Window::set_displayMode(int32_t mode) {
    if (mode == displayMode) return mode;
    Uint32 flags;
    switch (mode) {
    case 0: flags = 0; break;
    case 1: flags = SDL_WINDOW_FULLSCREEN_DESKTOP; break;
    case 3: flags = SDL_WINDOW_FULLSCREEN; break;
    // Any other code, 2 included, leaves the window as it is and returns the mode still in force.
    default: return displayMode;
    }
    if (win && SDL_SetWindowFullscreen(win, flags) == 0) displayMode = mode;
    return displayMode;
}

void Window::getWindowSize(int& w, int& h) {
    w = h = 0;
    if (!win) return;
    // With high-resolution drawing the size is in real pixels, which can exceed the window's own
    // units; without it the two agree.
    if (Sdl::highDpi())
        SDL_GL_GetDrawableSize(win, &w, &h);
    else
        SDL_GetWindowSize(win, &w, &h);
}

int Window::get_width() {
    int w, h;
    getWindowSize(w, h);
    return w;
}

int Window::get_height() {
    int w, h;
    getWindowSize(w, h);
    return h;
}

void Window::set_vsync(bool v) {
    SDL_GL_SetSwapInterval(v ? 1 : 0);
    vsync = v;
}

void Window::present() {
    swapWindow();
    lastFrame = rt::stamp();
}

// Seconds to sleep so that the frame lasts 1/fps, less a 2 ms margin because a sleep may overrun.
// At 30 fps with 0.010 s elapsed, 0.0233 s remain and the result is about 0.0213. It is 0 when the
// frame is late or nearly over, and also when elapsed is not above zero.
double Window::lockSleep(double elapsed, uint32_t fps) {
    double frame = double(1.0f / float(fps));
    double remaining = frame - elapsed;
    const double margin = double(0.002f);
    if (remaining > margin && remaining < frame) return remaining - margin;
    return 0;
}

void Window::swapWindow() {
    if (Sdl::inBackground() || !win) return;
    SDL_GL_SwapWindow(win);
    // The first present has no predecessor, so it starts the clock here and its elapsed time is
    // close to nothing.
    if (lastPresent == 0) lastPresent = SDL_GetPerformanceCounter();
    // With the lock off lastPresent goes stale; once the lock returns, the large elapsed time
    // means no sleep for that frame.
    if (!Sdl::frameLockEnabled()) return;
    double elapsed = double(SDL_GetPerformanceCounter() - lastPresent) / double(SDL_GetPerformanceFrequency());
    double s = lockSleep(elapsed, Sdl::frameLockFps());
    if (s > 0) {
        timespec ts;
        ts.tv_sec = time_t(s);
        ts.tv_nsec = long((s - double(ts.tv_sec)) * 1e9);
        nanosleep(&ts, nullptr);
    }
    // Taken after the sleep, so the next frame is measured from the end of this wait and a late
    // frame is not made up for later.
    lastPresent = SDL_GetPerformanceCounter();
}

bool Window::recreateContext() {
    if (!win) return false;
    if (glctx) {
        // The old context is released from the window before it is deleted. GL objects made in it
        // are not carried over to the new one.
        SDL_GL_MakeCurrent(win, nullptr);
        SDL_GL_DeleteContext(glctx);
    }
    glctx = SDL_GL_CreateContext(win);
    return glctx && SDL_GL_MakeCurrent(win, glctx) == 0;
}

void Window::destroy() {
    try {
        if (win) SDL_DestroyWindow(win);
        if (glctx) SDL_GL_DeleteContext(glctx);
    } catch (...) {
    }
    // Nulling both handles makes a repeated destroy harmless and lets construct start its next try
    // afresh.
    win = nullptr;
    glctx = nullptr;
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

// Picks the number for a #version line from the driver's GLSL text. On desktop "4.60" gives 460
// and "1.20" is raised to 150; on ES "3.00" is capped to 100. Text without such a number, or null,
// gives 130 on desktop and 120 on ES.
int Window::shaderVersion(const char* glsl, bool es) {
    // The first "digits.digits" of the text, times 100, rounded half up.
    double found = -1;
    if (glsl) {
        for (const char* p = glsl; *p; p++) {
            if (*p < '0' || *p > '9') continue;
            const char* q = p;
            while (*q >= '0' && *q <= '9') q++;
            if (*q == '.' && q[1] >= '0' && q[1] <= '9') {
                const char* r = q + 1;
                while (*r >= '0' && *r <= '9') r++;
                found = std::stod(std::string(p, r));
                break;
            }
            // Digits without a fraction are skipped as a whole; the loop's increment then goes on
            // at the character after them.
            p = q - 1;
        }
    }
    // The rounding matters: 4.60 * 100 falls just below 460 in double precision, and plain
    // truncation would give 459.
    if (es) return found < 0 ? 120 : std::min(100, int(std::floor(found * 100 + 0.5)));
    return found < 0 ? 130 : std::max(150, int(std::floor(found * 100 + 0.5)));
}

namespace {
// Returns a compiled shader that the caller must delete. On failure the log is fetched before the
// shader is deleted, since it goes with it, and the error is raised.
GLName compileTestShader(int kind, const std::string& src, const char* what) {
    GLName s = GL::createShader(kind);
    GL::shaderSource(s, rt::String(src));
    GL::compileShader(s);
    if (GL::getShaderParameter(s, GL_COMPILE_STATUS) != 1) {
        std::string log = GL::getShaderInfoLogBytes(s);
        GL::deleteShader(s);
        rt::throwError(rt::Value(rt::String(std::string("Failed to compile ") + what + " (" + log + ")")));
    }
    return s;
}
}  // namespace

// Needs a current context. Any rt::Error from the steps below, be it a compile or link failure,
// becomes false, so construct can retry instead of ending with an exception.
bool Window::testGL() {
    try {
        std::string glsl = GL::getParameter(GL_SHADING_LANGUAGE_VERSION).utf8();
        std::string version = GL::getParameter(GL_VERSION).utf8();
        bool es = version.find("ES") != std::string::npos;
        // The #version directive has to come before any other code in the source, so it heads both
        // shaders.
        std::string head = "#version " + std::to_string(shaderVersion(glsl.c_str(), es)) + "\n";
        GLName vs = compileTestShader(GL_VERTEX_SHADER, head + "void main() { gl_Position = vec4(1.0); }", "VS");
        GLName fs = compileTestShader(GL_FRAGMENT_SHADER,
                                      head + (es ? "lowp vec4 color; void main() { color = vec4(1.0); }"
                                                 : "out vec4 color; void main() { color = vec4(1.0); }"),
                                      "FS");
        GLName p = GL::createProgram();
        GL::attachShader(p, vs);
        GL::attachShader(p, fs);
        GL::linkProgram(p);
        if (GL::getProgramParameter(p, GL_LINK_STATUS) != 1)
            rt::throwError(rt::Value(rt::String("Failed to link (" + GL::getProgramInfoLogBytes(p) + ")")));
        // The shaders are still attached to the program, so GL only marks them here and frees them
        // once they are detached.
        GL::deleteShader(vs);
        GL::deleteShader(fs);
        return true;
    } catch (const rt::Error&) {
        return false;
    }
}

}  // namespace sdl
