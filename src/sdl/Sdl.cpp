#include "sdl/Sdl.h"

#include <SDL.h>
#include <signal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rt/Error.h"
#include "rt/Log.h"
#include "rt/StaticInit.h"

namespace sdl {

bool Sdl::initDone;
bool Sdl::isWin32;
int32_t Sdl::requiredGLMajor;
int32_t Sdl::requiredGLMinor;
rt::Ref<Event> Sdl::event;
rt::Callback<bool()> Sdl::onGlContextRetry;
rt::Callback<void()> Sdl::onGlContextError;
std::function<int(const std::string&, const std::string&, const std::vector<std::string>&)> Sdl::messageBoxHook;
Sdl::DeviceFacts Sdl::deviceFacts;
Sdl::WindowRequest Sdl::windowRequest;

namespace {
uint32_t highDpiFlag = 0;
bool background = false;
bool lockEnabled = true;
uint32_t lockFps = 30;
}  // namespace

QV_STATIC_INIT("sdl.Sdl") {
    Sdl::initDone = false;
    Sdl::isWin32 = false;
    Sdl::requiredGLMajor = 3;
    Sdl::requiredGLMinor = 2;
    Sdl::event = rt::create<Event>();
    Sdl::onGlContextRetry = [] { return false; };
    Sdl::onGlContextError = [] { Sdl::glContextError(); };
}

namespace {
// Without a Wayland socket to reach (no XDG_RUNTIME_DIR, WAYLAND_SOCKET or absolute WAYLAND_DISPLAY)
// the Wayland driver's probe can only fail, and its library prints a line of its own as it does:
// the library tries its other video drivers alone, in its own order. A driver the user chose
// (SDL_VIDEODRIVER) stays as chosen.
void skipUnreachableWayland() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) || set("XDG_RUNTIME_DIR") || set("WAYLAND_SOCKET")) return;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display && display[0] == '/') return;
    std::string others;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const char* d = SDL_GetVideoDriver(i);
        if (std::strcmp(d, "wayland") == 0) continue;
        others += (others.empty() ? "" : ",") + std::string(d);
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, others.c_str());
}
}  // namespace

void Sdl::init() {
    if (initDone) return;
    initDone = true;
    if (!initLibrary()) rt::throwError("Failed to init SDL");
    isWin32 = false;
}

bool Sdl::initLibrary() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
    SDL_SetHint(SDL_HINT_GAMECONTROLLERCONFIG_FILE, "gamecontrollerdb.txt");
    // On a desktop the mouse plays as a finger: its presses and drags also arrive as touches, which
    // the game reads (its own mouse events are dropped).
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    // The library's own log: its warnings and errors, and the rest only on a verbose console.
    SDL_LogSetAllPriority(rt::log::console().info ? SDL_LOG_PRIORITY_VERBOSE : SDL_LOG_PRIORITY_WARN);
    skipUnreachableWayland();
    // Everything but the library's own audio: the sound plays through the sound library alone.
    if (SDL_Init(0xF231 & ~SDL_INIT_AUDIO) != 0) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "SDL_Init failed: %s", SDL_GetError());
        rt::throwError(buf);
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // High-resolution drawing is a device fact of the app shell; without one the window asks for none.
    highDpiFlag = deviceFacts.allowsHighDpi && deviceFacts.allowsHighDpi() ? SDL_WINDOW_ALLOW_HIGHDPI : 0;
    SDL_SetHint("SDL_IOS_HIDE_HOME_INDICATOR", "2");
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
    return true;
}

bool Sdl::highDpi() { return highDpiFlag != 0; }

bool Sdl::pollEvent() {
    SDL_Event s;
    while (SDL_PollEvent(&s)) {
        if (translate(s, *event)) return true;
    }
    return false;
}

