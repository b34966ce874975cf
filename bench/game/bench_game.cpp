#include "bench_game.h"

#include "bench_main.h"

#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/Data.h"
#include "game/State.h"
#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/Texture.h"
#include "hxd/EngineApi.h"
#include "hxd/Key.h"
#include "hxd/Res.h"
#include "hxd/System.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Manager.h"
#include "rt/Error.h"
#include "rt/MainLoop.h"
#include "sdl/GL.h"
#include "sdl/Sdl.h"

namespace bench_game {

bool withGl = false;

void mount(const char* tag, const char* database) {
    // The game benches' engine, made once per process; the other benches of the program make
    // engines of their own (a headless one, or another on the same GL context) and leave another
    // one current, or none.
    static rt::Ref<h3d::Engine> own;
    if (!own) {
        setenv("ALSOFT_DRIVERS", "null", 0);
        // No frame loop reads the quit that the library's own handlers make of SIGTERM and SIGINT:
        // left to their default, they end the benchmarks as they end the game.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A GL context on a hidden window where the platform gives one (SDL_VIDEODRIVER=offscreen
        // on a machine without display), so that drawing reaches a real driver; the headless
        // driver otherwise.
        rt::Ref<h3d::Engine> e;
        try {
            sdl::GL::makeOffscreenContext(1136, 640);
            e = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), 1136, 640);
            e->init();
            withGl = e->ready;
        } catch (const rt::Error&) {
            e = nullptr;
        }
        if (!withGl) {
            e = rt::create<h3d::Engine>(rt::create<h3d::impl::Driver>(), 400, 300);
            e->mem = rt::create<h3d::impl::MemoryManager>(e->driver);
            e->mem->init();
        }
        own = e;
        // The benchmarks step their own clock (setClock): a drawn frame never waits for the wall
        // clock, whatever frame rate a level asks for.
        sdl::Sdl::frameLockSuspended = true;
        // Closed after the last benchmark as the program closes them at exit: the sound device
        // (a game opens it; left open, its library complains as the process ends), then the engine.
        bench_main::atEnd([] {
            hxd::snd::Manager::shutdown();
            own->dispose();
        });
    } else if (h3d::Engine::CURRENT != own && withGl) {
        // Another engine drew on the shared context meanwhile: what the driver holds as bound and
        // set is no longer what GL has.
        sdl::GL::makeOffscreenContext(1136, 640);
        if (auto* gl = dynamic_cast<h3d::impl::GlDriver*>(own->driver.get())) gl->resetStateCache();
    }
    h3d::Engine::CURRENT = own;
    hxd::EngineApi::CURRENT = own.get();
    std::string dir = std::filesystem::temp_directory_path().string() + "/qv_" + tag + "_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    State::PREFIX_SAVE_PATH = rt::String(dir + "/");
    hxd::fmt::pak::Writer w;
    w.add("data.cdb", std::string_view(database));
    w.writeFile(dir + "/res.pak");
    auto fs = rt::create<hxd::fmt::pak::FileSystem>();
    const char* samples = std::getenv("QV_BENCH_PAK");
    std::string samplePak = samples ? samples : "res.pak";
    if (std::filesystem::exists(samplePak)) {
        fs->loadPak(rt::String(samplePak));
        // The packs numbered after it (the 3D levels' mip caches are in "res1.pak"), as the game
        // mounts them: without them a 3D level builds its mip maps at load.
        std::string stem = samplePak.substr(0, samplePak.size() - std::string(".pak").size());
        for (int n = 1; std::filesystem::exists(stem + std::to_string(n) + ".pak"); n++)
            fs->loadPak(rt::String(stem + std::to_string(n) + ".pak"));
    }
    fs->loadPak(rt::String(dir + "/res.pak"));
    // The packs mounted for an earlier benchmark file stay open: a model that a game loaded from
    // them and that a later game draws again reads its entries anew once its buffers were freed.
    static std::vector<rt::Ref<hxd::fmt::pak::FileSystem>> mounted;
    mounted.push_back(fs);
    // So do the earlier loaders: the 3D models' texture cache keeps a texture (the hero's) across
    // games, and after a level's wipe of the GPU textures that texture fills itself again from its
    // image resource, which only its loader's cache holds. A dropped loader would leave it empty
    // (drawn black). The program itself mounts its packs once.
    static std::vector<rt::Ref<hxd::res::Loader>> loaders;
    loaders.push_back(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs)));
    hxd::Res::set_loader(loaders.back());
    Data::load(rt::String(database));
}

