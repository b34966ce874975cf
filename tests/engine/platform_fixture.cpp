#include "platform_fixture.h"

#include <gtest/gtest.h>

#include "hxd/App.h"
#include "hxd/System.h"

namespace qvtest {

FakeEngine& platform() {
    static rt::Ref<FakeEngine> engine;
    if (!engine) {
        sdl::Sdl::init();
        hxd::Stage::initChars();
        if (!hxd::Stage::inst) {
            // A window takes over the context that is current; a drawing test's offscreen context
            // has another configuration, so the stage's window gets one of its own and the
            // drawing test's context is current again afterwards.
            SDL_Window* window = SDL_GL_GetCurrentWindow();
            SDL_GLContext context = SDL_GL_GetCurrentContext();
            if (context) SDL_GL_MakeCurrent(window, nullptr);
            hxd::Stage::inst = rt::create<hxd::Stage>(rt::String(""), 640, 360);
            if (context) SDL_GL_MakeCurrent(window, context);
        }
        engine = rt::create<FakeEngine>();
        engine->ready = true;
    }
    hxd::EngineApi::CURRENT = engine.get();
    flushEvents();
    return *engine;
}

void flushEvents() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

bool pump() {
    auto* stage = hxd::Stage::getInstance();
    return sdl::Sdl::processEvents([stage](sdl::Event& e) { return stage->onEvent(e); });
}

Recorder::Recorder() {
    cb = [this](rt::Ref<hxd::Event> e) { events.push_back(e); };
    hxd::Stage::inst->addEventTarget(cb);
}

Recorder::~Recorder() { hxd::Stage::inst->removeEventTarget(cb); }

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint8 repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event fingerEvent(Uint32 type, float x, float y, SDL_FingerID id) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.fingerId = id;
    return e;
}

void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

}  // namespace qvtest