namespace {
int32_t windowStateCode(uint8_t ev) {
    switch (ev) {
    case SDL_WINDOWEVENT_SHOWN: return WindowStateCode::Show;
    case SDL_WINDOWEVENT_HIDDEN: return WindowStateCode::Hidden;
    case SDL_WINDOWEVENT_EXPOSED: return WindowStateCode::Exposed;
    case SDL_WINDOWEVENT_MOVED: return WindowStateCode::Move;
    case SDL_WINDOWEVENT_RESIZED: return WindowStateCode::Resize;
    case SDL_WINDOWEVENT_MINIMIZED: return WindowStateCode::Minimize;
    case SDL_WINDOWEVENT_MAXIMIZED: return WindowStateCode::Maximize;
    case SDL_WINDOWEVENT_RESTORED: return WindowStateCode::Restore;
    case SDL_WINDOWEVENT_ENTER: return WindowStateCode::Enter;
    case SDL_WINDOWEVENT_LEAVE: return WindowStateCode::Leave;
    case SDL_WINDOWEVENT_FOCUS_GAINED: return WindowStateCode::Focus;
    case SDL_WINDOWEVENT_FOCUS_LOST: return WindowStateCode::Blur;
    case SDL_WINDOWEVENT_CLOSE: return WindowStateCode::Close;
    default: return -1;
    }
}

void writeFinger(const SDL_TouchFingerEvent& f, Event& e, int32_t code) {
    e.type = code;
    // Multiplied in single precision, as the library's normalised position is.
    e.mouseX = int32_t(f.x * 100.0f);
    e.mouseY = int32_t(f.y * 100.0f);
    e.fingerIdHigh = int32_t(uint64_t(f.fingerId) >> 32);
    e.fingerIdLow = int32_t(uint32_t(uint64_t(f.fingerId)));
}
}  // namespace

bool Sdl::translate(const SDL_Event& s, Event& e) {
    switch (s.type) {
    case SDL_QUIT: e.type = EventType::Quit; return true;
    case SDL_WINDOWEVENT: {
        e.type = EventType::WindowState;
        int32_t st = windowStateCode(s.window.event);
        if (st < 0) return false;  // size changed and the rest: dropped, the code already written
        e.state = st;
        return true;
    }
    case SDL_KEYDOWN:
        e.type = EventType::KeyDown;
        e.keyCode = s.key.keysym.sym;
        e.keyRepeat = s.key.repeat != 0;
        return true;
    case SDL_KEYUP:
        e.type = EventType::KeyUp;
        e.keyCode = s.key.keysym.sym;
        return true;
    case SDL_TEXTINPUT: {
        // The first four bytes, little-endian, cut before the first zero byte.
        uint32_t k = 0;
        for (int i = 0; i < 4 && s.text.text[i] != 0; i++) k |= uint32_t(uint8_t(s.text.text[i])) << (8 * i);
        e.type = EventType::TextInput;
        e.keyCode = int32_t(k);
        return true;
    }
    case SDL_MOUSEWHEEL:
        e.type = EventType::MouseWheel;
        e.wheelDelta = s.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -s.wheel.y : s.wheel.y;
        e.mouseX = s.wheel.x;
        e.mouseY = s.wheel.y;
        return true;
    case SDL_APP_TERMINATING: e.type = EventType::AppTerminate; return true;
    case SDL_APP_LOWMEMORY: e.type = EventType::LowMemory; return true;
    case SDL_APP_WILLENTERBACKGROUND: e.type = EventType::WillEnterBackground; return true;
    case SDL_APP_DIDENTERBACKGROUND:
        e.type = EventType::DidEnterBackground;
        background = true;
        return true;
    case SDL_APP_WILLENTERFOREGROUND: e.type = EventType::WillEnterForeground; return true;
    case SDL_APP_DIDENTERFOREGROUND:
        e.type = EventType::DidEnterForeground;
        background = false;
        return true;
    case SDL_CONTROLLERDEVICEADDED:
        e.type = EventType::GControllerAdded;
        e.controller = s.cdevice.which;
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        e.type = EventType::GControllerRemoved;
        e.controller = s.cdevice.which;
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        e.type = s.type == SDL_CONTROLLERBUTTONDOWN ? EventType::GControllerDown : EventType::GControllerUp;
        e.controller = s.cbutton.which;
        e.button = s.cbutton.button;
        return true;
    case SDL_CONTROLLERAXISMOTION:
        e.type = EventType::GControllerAxis;
        e.controller = s.caxis.which;
        e.button = s.caxis.axis;
        e.value = int32_t(int16_t(s.caxis.value));
        return true;
    case SDL_FINGERDOWN: writeFinger(s.tfinger, e, EventType::TouchDown); return true;
    case SDL_FINGERUP: writeFinger(s.tfinger, e, EventType::TouchUp); return true;
    case SDL_FINGERMOTION: writeFinger(s.tfinger, e, EventType::TouchMove); return true;
    default: return false;
    }
}

void Sdl::setFrameLimit(int fps) {
    lockEnabled = fps != 0;
    lockFps = uint32_t(fps);
}
bool Sdl::frameLockSuspended = false;
bool Sdl::frameLockEnabled() { return lockEnabled && !frameLockSuspended; }
uint32_t Sdl::frameLockFps() { return lockFps; }
bool Sdl::inBackground() { return background; }