Game& start(const char* level, int time, double heroX, double heroY) {
    auto s = rt::create<State>();
    s->currentLevel = rt::String(level);
    s->currentTime = time;
    s->heroX = heroX;
    s->heroY = heroY;
    return start(s);
}

Game& start(rt::Ref<State> s) {
    Game::screenOverride = std::make_pair(1136, 640);
    s->saveIndex = 0;
    Game::startGame(s);
    settle();
    return *Game::inst;
}

void settle() {
    // The frame loop runs the game's setup and first level change; it is left once they are done.
    hxd::System::beforeFrame = [](int) {
        if (Game::inst && Game::inst->started) throw sdl::ExitRequest{0};
    };
    try {
        for (int i = 0; i < 50 && Game::inst && !Game::inst->started; i++) {
            setClock();
            rt::MainLoop::runPass();
        }
    } catch (const sdl::ExitRequest&) {
    }
    hxd::System::beforeFrame = nullptr;
}

namespace {
// The game of the benchmark file `tag`, or a new one that `begin` starts over `database`.
Game& gameOf(const char* tag, const char* database, const std::function<Game&()>& begin, const std::function<void(Game&)>& setUp) {
    static std::string startedBy;
    static Game* started = nullptr;
    if (started && Game::inst.get() == started && startedBy == tag) return *started;
    mount(tag, database);
    started = &begin();
    startedBy = tag;
    if (setUp) setUp(*started);
    return *started;
}
}  // namespace

Game& game(const char* tag, const char* database, const char* level, int time, double heroX, double heroY,
           const std::function<void(Game&)>& setUp) {
    return gameOf(tag, database, [&]() -> Game& { return start(level, time, heroX, heroY); }, setUp);
}

Game& game(const char* tag, const char* database, Step step, const std::function<void(Game&)>& setUp) {
    return gameOf(tag, database, [&]() -> Game& { return start(State::get(step)); }, setUp);
}

std::string levelDocument(const std::string& row, const std::string& tileSet) {
    auto sheet = [](const char* name, const std::string& cols, const std::string& lines, const std::string& extra = "") {
        return std::string("{\"name\":\"") + name + "\",\"columns\":[" + cols + "],\"lines\":[" + lines + "]" + extra + "}";
    };
    std::string id = "{\"name\":\"id\",\"typeStr\":\"0\"}";
    return "{\"sheets\":[" + sheet("collide", id, "{\"id\":\"No\"},{\"id\":\"Full\"}") + "," + sheet("stats", "", "") + "," +
           sheet("monster", id, "") + "," + sheet("npc", id, "") + "," + sheet("active", id, "") + "," + sheet("item", id, "") +
           "," + sheet("enigma", id, "") + "," + sheet("card", id, "") + "," + sheet("deck", id, "") + "," +
           sheet("levelEntry", id, "{\"id\":\"Bench\",\"kind\":0}") + "," +
           sheet("levelData", "", row, ",\"props\":{\"level\":{\"tileSets\":{\"bench/tiles.png\":" + tileSet + "}}}") +
           "],\"customTypes\":[]}";
}

