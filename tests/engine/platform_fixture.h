// Shared pieces of the platform tests: the one stage with its real window (offscreen), a fake
// render engine with a settable frame count, pushing library events and pumping them.
#pragma once

#include <SDL.h>

#include <vector>

#include "hxd/EngineApi.h"
#include "hxd/Event.h"
#include "hxd/Stage.h"
#include "sdl/Sdl.h"

namespace qvtest {

// Ready at once; counts renders and presents.
class FakeEngine : public hxd::BasicEngine {
public:
    int renders = 0;
    int presents = 0;
    void render(hxd::App& app) override {
        renders++;
        BasicEngine::render(app);
    }
    void present() override { presents++; }
};

// Starts the library and makes the stage (with its window) once for the whole test program;
// installs a fake engine as the current one. Drops pending library events.
FakeEngine& platform();
// Drops every pending library event.
void flushEvents();
// Pumps every pending event through the stage, as the frame loop does; returns the pump's answer.
bool pump();

// Listens to the stage and records the engine events it hands on.
struct Recorder {
    std::vector<rt::Ref<hxd::Event>> events;
    rt::Callback<void(rt::Ref<hxd::Event>)> cb;
    Recorder();
    ~Recorder();
};

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0);
SDL_Event fingerEvent(Uint32 type, float x, float y, SDL_FingerID id = 3);
void push(SDL_Event e);

}  // namespace qvtest
