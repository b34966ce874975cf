/*
 * Starts the program and runs its frame loop, and holds the process-wide services around it: error
 * reports, exit, language and the native cursor. start prepares SDL, the key table and the stage,
 * runs the setup and schedules the loop. Each iteration runs the runtime's pending work, pumps
 * platform events into the stage, calls loopFunc and presents the frame. Ending the process is an
 * exception, sdl::ExitRequest, which must pass through every handler on the way out, while other
 * failures cost only the current frame.
 */
#include "hxd/System.h"

#include <SDL.h>

#include <clocale>
#include <cstdio>

#include "hxd/EngineApi.h"
#include "hxd/Stage.h"
#include "rt/Log.h"
#include "rt/MainLoop.h"
#include "rt/Startup.h"
#include "rt/StaticInit.h"
#include "sdl/Cursor.h"
#include "sdl/Sdl.h"

namespace hxd {

rt::Callback<void(rt::Ref<rt::EnumValue>)> System::setCursor;
rt::Callback<void()> System::loopFunc;
bool System::dismissErrors;
bool System::appInBackground;
rt::Ref<rt::EnumValue> System::currentNativeCursor;
bool System::cursorVisible;
rt::String System::_lang;
int System::frameLimit = -1;
int System::framesRun = 0;
std::function<void(int)> System::beforeFrame;
std::function<void(int)> System::afterFrame;
std::function<void(const rt::Error&)> System::onReport;

QV_STATIC_INIT("hxd.System") {
    System::setCursor = [](rt::Ref<rt::EnumValue> c) { System::setNativeCursor(std::move(c)); };
    System::loopFunc = nullptr;
    System::dismissErrors = false;
    System::appInBackground = false;
    System::currentNativeCursor = Cursor::get(Cursor::Default);
    System::cursorVisible = true;
    System::_lang = nullptr;
    // From here on, failures that escape every trap are reported as the frame loop reports them.
    rt::setUncaughtHandler([](const rt::Error& e) { System::reportError(e); });
}

// The order matters: SDL must be initialized before the screen size is asked for, and the stage
// must be in Stage::inst before setup, which may create objects that look it up.
void System::start(rt::Callback<void()> setup) {
    sdl::Sdl::init();
    Stage::initChars();
    // A device's window has no title; a desktop's has the one the program asks for.
    Stage::inst = rt::create<Stage>(rt::String(sdl::Sdl::windowRequest.title), get_width(), get_height());
    setup();
    // The loop is queued rather than called, so start returns to its caller first.
    rt::MainLoop::delay([] { runMainLoop(); }, 0);
}

void System::runMainLoop() {
    while (runIteration()) {
    }
    exit(0);
}

// Runs one frame and tells whether another should follow. A failed frame is still counted and
// still reaches afterFrame; a quit or an exit request leaves before both.
bool System::runIteration() {
    int frame = framesRun;
    if (beforeFrame) beforeFrame(frame);
    try {
        rt::MainLoop::runPass();
        if (!mainLoop()) return false;
    } catch (const sdl::ExitRequest&) {
        throw;  // the end of the process, not a failure
    } catch (...) {
        // Any failure, the runtime's or a standard one (an exhausted memory, a bad index): the rest
        // of the failed frame is lost; the loop goes on with the next one.
        reportError(rt::currentFailure());
    }
    framesRun++;
    if (afterFrame) afterFrame(frame);
    // A negative limit means no limit. With a limit of 3, frames 0, 1 and 2 run, and the last
    // makes framesRun 3 and ends the loop. A limit of 0 still runs one frame, as the test comes
    // after it.
    return frameLimit < 0 || framesRun < frameLimit;
}

bool System::mainLoop() {
    Stage* stage = Stage::getInstance();
    if (stage && !sdl::Sdl::processEvents([stage](sdl::Event& e) { return stage->onEvent(e); })) return false;
    if (loopFunc) {
        // The copy keeps the function alive if it replaces loopFunc while running.
        auto f = loopFunc;
        f();
    }
    if (EngineApi::CURRENT && EngineApi::CURRENT->isReady()) EngineApi::CURRENT->present();
    return true;
}

void System::lockFPS(int fps) { sdl::Sdl::setFrameLimit(fps); }

int System::get_width() { return sdl::Sdl::getScreenWidth(); }
int System::get_height() { return sdl::Sdl::getScreenHeight(); }
int System::get_platform() { return sdl::Sdl::getPlatform(); }

rt::String System::get_lang() {
    if (!_lang.isNull()) return _lang;
    // A null locale argument only queries the current setting and changes nothing.
    const char* name = std::setlocale(LC_ALL, nullptr);
    std::string s = name ? name : "";
    // Keeps the part before the first separator: "en_US.UTF-8" is cut at 2 and gives "en". With no
    // separator, as in "C", the whole name is kept.
    size_t cut = s.find_first_of(".@_-");
    // The locale name is 8-bit text: each byte is one character.
    std::u16string piece;
    for (char c : s.substr(0, cut)) piece.push_back(char16_t(uint8_t(c)));
    _lang = rt::String(std::u16string_view(piece));
    return _lang;
}

rt::String System::getDeviceName() {
    auto d = sdl::Sdl::getDevices();
    return rt::String("PC/" + (d.empty() ? std::string("null") : d[0]));
}

// Does not return: the exception unwinds the stack to whoever ends the process, so code after a
// call never runs.
void System::exit(int status) {
    std::fflush(stdout);
    throw sdl::ExitRequest{status};
}

void System::reportError(const rt::Error& e) {
    if (onReport) onReport(e);
    // The message (or "????") followed by the call stack, on the standard output; the program keeps
    // the stack for its verbose console.
    std::string text = (rt::log::console().stacks ? rt::describe(e) : e.message().utf8()) + "\n";
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    // Dismissing silences only the dialog; onReport and the printed text still come for each
    // error.
    if (dismissErrors) return;
    std::vector<Button> buttons;
    buttons.push_back({rt::String("Continue"), [] {}});
    buttons.push_back({rt::String("Dismiss all"), [] { dismissErrors = true; }});
    // The exit request is thrown from inside the dialog call. In runIteration that is already
    // within a handler, so the catch-all beside it does not catch it and the loop ends.
    buttons.push_back({rt::String("Exit"), [] { exit(0); }});
    showInfoDialog(rt::String("Uncaught Exception"), e.message(), buttons);
}

void System::showInfoDialog(const rt::String& title, const rt::String& text, const std::vector<Button>& buttons) {
    std::vector<std::string> labels;
    for (auto& b : buttons) labels.push_back(b.text.utf8());
    int pressed = sdl::Sdl::messageBox(title.utf8(), text.utf8(), labels);
    // The platform returns the index of the pressed label, which matches the button list. A result
    // outside the list, such as a negative one, runs nothing.
    if (pressed >= 0 && size_t(pressed) < buttons.size() && buttons[size_t(pressed)].callb) buttons[size_t(pressed)].callb();
}

void System::setNativeCursor(rt::Ref<rt::EnumValue> c) {
    if (Cursor::equals(c.get(), currentNativeCursor.get())) return;
    currentNativeCursor = c;
    SDL_Cursor* native = nullptr;
    switch (c->index) {
    case Cursor::Hide:
        // Only visibility changes here. The next different cursor is set below and shown again
        // because cursorVisible is false.
        cursorVisible = false;
        sdl::Cursor::show(false);
        return;
    case Cursor::Custom: {
        auto cc = c->params.empty() ? nullptr : c->params[0].as<CustomCursor>();
        if (!cc) rt::throwNullAccess();
        // The native cursor is built once and kept in alloc, so later changes to the frames or the
        // hot spot have no effect on it.
        if (!cc->alloc) {
            if (cc->frames.size() > 1) rt::throwError("Animated cursor not supported");
            if (cc->frames.empty()) rt::throwNullAccess();
            auto& f = cc->frames[0];
            // Each pixel takes four bytes, so a 32 x 32 frame needs at least 4096. The sizes are
            // checked as positive before the conversion to size_t, where a negative one would
            // become huge.
            if (f.width <= 0 || f.height <= 0 || f.bgra.size() < size_t(f.width) * size_t(f.height) * 4)
                rt::throwError("Invalid cursor pixels");
            SDL_Surface* s = sdl::Surface::fromBGRA(f.bgra.data(), f.width, f.height);
            cc->alloc = sdl::Cursor::createColor(s, cc->offsetX, cc->offsetY);
            sdl::Surface::free(s);
        }
        native = static_cast<SDL_Cursor*>(cc->alloc);
        break;
    }
    default:
        // The platform has no system cursors.
        native = sdl::Cursor::createSystem(c->index);
        break;
    }
    sdl::Cursor::set(native);
    if (!cursorVisible) {
        cursorVisible = true;
        sdl::Cursor::show(true);
    }
}

}  // namespace hxd
