// The program's entry: the runtime's start-up sequence, then the game's main. Until the game
// object exists, a stand-in application without scenes runs the frame loop over the render engine,
// whose frames are cleared with its background colour.
#include <cstdio>
#include <string>
#include <vector>

#include "app/StartupOrder.h"
#include "game/Data.h"
#include "game/GameProps.h"
#include "game/Texts.h"
#include "h3d/Engine.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/File.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fs/FileEntry.h"
#include "hxd/res/Loader.h"
#include "hxd/App.h"
#include "hxd/CommandLine.h"
#include "hxd/System.h"
#include "mobile/Utils.h"
#include "rt/Class.h"
#include "rt/Startup.h"
#include "sdl/Sdl.h"

namespace {

// Stand-in application: no scenes, nothing to update; the engine clears each frame.
class StandInApp : public hxd::App {};

rt::Ref<StandInApp> app;

void loadResources(std::string& reading);

// What the game's main and start do before the title exists: mount "res.pak", then "res1.pak",
// "res2.pak", ... while the next one exists, install the resource loader over them, then load the
// game database and the texts of the current language. A pack that cannot be read or is damaged
// ends the program with one line naming the file and the reason, status 1.
void mountResources() {
    if (!hxd::File::exists(rt::String("res.pak"))) {
        std::printf("qornval: no res.pak in the working directory; no resources mounted\n");
        return;
    }
    std::string reading = "res.pak";
    try {
        loadResources(reading);
    } catch (const rt::Error& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", rt::inputFailure("qornval", reading, e.message().utf8()).c_str());
        hxd::System::exit(1);
    }
}

void loadResources(std::string& reading) {
    auto fs = rt::create<hxd::fmt::pak::FileSystem>();
    fs->loadPak(rt::String(reading));
    for (int i = 1; hxd::File::exists(rt::String("res" + std::to_string(i) + ".pak")); i++) {
        reading = "res" + std::to_string(i) + ".pak";
        fs->loadPak(rt::String(reading));
    }
    hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs)));
    if (fs->exists(rt::String("data.cdb"))) {
        reading = "data.cdb";
        // The pack's UTF-8 bytes are parsed as they are.
        rt::Ref<rt::Bytes> cdb = hxd::Res::load(rt::String("data.cdb"))->entry->getBytes();
        Data::loadUtf8(std::string_view(reinterpret_cast<const char*>(cdb->data.data()), cdb->data.size()),
                       rt::String("data.cdb"));
        reading.clear();  // the texts name their own files
        Texts::init();
        std::printf("qornval: game database loaded: %d monsters, %d levels; texts in \"%s\"\n",
                    Data::monster->all->length(), Data::levelEntry->all->length(),
                    Texts::translated->lang.utf8().c_str());
    }
}

void gameMain() {
    hxd::System::frameLimit = hxd::CommandLine::frameLimit();
    std::printf("qornval: %zu classes and %zu enumerations registered; static initialisers done\n",
                rt::Registry::classCount(), rt::Registry::enumCount());
    // The settings read at start-up are brought to the current version and stored, as the title
    // screen does when it opens.
    GameProps::checkProps();
    mountResources();
    // The window asks for high-resolution drawing as the device facts say.
    sdl::Sdl::deviceFacts = {mobile::allowsHighDpi, mobile::screenWidthPixels, mobile::screenHeightPixels};
    // The first application object starts the platform and makes the render engine
    // (h3d::Engine, through the factory its module installs).
    app = rt::create<StandInApp>();
}

}  // namespace

int main(int argc, char** argv) {
    return rt::guardMain("qornval", [&] {
        // The options are read before anything starts: a bad one ends here with the usage line.
        try {
            hxd::CommandLine::parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
        } catch (const rt::Error& e) {
            std::fprintf(stderr, "qornval: %s\n%s\n", e.message().utf8().c_str(),
                         hxd::CommandLine::usage("qornval").c_str());
            return 2;
        }
        if (hxd::CommandLine::helpAsked()) {
            std::fputs(hxd::CommandLine::help("qornval").c_str(), stdout);
            return 0;
        }
        int status;
        try {
            status = rt::startProgram(argc, argv, ::app::startupOrder(), gameMain);
        } catch (const sdl::ExitRequest& e) {
            status = e.status;
        }
        // --screenshot: the last frame drawn, written before the engine goes.
        if (!h3d::impl::FrameCapture::finish("qornval") && status == 0) status = 1;
        // The engine lives to the end; disposing it breaks the links between its GPU objects.
        if (h3d::Engine::CURRENT) h3d::Engine::CURRENT->dispose();
        if (status == 0 && hxd::System::framesRun > 0) std::printf("qornval: %d frames\n", hxd::System::framesRun);
        return status;
    });
}
