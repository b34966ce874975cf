// The program's start-up sequence, handing over to the game object's entry, Game.main.
#include "game/Program.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/StartupOrder.h"
#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "game/Texts.h"
#include "h3d/Engine.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/CommandLine.h"
#include "hxd/Res.h"
#include "hxd/ResourceFolder.h"
#include "hxd/Save.h"
#include "hxd/System.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Manager.h"
#include "mobile/Backend.h"
#include "mobile/FS.h"
#include "mobile/Utils.h"
#include "rt/Class.h"
#include "rt/Log.h"
#include "rt/Startup.h"
#include "sdl/Sdl.h"
#include "ui/Title.h"

Program::Start Program::start;

namespace program {
namespace {

// Why the documents folder given (--documents, QV_DOCUMENTS) cannot hold the game's files, or
// empty: it is a folder, or one is made there.
std::string documentsProblem(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return "not a folder";
    if (!hxd::Save::makeFolders(dir)) return std::string("the folder cannot be made: ") + std::strerror(errno);
    return "";
}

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
    rt::log::info("qornval: starting in slot " + std::to_string(*s.slot));
}

// The slot of the debug menu's games, which the title's slot list never shows: --chapter and
// --level play there too, so no player's slot is written over.
constexpr int32_t DEBUG_SLOT = 3;

[[noreturn]] void badStart(const std::string& text) {
    rt::log::warning("qornval: " + text);
    hxd::System::exit(2);
}

std::string stepName(int i) { return rt::toValue(Step(i)).toString().utf8(); }

// Every chapter step's name, in the story's order, comma-separated.
std::string chapterNames() {
    std::string known;
    for (int i = 0; i <= int(Step::End); i++) known += (i ? ", " : "") + stepName(i);
    return known;
}

// --help's list of the chapter steps, wrapped to the width of its option lines.
std::string chapterHelp() {
    std::string s = "chapter steps of --chapter, in the story's order:\n", line = " ";
    for (int i = 0; i <= int(Step::End); i++) {
        std::string n = stepName(i) + (i < int(Step::End) ? "," : "");
        if (line.size() + 1 + n.size() > 100) s += line + "\n", line = " ";
        line += " " + n;
    }
    return s + line + "\n";
}

// --chapter STEP: the chapter's ready-made state, as the debug menu's "Load state" plays it.
std::function<rt::Ref<State>()> chapterStart(const std::string& name) {
    for (int i = 0; i <= int(Step::End); i++)
        if (stepName(i) == name) return [i] { return State::get(Step(i)); };
    badStart("unknown chapter " + name + "; the chapters: " + chapterNames());
}

// --level NAME[:PERIOD]: a new game in that level, in the period given (a number or a period's
// name) or the first the level has, at the level's own start. Checked once the database is loaded.
rt::Ref<State> levelState(const std::string& arg) {
    size_t colon = arg.find(':');
    rt::String id(arg.substr(0, colon));
    if (id.isNull() || id.length() == 0) badStart("--level " + arg + " names no level; give --level NAME[:PERIOD]");
    rt::Value entry = Data::levelEntry ? Data::levelEntry->resolve(rt::Value(id), true) : rt::Value();
    if (entry.isNull()) badStart("unknown level " + id.utf8());
    rt::String entryId = cdb::member(entry, "id").asString();
    std::vector<int32_t> periods;
    for (auto& row : Data::levelData->all->items)
        if (cdb::member(row, "level").asString() == entryId) periods.push_back(cdb::member(row, "time").toInt());
    std::string have;
    for (int32_t t : periods) have += (have.empty() ? "" : ", ") + Game::timeName(t).utf8();
    std::optional<int32_t> period;
    if (colon != std::string::npos) {
        std::string p = arg.substr(colon + 1);
        for (int32_t t = 0; t < 4; t++)
            if (p == std::to_string(t) || p == Game::timeName(t).utf8()) period = t;
        if (!period) badStart("unknown period " + p + " in --level " + arg);
    } else if (!periods.empty()) {
        period = periods.front();
    }
    if (!period || std::find(periods.begin(), periods.end(), *period) == periods.end())
        badStart("level " + id.utf8() + " has no variant in that period; it has: " + (have.empty() ? "none" : have));
    rt::Ref<State> s = State::get(Step::Pre);
    if (!s->doneRtc) s->doneRtc = rt::create<rt::StringMap>();
    s->doneRtc->set(rt::String("MagiMachines_pre"), rt::Value(true));  // as a new game begun by the title
    s->currentLevel = id;
    s->currentTime = *period;
    s->startAnchor = rt::String();
    s->heroX = -1;
    // The flight counts as begun, as in its chapter's state: a state at the flight's start without
    // that flag is taken for a stuck save, which the game's start sends back to the world map.
    if (id == rt::String("BigThing")) s->getLevel(id)->flags->set(rt::String("start"), rt::Value(true));
    return s;
}

// The window's icon, the desktop icon's drawing that the pack holds; none when it is missing.
sdl::Sdl::Icon windowIcon() {
    const rt::String path("ui/appIcon.png");
    sdl::Sdl::Icon icon;
    auto loader = hxd::Res::get_loader();
    if (!loader || !loader->exists(path)) return icon;
    rt::Ref<hxd::Pixels> px;
    try {
        px = loader->loadCache<hxd::res::Image>(path)->getPixels(hxd::PixelFormat::RGBA, false);
    } catch (const rt::Error&) {
        return icon;  // a damaged picture: the window goes without
    }
    if (!px || !px->bytes) return icon;
    size_t n = size_t(px->width) * size_t(px->height) * 4;
    if (px->bytes->data.size() < size_t(px->offset) + n) return icon;
    icon.width = px->width;
    icon.height = px->height;
    icon.rgba.assign(px->bytes->data.begin() + px->offset, px->bytes->data.begin() + px->offset + std::ptrdiff_t(n));
    return icon;
}

// --chapter or --level: the title hands that state over as soon as it is set up, in the debug slot.
void optionStart() {
    auto chapter = hxd::CommandLine::option("chapter");
    auto level = hxd::CommandLine::option("level");
    if (!chapter && !level) return;
    if (chapter && level) badStart("--chapter and --level both name where to start; give one");
    if (chapter)
        ui::Title::quickState = chapterStart(*chapter);
    else
        ui::Title::quickState = Program::levelStart(*level);
    ui::Title::quickStart = DEBUG_SLOT;
}

}  // namespace
}  // namespace program

