// The program's start-up sequence handing over to the game object's entry, Game.main: packs,
// sound-effect table, database, texts, the title stand-in and then the game. The options are the
// program's (--documents, --frames, --screenshot, ...). Temporary: the program's own entry takes
// this over.
#include <cstdio>
#include <vector>

#include "app/StartupOrder.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "h3d/Engine.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/CommandLine.h"
#include "hxd/System.h"
#include "mobile/Utils.h"
#include "rt/Error.h"
#include "rt/Startup.h"
#include "sdl/Sdl.h"

namespace gamemain {
namespace {

void gameMain() {
    hxd::System::frameLimit = hxd::CommandLine::frameLimit();
    GameProps::checkProps();
    sdl::Sdl::deviceFacts = {mobile::allowsHighDpi, mobile::screenWidthPixels, mobile::screenHeightPixels};
    Game::main();
}

}  // namespace
}  // namespace gamemain

int main(int argc, char** argv) {
    return rt::guardMain("qornval-gamemain", [&] {
        try {
            hxd::CommandLine::parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
        } catch (const rt::Error& e) {
            std::fprintf(stderr, "qornval-gamemain: %s\n%s\n", e.message().utf8().c_str(),
                         hxd::CommandLine::usage("qornval-gamemain").c_str());
            return 2;
        }
        int status;
        try {
            status = rt::startProgram(argc, argv, ::app::startupOrder(), gamemain::gameMain);
        } catch (const sdl::ExitRequest& e) {
            status = e.status;
        }
        if (!h3d::impl::FrameCapture::finish("qornval-gamemain") && status == 0) status = 1;
        if (Game::inst) std::printf("qornval-gamemain: level %s, period %d, hero %g %g, life %d%s\n",
                                    Game::inst->currentLevelId().utf8().c_str(), Game::inst->period(),
                                    Game::inst->heroX(), Game::inst->heroY(), Game::inst->heroLife(),
                                    Game::inst->reducedLoop ? ", reduced loop" : "");
        if (h3d::Engine::CURRENT) h3d::Engine::CURRENT->dispose();
        return status;
    });
}
