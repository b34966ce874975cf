// The program's start-up sequence, handing over to the game object's entry, Game.main.
#include "game/Program.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/StartupOrder.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "game/Texts.h"
#include "h3d/Engine.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/CommandLine.h"
#include "hxd/Save.h"
#include "hxd/System.h"
#include "mobile/Utils.h"
#include "rt/Class.h"
#include "rt/Startup.h"
#include "sdl/Sdl.h"
#include "ui/Title.h"

Program::Start Program::start;

namespace program {
namespace {

// A start straight in the game: the slot's file goes into the documents folder first, as the
// game reads it from there.
// A slot file's text is written before the title opens (it reads the slots in its first frame);
// a chapter's state needs the database, so it is written after the start-up that loads it.
void writeStartSlot(bool chapter) {
    const Program::Start& s = Program::start;
    if (!s.slot || bool(s.chapter) != chapter) return;
    rt::String name = State::slotPath(*s.slot);
    if (s.slotText) {
        hxd::Save::writeFileAtomic(hxd::Save::savePath(name).utf8(), *s.slotText);
    } else if (s.chapter) {
        rt::Ref<State> st = State::get(*s.chapter);
        st->saveIndex = *s.slot;
        hxd::Save::save(rt::Value(st), name);
    }
    std::printf("qornval: starting in slot %d\n", *s.slot);
}

}  // namespace
}  // namespace program

void Program::gameMain() {
    hxd::System::frameLimit = hxd::CommandLine::frameLimit();
    std::printf("qornval: %zu classes and %zu enumerations registered; static initialisers done\n",
                rt::Registry::classCount(), rt::Registry::enumCount());
    // The settings read at start-up are brought to the current version and stored, as the title
    // screen does when it opens.
    GameProps::checkProps();
    // The window asks for high-resolution drawing as the device facts say.
    sdl::Sdl::deviceFacts = {mobile::allowsHighDpi, mobile::screenWidthPixels, mobile::screenHeightPixels};
    // Packs, sound-effect table, database, texts, then the title, the first application object:
    // it starts the platform and makes the render engine. A pack or start-up file that cannot be
    // read or is damaged ends the program with one line naming the file and the reason.
    if (start.skipTitle) ui::Title::quickStart = start.slot.value_or(0);
    program::writeStartSlot(false);
    try {
        Game::main();
    } catch (const rt::Error& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", rt::inputFailure("qornval", Game::startReading.utf8(), e.message().utf8()).c_str());
        hxd::System::exit(1);
    }
    program::writeStartSlot(true);
    std::printf("qornval: game database loaded: %d monsters, %d levels; texts in \"%s\"\n",
                Data::monster->all->length(), Data::levelEntry->all->length(),
                Texts::translated->lang.utf8().c_str());
}

int Program::run(int argc, char** argv) {
    // The options are read before anything starts: a bad one ends here with the usage line.
    try {
        hxd::CommandLine::parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const rt::Error& e) {
        std::fprintf(stderr, "qornval: %s\n%s\n", e.message().utf8().c_str(), hxd::CommandLine::usage("qornval").c_str());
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
}
