// The program's entry: the runtime's start-up sequence, then the game's main. Until the game
// object and the render engine exist, a stand-in application runs the frame loop over a stand-in
// engine that only clears the frame.
#include <GLES2/gl2.h>

#include <cstdio>

#include "game/GameProps.h"
#include "hxd/App.h"
#include "hxd/CommandLine.h"
#include "hxd/Stage.h"
#include "hxd/System.h"
#include "rt/Class.h"
#include "rt/Startup.h"
#include "sdl/Sdl.h"

namespace {

// Stand-in render engine: every frame is a cleared frame.
class ClearEngine : public hxd::BasicEngine {
public:
    void render(hxd::App& app) override {
        auto* stage = hxd::Stage::getInstance();
        glViewport(0, 0, stage->get_width(), stage->get_height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        BasicEngine::render(app);
    }
    void present() override {
        if (auto* stage = hxd::Stage::getInstance(); stage && stage->window) stage->window->present();
    }
};

// Stand-in application: no scenes, nothing to update; the engine clears each frame.
class StandInApp : public hxd::App {};

rt::Ref<ClearEngine> engine;
rt::Ref<StandInApp> app;

void gameMain() {
    hxd::CommandLine::parse(rt::programArgs());
    hxd::System::frameLimit = hxd::CommandLine::frameLimit();
    std::printf("qornval: %zu classes and %zu enumerations registered; static initialisers done\n",
                rt::Registry::classCount(), rt::Registry::enumCount());
    // The settings read at start-up are brought to the current version and stored, as the title
    // screen does when it opens.
    GameProps::checkProps();
    hxd::EngineApi::factory = [] {
        engine = rt::create<ClearEngine>();
        return static_cast<hxd::EngineApi*>(engine.get());
    };
    app = rt::create<StandInApp>();
}

}  // namespace

int main(int argc, char** argv) {
    int status;
    try {
        status = rt::startProgram(argc, argv, gameMain);
    } catch (const sdl::ExitRequest& e) {
        status = e.status;
    }
    if (status == 0 && hxd::System::framesRun > 0) std::printf("qornval: %d frames\n", hxd::System::framesRun);
    return status;
}