std::function<rt::Ref<State>()> Program::levelStart(const std::string& arg) {
    return [arg] { return program::levelState(arg); };
}

void Program::gameMain() {
    hxd::System::frameLimit = hxd::CommandLine::frameLimit();
    rt::log::info("qornval: " + std::to_string(rt::Registry::classCount()) + " classes and " +
                  std::to_string(rt::Registry::enumCount()) + " enumerations registered; static initialisers done");
    // The settings read at start-up are brought to the current version and stored, as the title
    // screen does when it opens.
    GameProps::checkProps();
    // The game's traces: on a verbose console, or in developer mode.
    rt::log::console().traces = rt::log::console().info || GameProps::developerMode();
    // What a write cut short by a crash or a kill left in the documents folder.
    rt::String docs = mobile::FS::getDocumentPath();
    if (!docs.isNull())
        for (auto& name : hxd::Save::removeStrayTemporaries(docs.utf8()))
            rt::log::info("qornval: removed " + name + ", left by a save cut short");
    // The window asks for high-resolution drawing as the device facts say.
    sdl::Sdl::deviceFacts = {mobile::allowsHighDpi, mobile::screenWidthPixels, mobile::screenHeightPixels};
    // A desktop opens full screen at the display's size; --window asks for a normal window, and a
    // device's screen (--screen) keeps the borderless window of that size.
    using Request = sdl::Sdl::WindowRequest;
    Request r;
    if (auto w = hxd::CommandLine::option("window")) {
        r.mode = Request::Windowed;
        std::sscanf(w->c_str(), "%dx%d", &r.width, &r.height);
    } else {
        r.mode = mobile::Settings::get("screen") ? Request::Borderless : Request::FullScreen;
    }
    // The task bar names the game's window and shows its icon (read from the packs, mounted by
    // the time the title makes the window).
    r.title = "Qornval";
    r.icon = program::windowIcon;
    sdl::Sdl::windowRequest = r;
    // Packs, sound-effect table, database, texts, then the title, the first application object:
    // it starts the platform and makes the render engine. A pack or start-up file that cannot be
    // read or is damaged ends the program with one line naming the file and the reason.
    if (start.skipTitle) ui::Title::quickStart = start.slot.value_or(0);
    if (!start.slot) program::optionStart();
    program::writeStartSlot(false);
    try {
        Game::main();
    } catch (const rt::Error& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", rt::inputFailure("qornval", Game::startReading.utf8(), e.message().utf8()).c_str());
        hxd::System::exit(1);
    }
    program::writeStartSlot(true);
    rt::log::info("qornval: game database loaded: " + std::to_string(Data::monster->all->length()) + " monsters, " +
                  std::to_string(Data::levelEntry->all->length()) + " levels; texts in \"" +
                  Texts::translated->lang.utf8() + "\"");
    rt::log::info("qornval: version " + Game::VERSION.utf8());
}