std::string sampleDatabase() {
    const char* dir = std::getenv("QV_BENCH_SAMPLES");
    std::string path = std::string(dir ? dir : "samples-gen") + "/data.cdb";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {
bool stepped = false;
double steppedNow = 0;
}  // namespace

void key(hxd::EventKind kind, int32_t code) {
    auto e = rt::create<hxd::Event>(kind);
    e->keyCode = code;
    hxd::Key::onEvent(e);
}

void setClock() {
    if (stepped) steppedNow += 1.0 / 60;
    hxd::Timer::tmod = 1;
    hxd::Timer::calc_tmod = 1;
    hxd::Timer::deltaT = 1.0 / 60;
}

void updateFrame(Game& g) {
    setClock();
    g.update(1);
}

void steppedClock(bool on) {
    if (on == stepped) return;
    // It starts where the wall clock is, so that times taken before it still compare.
    if (on) steppedNow = rt::stamp();
    stepped = on;
    rt::setClock(on ? +[] { return steppedNow; } : nullptr);
    hxd::Timer::skip();
}

namespace {
double threadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The GL table a frame's draws go through while a frame is measured: the real one but for the
// draw entry points, timed, and the clears, counted.
sdl::GLTable drawTimed;
const sdl::GLTable* drawInner = nullptr;
double inDrawNs = 0;
long clearCount = 0;
long timedDraws = 0;

// With `logging`, each draw call is written to the standard error with its time, the program and
// the first unit's texture bound for it (named through the engine's texture registry).
bool logging = false;
GLuint boundProgram = 0, activeUnit = 0, unit0Texture = 0;
int loggedDraws = 0;
long loggedTriangles = 0;
double loggedNs = 0;

std::string textureName(GLuint name) {
    auto* engine = h3d::Engine::CURRENT.get();
    if (!engine || !engine->mem) return "?";
    for (auto& t : engine->mem->textures)
        if (t && t->t && t->t->t == name)
            return std::string(t->name.utf8()) + " " + std::to_string(t->width) + "x" + std::to_string(t->height);
    return "?";
}

void logDraw(GLsizei count, GLsizei instances, double ns) {
    if (!logging) return;
    long tris = long(count / 3) * instances;
    loggedDraws++;
    loggedTriangles += tris;
    loggedNs += ns;
    std::fprintf(stderr, "draw %3d program %3u tris %6ld (%5d x %4d) %7.1f us texture %u %s\n", loggedDraws, boundProgram, tris,
                 count / 3, instances, ns / 1e3, unit0Texture, textureName(unit0Texture).c_str());
}

void timedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* off) {
    double t0 = threadNs();
    drawInner->DrawElements(mode, count, type, off);
    double ns = threadNs() - t0;
    inDrawNs += ns;
    timedDraws++;
    logDraw(count, 1, ns);
}
void timedDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* off, GLsizei n) {
    double t0 = threadNs();
    drawInner->DrawElementsInstanced(mode, count, type, off, n);
    double ns = threadNs() - t0;
    inDrawNs += ns;
    timedDraws++;
    logDraw(count, n, ns);
}
void trackedUseProgram(GLuint p) {
    boundProgram = p;
    drawInner->UseProgram(p);
}
void trackedActiveTexture(GLenum unit) {
    activeUnit = unit - GL_TEXTURE0;
    drawInner->ActiveTexture(unit);
}
void trackedBindTexture(GLenum target, GLuint t) {
    if (activeUnit == 0 && target == GL_TEXTURE_2D) unit0Texture = t;
    drawInner->BindTexture(target, t);
}
void countedClear(GLbitfield mask) {
    clearCount++;
    drawInner->Clear(mask);
}
}  // namespace

DrawTimer::DrawTimer() {
    previous_ = sdl::GL::table();
    if (!withGl || !previous_ || drawInner) return;
    drawInner = previous_;
    drawTimed = *previous_;
    drawTimed.DrawElements = timedDrawElements;
    drawTimed.DrawElementsInstanced = timedDrawElementsInstanced;
    drawTimed.Clear = countedClear;
    drawTimed.UseProgram = trackedUseProgram;
    drawTimed.ActiveTexture = trackedActiveTexture;
    drawTimed.BindTexture = trackedBindTexture;
    sdl::GL::setTable(&drawTimed);
    active_ = true;
}