int Sdl::getPlatformCode() {
    const char* p = SDL_GetPlatform();
    if (std::strcmp(p, "iOS") == 0) return 0;
    if (std::strcmp(p, "tvOS") == 0) return 1;
    return 4;
}

std::vector<std::string> Sdl::getDevices() {
    // The platform names no video devices: the native list is sixteen empty slots.
    return {};
}

std::pair<int, int> Sdl::displaySize() {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return {0, 0};
    return {m.w, m.h};
}

int Sdl::getScreenWidth() {
    if (windowRequest.mode == WindowRequest::Windowed) return windowRequest.width;
    if (highDpi() && deviceFacts.screenWidthPixels) return deviceFacts.screenWidthPixels();
    SDL_DisplayMode m;
    if (SDL_GetCurrentDisplayMode(0, &m) != 0) return 0;
    return m.w;
}

int Sdl::getScreenHeight() {
    if (windowRequest.mode == WindowRequest::Windowed) return windowRequest.height;
    if (highDpi() && deviceFacts.screenHeightPixels) return deviceFacts.screenHeightPixels();
    SDL_DisplayMode m;
    if (SDL_GetCurrentDisplayMode(0, &m) != 0) return 0;
    return m.h;
}

namespace {
// While a box waits for its answer nothing reads the event queue, where the library's own handlers
// of SIGTERM and SIGINT only post a quit: the box would hold off the end of the program as long as
// no one answers it. Meanwhile the signals end the program, as they do by default.
class SignalsEndTheProgram {
public:
    SignalsEndTheProgram() {
        struct sigaction def{};
        def.sa_handler = SIG_DFL;
        sigemptyset(&def.sa_mask);
        ::sigaction(SIGTERM, &def, &term_);
        ::sigaction(SIGINT, &def, &int_);
    }
    ~SignalsEndTheProgram() {
        ::sigaction(SIGTERM, &term_, nullptr);
        ::sigaction(SIGINT, &int_, nullptr);
    }
    SignalsEndTheProgram(const SignalsEndTheProgram&) = delete;
    SignalsEndTheProgram& operator=(const SignalsEndTheProgram&) = delete;

private:
    struct sigaction term_{}, int_{};
};
}  // namespace

void Sdl::message(const std::string& title, const std::string& text, int flags) {
    SignalsEndTheProgram whileShown;
    if (messageBoxHook) {
        messageBoxHook(title, text, {});
        return;
    }
    const char* drv = SDL_GetCurrentVideoDriver();
    if (drv && (std::strcmp(drv, "offscreen") == 0 || std::strcmp(drv, "dummy") == 0)) return;
    Uint32 style = (flags & 2) ? SDL_MESSAGEBOX_ERROR : (flags & 1) ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(style, title.c_str(), text.c_str(), nullptr);
}

int Sdl::messageBox(const std::string& title, const std::string& text, const std::vector<std::string>& buttons) {
    SignalsEndTheProgram whileShown;
    if (messageBoxHook) return messageBoxHook(title, text, buttons);
    // Without a display no box can be shown: answer as the first button would.
    const char* drv = SDL_GetCurrentVideoDriver();
    if (!drv || std::strcmp(drv, "offscreen") == 0 || std::strcmp(drv, "dummy") == 0) return 0;
    std::vector<SDL_MessageBoxButtonData> data(buttons.size());
    for (size_t i = 0; i < buttons.size(); i++) data[i] = {0, int(i), buttons[i].c_str()};
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) return 0;
    return pressed;
}

std::string Sdl::glContextErrorText() {
    auto devices = getDevices();
    std::string device = devices.empty() ? "Unknown" : devices[0];
    return "The application was unable to create an OpenGL context\nfor your " + device +
           " video card.\nOpenGL " + std::to_string(requiredGLMajor) + "." + std::to_string(requiredGLMinor) +
           "+ is required, please update your driver.";
}

void Sdl::glContextError() {
    std::string text = glContextErrorText();
    std::printf("OpenGL Error: %s\n", text.c_str());
    std::fflush(stdout);
    message("OpenGL Error", text, 2);
    throw ExitRequest{-1};
}

}  // namespace sdl

// Leak checking (sanitizer builds): the window and the library stay open to the end of the
// process, since closing them unloads the GL driver, whose own start-up allocations would then
// count as leaked; what the library allocated at its start is therefore not a leak. The font
// configuration library (the content generator's vector pictures set their words through it)
// likewise keeps its configuration to the end of the process, and so does the system's message
// bus library, which the library opens under X11 (a connection it never frees, 1,032 bytes).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2\nleak:libfontconfig\nleak:libdbus\n";
}