int Program::run(int argc, char** argv) {
    // A write past the process's file size limit fails with "File too large" and is told as a
    // full disk is, rather than ending the game by the signal the system sends for it.
    ::signal(SIGXFSZ, SIG_IGN);
    // The options are read before anything starts: a bad one ends here with the usage line.
    try {
        hxd::CommandLine::parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const rt::Error& e) {
        std::fprintf(stderr, "qornval: %s\n%s\n", e.message().utf8().c_str(), hxd::CommandLine::usage("qornval").c_str());
        return 2;
    }
    if (hxd::CommandLine::helpAsked()) {
        std::fputs((hxd::CommandLine::help("qornval") + program::chapterHelp()).c_str(), stdout);
        return 0;
    }
    // The console: warnings and errors, one line each, unless --verbose asks for the rest.
    bool verbose = hxd::CommandLine::flag("verbose");
    rt::log::console() = {verbose, verbose, verbose};
    GameProps::devOption = hxd::CommandLine::flag("dev");
    // The resource folder becomes the working directory before the game's main: the packs are
    // found there whatever folder the program was started from.
    try {
        hxd::ResourceFolder::enter(hxd::CommandLine::option("resources"));
    } catch (const rt::Error& e) {
        std::fprintf(stderr, "qornval: %s\n", e.message().utf8().c_str());
        return 1;
    }
    // A documents folder that cannot be one ends the start before anything is read or written
    // there (the settings, slots and stores would otherwise go to the working folder); it is made
    // only once the packs are found, and a relative one is the start folder's (anchored above).
    if (auto docs = mobile::Settings::get("documents")) {
        std::string why = program::documentsProblem(*docs);
        if (!why.empty()) {
            std::fprintf(stderr, "%s\n", rt::inputFailure("qornval", *docs, why).c_str());
            return 1;
        }
    }
    // One copy of the game at a time on a documents folder: a second would write the same slots.
    if (auto docs = mobile::backend().documentPath();
        docs && hxd::Save::lockFolder(*docs) == hxd::Save::Lock::Held) {
        std::fprintf(stderr, "qornval: another copy of the game is using the documents folder %s\n", docs->c_str());
        return 1;
    }
    int status;
    try {
        status = rt::startProgram(argc, argv, ::app::startupOrder(), gameMain);
    } catch (const sdl::ExitRequest& e) {
        status = e.status;
    }
    // --screenshot: the last frame drawn, written before the engine goes.
    if (!h3d::impl::FrameCapture::finish("qornval") && status == 0) status = 1;
    // The sound device is closed before the process ends (its library complains of one left open).
    hxd::snd::Manager::shutdown();
    // The engine lives to the end; disposing it breaks the links between its GPU objects.
    if (h3d::Engine::CURRENT) h3d::Engine::CURRENT->dispose();
    if (status == 0 && hxd::System::framesRun > 0) rt::log::info("qornval: " + std::to_string(hxd::System::framesRun) + " frames");
    return status;
}