DrawTimer::~DrawTimer() {
    if (!active_) return;
    sdl::GL::setTable(previous_);
    drawInner = nullptr;
}

double DrawTimer::ns() { return inDrawNs; }

long DrawTimer::clears() { return clearCount; }

long DrawTimer::draws() { return timedDraws; }

double DrawTimer::clockNs() {
    // The least of a few runs of back-to-back reads: what one read costs at least (a system call
    // on some machines, a microsecond or more), so that the correction never takes out more.
    static double cost = -1;
    if (cost >= 0) return cost;
    constexpr int kReads = 200;
    for (int run = 0; run < 5; run++) {
        double t0 = threadNs();
        for (int i = 0; i < kReads; i++) threadNs();
        double each = (threadNs() - t0) / (kReads + 1);
        if (cost < 0 || each < cost) cost = each;
    }
    return cost;
}

void DrawTimer::log(bool on) {
    if (logging && !on) std::fprintf(stderr, "%d draws, %ld triangles, %.1f us\n", loggedDraws, loggedTriangles, loggedNs / 1e3);
    logging = on;
    loggedDraws = 0;
    loggedTriangles = 0;
    loggedNs = 0;
}

namespace {
// Reads the frame just drawn (the default surface) and writes it as a PNG file.
void writeFramePicture(h3d::Engine& engine, const std::string& file) {
    namespace fc = h3d::impl;
    fc::FrameCapture::path = file;
    fc::FrameCapture::everyFrame = true;
    fc::FrameCapture::capture(engine);
    if (fc::FrameCapture::last) fc::FrameCapture::writePng(*fc::FrameCapture::last, file);
    else std::fprintf(stderr, "no frame read for %s\n", file.c_str());
    fc::FrameCapture::path.clear();
    fc::FrameCapture::everyFrame = false;
    fc::FrameCapture::last = nullptr;
}
}  // namespace

void FrameCost::start() { startNs_ = threadNs(); }

void FrameCost::drawn(Game& g) {
    auto* engine = h3d::Engine::CURRENT.get();
    double drawNs0 = DrawTimer::ns();
    long clears0 = DrawTimer::clears();
    long draws0 = DrawTimer::draws();
    double clock = DrawTimer::clockNs();
    // QV_BENCH_DRAWS set: the draw calls of a bench's second frame are listed.
    bool logFrame = frames_ == 1 && std::getenv("QV_BENCH_DRAWS");
    {
        DrawTimer timer;
        if (logFrame) DrawTimer::log(true);
        engine->begin();
        g.render(*engine);
        engine->end();
        if (logFrame) DrawTimer::log(false);
    }
    // Each timed draw read the clock twice: a read's cost fell inside the timed span and another's
    // outside it, in the frame's time; both are the measure's, not the game's.
    double timed = double(DrawTimer::draws() - draws0);
    cpuNs_ += threadNs() - startNs_ - 2 * clock * timed;
    clockNs_ += 2 * clock * timed;
    inDrawNs_ += DrawTimer::ns() - drawNs0 - clock * timed;
    clears_ += DrawTimer::clears() - clears0;
    calls_ += engine->drawCalls;
    triangles_ += engine->drawTriangles;
    if (engine->drawCalls > maxCalls_) maxCalls_ = engine->drawCalls;
    // Out of the frame's time: the surface read back and written.
    if (frames_ == 1 && !picture_.empty())
        if (const char* dir = std::getenv("QV_BENCH_PICTURES")) writeFramePicture(*engine, std::string(dir) + "/" + picture_ + ".png");
    frames_++;
}

}  // namespace bench_game
