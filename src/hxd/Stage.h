// The hub between the platform and the engine: owns the window, translates every platform event
// into an engine event for its listeners, calls the resize listeners, forwards controller events
// to hxd::Pad and keeps the background flag.
#pragma once

#include <vector>

#include "hxd/Event.h"
#include "rt/Function.h"
#include "sdl/Event.h"
#include "sdl/Window.h"

namespace hxd {

class Stage : public rt::Object {
    QV_CLASS(Stage, rt::Object)
public:
    std::vector<rt::Callback<void()>> resizeEvents;  // a new one goes first
    std::vector<rt::Callback<void(rt::Ref<Event>)>> eventTargets;
    rt::Ref<sdl::Window> window;
    int32_t fullScreenMode = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    int32_t curMouseX = 0;
    int32_t curMouseY = 0;
    rt::Callback<bool()> onClose;
    bool wasBlurred = false;

    // Key symbols (or 1000 + the low bits for keys without a character) to engine key codes.
    static std::vector<int32_t> CODEMAP;
    static rt::Ref<Stage> inst;
    static Stage* getInstance() { return inst.get(); }

    // Creates the window; `openWindow` false makes a stage without one (tests of the translation).
    void construct(const rt::String& title, int width, int height, bool openWindow = true);

    void addEventTarget(rt::Callback<void(rt::Ref<Event>)> f);
    void removeEventTarget(const rt::Callback<void(rt::Ref<Event>)>& f);
    void addResizeEvent(rt::Callback<void()> f);
    void onResize();
    void event(const rt::Ref<Event>& e);
    // The translation of one platform event; the result answers the pump's quit question.
    bool onEvent(sdl::Event& e);
    void setFullScreen(bool on);
    int32_t get_mouseX() const { return curMouseX; }
    int32_t get_mouseY() const { return curMouseY; }
    int32_t get_width() const { return windowWidth; }
    int32_t get_height() const { return windowHeight; }

    static void initChars();
    // The character of a text input's packed UTF-8 bytes.
    static int32_t decodeTextInput(int32_t packed);

private:
    void takeWindowSize();
    void syncTargetIds();
    // A number per entry of eventTargets, growing in the order they were added: a dispatch goes on
    // with the first entry numbered above the one it called last, so that it sees removals and
    // additions made by the listeners themselves.
    std::vector<uint64_t> targetIds_;
    uint64_t nextTargetId_ = 0;
};

}  // namespace hxd
