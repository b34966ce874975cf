#include "play/harness.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <typeinfo>

#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Program.h"
#include "game/Sprite3d.h"
#include "ent/z/Hero.h"
#include "h3d/Matrix.h"
#include "map/fx/Scene.h"
#include "h2d/Console.h"
#include "h3d/impl/FrameCapture.h"
#include "sdl/GL.h"
#include "hxd/Event.h"
#include "hxd/Key.h"
#include "hxd/Math.h"
#include "hxd/Pixels.h"
#include "hxd/Stage.h"
#include "hxd/System.h"
#include "h3d/Engine.h"
#include "h3d/mat/Texture.h"
#include "hxd/snd/Clock.h"
#include "hxd/snd/EffectDriver.h"
#include "hxd/snd/Manager.h"
#include "hxd/snd/openal/Driver.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Log.h"
#include "rt/MainLoop.h"
#include "rt/Startup.h"
#include "sdl/Sdl.h"

// Under AddressSanitizer, freed memory waits in a quarantine before it is reused, so that a use
// after the free is caught. Its default of 256 MiB makes every scenario's process, which frees
// tens of megabytes a second, keep touching fresh pages: a fifth of the play-tests' processor
// time. 32 MiB still holds several frames' worth of frees. ASAN_OPTIONS overrides it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

namespace play {
namespace harness {
namespace {

// ---- The scenario's process ----

// The clock of the scenario's process: the start-up happens at kStart, frame n at kStart + (n+1)/60
// (small numbers, so that a frame measures 1/60 s to within a few units of the last place).
constexpr double kStart = 1;
double now = kStart;
double virtualClock() { return now; }

// Where the scenario's process keeps what it saw; it exists only there.
struct Child {
    const Scenario* scenario = nullptr;
    bool refuseDeveloperKeys = false;  // the scenario's, or a chapter case's
    bool refusePlaceholders = false;   // likewise
    std::set<std::string> placeholders;  // those reported, each once
    Report report;
    int frame = -1;  // the frame being run; -1 before the frame loop
    bool listening = false;
    std::string pictureBase;  // QV_PICTURES/<Suite>.<Case>, empty without QV_PICTURES
    SDL_Joystick* pad = nullptr;
    int padIndex = -1;
    // The schedule's entries by frame, in the scenario's order within a frame: a long scenario
    // has an entry or more in every frame, too many to look through each frame.
    std::vector<const Scenario::Entry*> byFrame;
    // Processor time (all of the process's threads, the renderer's too) at its start, at the start
    // of each frame, and spent taking pictures: QV_PLAY_COSTS (see costLine).
    double begun = 0;
    std::vector<double> frameStarts;
    double framesEnded = 0;  // at the end of the last frame
    double pictures = 0;
    // Whether every frame is rasterised (a run that writes a screenshot of its own, or
    // QV_PLAY_DRAW=1); otherwise only the frames leading to a picture the scenario takes are:
    // turning pixels into colour is most of a frame's cost in the software renderer.
    bool raster = true;
    // QV_PLAY_TRACE=FILE: one line a frame of the general random source's draws and where every
    // entity stands, exactly (hexadecimal floats), to find the first frame where two builds play
    // a scenario apart (diff the two files). Each scenario run writes the file afresh: a case of
    // several leaves its last one's.
    std::FILE* trace = nullptr;
};
Child* child = nullptr;

void traceFrame(std::FILE* f, int frame) {
    std::fprintf(f, "%d draws %llu", frame, (unsigned long long)hxd::Math::draws());
    if (Game* g = Game::inst.get()) {
        for (auto& e : g->entities) {
            if (!e || !e->sprite) continue;
            const ent::Entity& what = *e;
            std::fprintf(f, " | %s %a %a", typeid(what).name(), e->sprite->x, e->sprite->y);
            if (auto* fb = dynamic_cast<ent::FighterBase*>(e.get())) std::fprintf(f, " L%d", int(fb->life));
        }
    }
    std::fputc('\n', f);
}

double cpuNow() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// With QV_PLAY_COSTS=FILE set, each scenario's process appends a line to FILE of where its
// processor time went, in seconds: "<Suite>.<Case> frames=N start=S first=F rest=R pictures=P
// end=E": the start-up before frame 0 (packs, database, texts, the title), frame 0, the other
// frames, taking the pictures (within those frames), and the end after the last frame.
std::string costLine(const std::string& name) {
    const auto& f = child->frameStarts;
    double ended = f.empty() ? child->begun : child->framesEnded;
    double start = f.empty() ? 0 : f[0] - child->begun;
    double first = f.empty() ? 0 : (f.size() > 1 ? f[1] : ended) - f[0];
    double rest = f.size() > 1 ? ended - f[1] : 0;
    char line[256];
    std::snprintf(line, sizeof line, " frames=%zu start=%.3f first=%.3f rest=%.3f pictures=%.3f end=%.3f\n", f.size(),
                  start, first, rest, child->pictures, cpuNow() - ended);
    return name + line;
}

// The sound output of the scenario's process: sources play their queued buffers by the run's
// clock, as a device would by the wall clock. The device (OpenAL's, even its null output) plays in
// real time on a thread of its own, so how many frames of the stepped clock a sound lasted
// followed how fast the frames were drawn: a channel, its buffer and its callbacks were still
// alive when a short run counted them, and not when a slow one (the sanitizers') did.
class ClockedOutput : public hxd::snd::Driver {
public:
    using SourceHandle = hxd::snd::SourceHandle;
    using BufferHandle = hxd::snd::BufferHandle;

    rt::Ref<SourceHandle> createSource() override {
        auto h = rt::create<SourceHandle>();
        h->inst = nextName++;
        sources[h->inst];
        return h;
    }
    void playSource(SourceHandle& s) override {
        Src& x = sources[s.inst];
        x.running = !x.queue.empty() && !x.allProcessed;
        s.playing = true;
    }
    void stopSource(SourceHandle& s) override {
        Src& x = sources[s.inst];
        x.running = false;
        x.pos = 0;
        x.allProcessed = true;
        s.playing = false;
    }
    void setSourceVolume(SourceHandle&, double) override {}
    rt::Ref<BufferHandle> createBuffer() override {
        auto b = rt::create<BufferHandle>();
        b->inst = nextName++;
        buffers[b->inst];
        return b;
    }
    void destroyBuffer(BufferHandle& b) override { buffers.erase(b.inst); }
    void setBufferData(BufferHandle& b, const rt::Bytes&, int size, hxd::snd::SampleFormat format, int channels,
                       int rate) override {
        Buf& x = buffers[b.inst];
        x.frames = size / std::max(1, channels * hxd::snd::Data::formatBytes(format));
        x.rate = std::max(1, rate);
    }
    // As a device's queue: a stopped source starts over at `sampleStart` of its first buffer and
    // plays again if it was playing.
    void queueBuffer(SourceHandle& s, BufferHandle& b, int sampleStart, bool endOfStream) override {
        Src& x = sources[s.inst];
        x.queue.push_back(b.inst);
        if (!x.running) {
            x.allProcessed = false;
            x.pos = std::max(0, sampleStart);
            s.sampleOffset = -std::max(0, sampleStart);
            if (s.playing) x.running = true;
        }
        b.isEnd = endOfStream;
    }
    void unqueueBuffer(SourceHandle& s, BufferHandle& b) override {
        Src& x = sources[s.inst];
        if (x.queue.empty()) return;
        int frames = framesOf(x.queue.front());
        x.queue.pop_front();
        if (x.running) x.pos -= frames;
        if (x.queue.empty()) x.allProcessed = false;
        if (b.isEnd)
            s.sampleOffset = 0;
        else
            s.sampleOffset += frames;
    }
    int getProcessedBuffers(SourceHandle& s) override {
        Src& x = sources[s.inst];
        if (x.allProcessed) return int(x.queue.size());
        int n = 0;
        double end = 0;
        for (unsigned b : x.queue) {
            end += framesOf(b);
            if (end > x.pos) break;
            n++;
        }
        return n;
    }
    int getPlayedSampleCount(SourceHandle& s) override {
        Src& x = sources[s.inst];
        int v = s.sampleOffset + (x.running ? int(x.pos) : 0);
        return v < 0 ? 0 : v;
    }
    void setMasterVolume(double) override {}
    void setListenerParams(const h3d::Vector&, const h3d::Vector&, h3d::Vector& up, const h3d::Vector*) override {
        up.normalize();
    }
    // Plays what the clock moved on since the last update, at each source's current buffer's rate.
    void update() override {
        double t = hxd::snd::Clock::now();
        double step = std::max(0.0, t - last);
        last = t;
        for (auto& [name, x] : sources) {
            if (!x.running) continue;
            double end = 0;
            int rate = 1;
            for (unsigned b : x.queue) {
                end += framesOf(b);
                rate = rateOf(b);
                if (end > x.pos) break;
            }
            x.pos += step * rate;
            double total = 0;
            for (unsigned b : x.queue) total += framesOf(b);
            if (x.pos >= total) {
                x.running = false;
                x.allProcessed = true;
                x.pos = 0;
            }
        }
    }
    rt::Ref<hxd::snd::EffectDriver> getEffectDriver(const rt::String&) override {
        return rt::create<hxd::snd::EffectDriver>();
    }

private:
    struct Src {
        std::deque<unsigned> queue;
        double pos = 0;  // frames from the queue's first buffer's start
        bool running = false;
        bool allProcessed = false;  // played to the end (or stopped): every queued buffer is done
    };
    struct Buf {
        int frames = 0;
        int rate = 1;
    };
    std::map<unsigned, Src> sources;
    std::map<unsigned, Buf> buffers;
    unsigned nextName = 1;
    double last = hxd::snd::Clock::now();

    int framesOf(unsigned b) const {
        auto it = buffers.find(b);
        return it == buffers.end() ? 0 : it->second.frames;
    }
    int rateOf(unsigned b) const {
        auto it = buffers.find(b);
        return it == buffers.end() ? 1 : it->second.rate;
    }
};

const char* kindName(hxd::EventKind k) {
    static const char* const names[] = {"EPush", "ERelease", "EMove", "EOver", "EOut", "EWheel",
                                        "EFocus", "EFocusLost", "EKeyDown", "EKeyUp", "EReleaseOutside",
                                        "ETextInput", "ECheck", "EWillEnterBackground", "EDidEnterBackground",
                                        "EWillEnterForeground", "EDidEnterForeground"};
    size_t i = size_t(k);
    return i < sizeof names / sizeof *names ? names[i] : "?";
}

// The developer keys that decide an outcome (Keys::developerKeys and the styles' own), by key code,
// with the names a failure gives them.
const char* outcomeKeyName(int code) {
    switch (code) {
    case 'N': return "N";
    case 'C': return "C";
    case 'E': return "E";
    case 'V': return "V";
    case 8: return "Backspace";
    case 33: return "Page Up";
    case 34: return "Page Down";
    default: return nullptr;
    }
}

// The prefix of the failure a refused developer key reports.
constexpr const char* kRefusedKey = "developer key ";
// The suite of the chapter cases, which always refuse them: a step's long fight is played by keys
// or proven by its own fight case, the chapter case starting past it.
constexpr const char* kChapterSuite = "PlayTestAdventureChapters";

bool inChapterSuite() {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    return t && std::string(t->test_suite_name()) == kChapterSuite;
}

bool refusesDeveloperKeys(const Scenario& s) { return s.refuseDeveloperKeys || inChapterSuite(); }

// The prefix of the failure a refused placeholder reports.
constexpr const char* kPlaceholder = "placeholder drawn: ";

// Each distinct placeholder once: a failure when the scenario refuses them, and with
// QV_PLAY_PLACEHOLDERS=FILE a line "<Suite>.<Case>: <what>" appended to FILE, so that a run of the
// whole suite lists what the sample lacks wherever any case meets it.
void notePlaceholder(const std::string& line) {
    if (!child->placeholders.insert(line).second) return;
    if (child->refusePlaceholders) child->report.errors.push_back({child->frame, kPlaceholder + line});
    if (const char* file = std::getenv("QV_PLAY_PLACEHOLDERS"); file && *file)
        if (std::FILE* f = std::fopen(file, "a")) {
            const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "play";
            std::fprintf(f, "%s: %s\n", name.c_str(), line.c_str());
            std::fclose(f);
        }
}

void recordEvent(const rt::Ref<hxd::Event>& e) {
    if (child->refuseDeveloperKeys && e->kind == hxd::EventKind::EKeyDown && GameProps::developerMode()) {
        // Ctrl with 1, 2 or 3 unlocks an ally's special in the shoot-em-up; the digits alone choose
        // the ally, as the player does.
        std::string ctrlDigit = "Ctrl+" + std::string(1, char(e->keyCode));
        const char* key = e->keyCode >= '1' && e->keyCode <= '3' && hxd::Key::isDown(17) ? ctrlDigit.c_str()
                                                                                         : outcomeKeyName(e->keyCode);
        if (key)
            child->report.errors.push_back({child->frame, std::string(kRefusedKey) + key +
                                                              " pressed: this case is played by the player's keys"});
    }
    std::ostringstream o;
    o << child->frame << " " << kindName(e->kind);
    switch (e->kind) {
    case hxd::EventKind::EKeyDown:
    case hxd::EventKind::EKeyUp: o << " key=" << e->keyCode; break;
    case hxd::EventKind::ETextInput: o << " char=" << e->charCode; break;
    case hxd::EventKind::EWheel: o << " delta=" << e->wheelDelta; break;
    case hxd::EventKind::EPush:
    case hxd::EventKind::ERelease:
    case hxd::EventKind::EMove:
        o << " x=" << e->relX << " y=" << e->relY << " button=" << e->button;
        if (e->fingerId != hxd::kNoFinger) o << " finger=" << e->fingerId;
        break;
    default: break;
    }
    child->report.events.push_back(o.str());
}

const Scenario::Shot* shotAt(int frame) {
    for (auto& s : child->scenario->shots)
        if (s.frame == frame) return &s;
    return nullptr;
}

// Frames drawn in full before each picture: effects that carry pixels from one frame to the next
// (trails, passes drawn without a clear) settle over them.
constexpr int kDrawnBeforePicture = 10;

bool drawsPixels(int frame) {
    if (child->raster) return true;
    for (auto& s : child->scenario->shots)
        if (frame <= s.frame && frame >= s.frame - kDrawnBeforePicture) return true;
    return false;
}

// One frame in this many hands its draws to GL even when it draws no pixels (see discardPixels).
constexpr int kRealDrawsEvery = 600;

// The table of GL calls for the frames that draw no pixels: the real one without its draws.
const sdl::GLTable& withoutDraws() {
    static const sdl::GLTable t = [] {
        sdl::GLTable r = sdl::GL::real();
        r.DrawElements = [](GLenum, GLsizei, GLenum, const void*) {};
        r.DrawElementsInstanced = [](GLenum, GLsizei, GLenum, const void*, GLsizei) {};
        return r;
    }();
    return t;
}

// With `discard`, the rasteriser is off and clears are skipped, in the GL context current now (set
// each frame: a context made again after a loss starts without it), and unless `drawCalls` the
// draw calls themselves are left out too: every draw still goes through the engine and the driver
// (states, shaders, uniforms, buffers) up to the GL call, but the software renderer's vertex stage,
// which with the rasteriser off is most of a frame's cost and makes nothing anyone reads (the
// engine reads GL's error state only for its allocations), is not run. A table put in place by
// someone else (a trace) is left as it is.
void discardPixels(bool discard, bool drawCalls) {
    if (!SDL_GL_GetCurrentContext()) return;
    using Toggle = void (*)(unsigned);
    static auto enable = reinterpret_cast<Toggle>(SDL_GL_GetProcAddress("glEnable"));
    static auto disable = reinterpret_cast<Toggle>(SDL_GL_GetProcAddress("glDisable"));
    const unsigned kRasterizerDiscard = 0x8C89;
    if (auto set = discard ? enable : disable) set(kRasterizerDiscard);
    bool skipDraws = discard && !drawCalls;
    if (skipDraws && sdl::GL::table() == &sdl::GL::real()) sdl::GL::setTable(&withoutDraws());
    else if (!skipDraws && sdl::GL::table() == &withoutDraws()) sdl::GL::setTable(nullptr);
}

void beforeFrame(int frame) {
    child->frameStarts.push_back(cpuNow());
    child->frame = frame;
    now = kStart + double(frame + 1) / 60;
    if (!child->listening && hxd::Stage::getInstance()) {
        child->listening = true;
        hxd::Stage::getInstance()->addEventTarget(
            rt::Callback<void(rt::Ref<hxd::Event>)>([](rt::Ref<hxd::Event> e) { recordEvent(e); }));
    }
    auto& due = child->byFrame;
    auto from = std::lower_bound(due.begin(), due.end(), frame, [](const Scenario::Entry* e, int f) { return e->frame < f; });
    for (auto it = from; it != due.end() && (*it)->frame == frame; ++it) (*it)->act();
    if (!child->raster) discardPixels(!drawsPixels(frame), frame % kRealDrawsEvery == 0);
    // The engine reads the frame about to be presented while a capture path is set.
    if (shotAt(frame)) {
        h3d::impl::FrameCapture::path = "(play-test)";
        h3d::impl::FrameCapture::everyFrame = true;
    }
}

// A capture (bottom row first) as rows from the top.
Report::Picture takePicture(const hxd::Pixels& px) {
    Report::Picture p;
    p.width = px.width;
    p.height = px.height;
    size_t row = size_t(px.width) * 4;
    p.rgba.resize(row * size_t(px.height));
    const uint8_t* src = px.bytes->data.data() + px.offset;
    bool flip = px.hasFlag(hxd::Flags::FlipY);
    for (int y = 0; y < px.height; y++)
        std::memcpy(p.rgba.data() + size_t(y) * row, src + size_t(flip ? px.height - 1 - y : y) * row, row);
    return p;
}

void afterFrame(int frame) {
    // A watch that raises answers with the failure rather than ending the run.
    for (auto& [name, f] : child->scenario->watches) {
        std::string answer;
        try {
            answer = f();
        } catch (...) {
            answer = "raised: " + rt::currentFailure().message().utf8();
        }
        child->report.watches[name].push_back(answer);
    }
    if (child->trace) traceFrame(child->trace, frame);
    child->report.facts = GameFacts::read();
    if (const Scenario::Shot* shot = shotAt(frame)) {
        double taking = cpuNow();
        Report::Picture p;
        if (auto& last = h3d::impl::FrameCapture::last) {
            p = takePicture(*last);
            if (!child->pictureBase.empty())
                h3d::impl::FrameCapture::writeScreenPng(
                    *last, child->pictureBase + (shot->label.empty() ? "" : "-" + shot->label) + ".png");
        }
        p.frame = frame;
        p.label = shot->label;
        child->report.pictures.push_back(std::move(p));
        h3d::impl::FrameCapture::path.clear();
        h3d::impl::FrameCapture::everyFrame = false;
        h3d::impl::FrameCapture::last = nullptr;
        child->pictures += cpuNow() - taking;
    }
    child->framesEnded = cpuNow();
}

// ---- The report between the two processes ----

struct Out {
    std::string b;
    void i32(int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
    void f64(double v) { b.append(reinterpret_cast<const char*>(&v), 8); }
    void str(const std::string& s) {
        i32(int32_t(s.size()));
        b += s;
    }
    void strs(const std::vector<std::string>& v) {
        i32(int32_t(v.size()));
        for (auto& s : v) str(s);
    }
    template <class T, class F>
    void opt(const std::optional<T>& o, F put) {
        i32(o ? 1 : 0);
        if (o) put(*o);
    }
};

struct In {
    const std::string& b;
    size_t p = 0;
    bool ok = true;
    bool take(void* dst, size_t n) {
        if (!ok || b.size() - p < n) return ok = false;
        std::memcpy(dst, b.data() + p, n);
        p += n;
        return true;
    }
    int32_t i32() {
        int32_t v = 0;
        take(&v, 4);
        return v;
    }
    double f64() {
        double v = 0;
        take(&v, 8);
        return v;
    }
    size_t count() {
        int32_t n = i32();
        if (n < 0 || size_t(n) > b.size() - p) ok = false;
        return ok ? size_t(n) : 0;
    }
    std::string str() {
        size_t n = count();
        std::string s(n, '\0');
        if (n) take(s.data(), n);
        return s;
    }
    std::vector<std::string> strs() {
        std::vector<std::string> v(count());
        for (auto& s : v) s = str();
        return v;
    }
    template <class T, class F>
    std::optional<T> opt(F get) {
        if (i32() == 0) return std::nullopt;
        return get();
    }
};

std::string encode(const Report& r) {
    Out o;
    o.i32(r.status);
    o.i32(r.framesRun);
    for (auto* list : {&r.errors, &r.warnings}) {
        o.i32(int32_t(list->size()));
        for (auto& e : *list) {
            o.i32(e.frame);
            o.str(e.message);
        }
    }
    const GameFacts& f = r.facts;
    o.opt(f.level, [&](const std::string& s) { o.str(s); });
    o.opt(f.period, [&](int32_t v) { o.i32(v); });
    o.opt(f.hero, [&](const GameFacts::Position& p) {
        o.f64(p.x);
        o.f64(p.y);
        o.f64(p.z);
    });
    o.opt(f.life, [&](int32_t v) { o.i32(v); });
    o.opt(f.gold, [&](int32_t v) { o.i32(v); });
    o.opt(f.flags, [&](const std::map<std::string, std::string>& m) {
        o.i32(int32_t(m.size()));
        for (auto& [k, v] : m) {
            o.str(k);
            o.str(v);
        }
    });
    o.i32(int32_t(r.pictures.size()));
    for (auto& p : r.pictures) {
        o.i32(p.frame);
        o.str(p.label);
        o.i32(p.width);
        o.i32(p.height);
        // By pointer and size: a copy by iterators goes a byte at a time in the unoptimised test build.
        o.str(std::string(reinterpret_cast<const char*>(p.rgba.data()), p.rgba.size()));
    }
    o.i32(int32_t(r.watches.size()));
    for (auto& [name, v] : r.watches) {
        o.str(name);
        o.strs(v);
    }
    o.strs(r.events);
    return o.b;
}

bool decode(const std::string& bytes, Report& r) {
    In in{bytes};
    r.status = in.i32();
    r.framesRun = in.i32();
    for (auto* list : {&r.errors, &r.warnings}) {
        list->resize(in.count());
        for (auto& e : *list) {
            e.frame = in.i32();
            e.message = in.str();
        }
    }
    GameFacts& f = r.facts;
    f.level = in.opt<std::string>([&] { return in.str(); });
    f.period = in.opt<int32_t>([&] { return in.i32(); });
    f.hero = in.opt<GameFacts::Position>([&] {
        GameFacts::Position p;
        p.x = in.f64();
        p.y = in.f64();
        p.z = in.f64();
        return p;
    });
    f.life = in.opt<int32_t>([&] { return in.i32(); });
    f.gold = in.opt<int32_t>([&] { return in.i32(); });
    f.flags = in.opt<std::map<std::string, std::string>>([&] {
        std::map<std::string, std::string> m;
        for (size_t n = in.count(); n > 0 && in.ok; n--) {
            std::string k = in.str();
            m[k] = in.str();
        }
        return m;
    });
    r.pictures.resize(in.count());
    for (auto& p : r.pictures) {
        p.frame = in.i32();
        p.label = in.str();
        p.width = in.i32();
        p.height = in.i32();
        std::string px = in.str();
        p.rgba.resize(px.size());
        if (!px.empty()) std::memcpy(p.rgba.data(), px.data(), px.size());
    }
    for (size_t n = in.count(); n > 0 && in.ok; n--) {
        std::string name = in.str();
        r.watches[name] = in.strs();
    }
    r.events = in.strs();
    return in.ok && in.p == bytes.size();
}

void writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

// The GL driver's libraries (the platform's EGL and GL ES, the software renderer and the compiler
// it links: tens of megabytes of code to map and relocate) loaded once, in this process, before the
// first scenario's process is made: each then finds them loaded rather than loading them itself,
// a fifth of its start-up under the sanitizers. Loading runs their constructors only; each
// scenario's process still opens its own display and context. The device library the platform
// layer opens as its input starts (libudev) is loaded here too, for the same reason; each process
// still enumerates its own devices. One that is missing is left to load as it would (or not)
// without this.
void loadDrivers() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* lib : {"libEGL.so.1", "libGLESv2.so.2", "libudev.so.1"}) ::dlopen(lib, RTLD_NOW | RTLD_LOCAL);
    void* mesa = ::dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
    // The renderer is found where the driver loader looks: LIBGL_DRIVERS_PATH, else dri/ beside
    // the EGL library.
    std::string dir;
    if (const char* p = std::getenv("LIBGL_DRIVERS_PATH"); p && *p) {
        dir = p;
        dir = dir.substr(0, dir.find(':'));
    } else if (link_map* m = nullptr; mesa && ::dlinfo(mesa, RTLD_DI_LINKMAP, &m) == 0 && m && m->l_name) {
        dir = std::filesystem::path(m->l_name).parent_path() / "dri";
    }
    std::string renderer = dir + "/swrast_dri.so";
    if (!dir.empty() && std::filesystem::exists(renderer)) ::dlopen(renderer.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The scenario's process: the program, as `qornval` runs it, with the hooks of the play-test.
[[noreturn]] void runChild(const Scenario& s, const std::string& docs, int fd) {
    Child c;
    c.begun = cpuNow();
    c.scenario = &s;
    c.refuseDeveloperKeys = refusesDeveloperKeys(s);
    c.refusePlaceholders = s.refusePlaceholders || inChapterSuite();
    Sprite3d::onPlaceholder = notePlaceholder;
    for (auto& e : s.schedule) c.byFrame.push_back(&e);
    std::stable_sort(c.byFrame.begin(), c.byFrame.end(), [](const Scenario::Entry* a, const Scenario::Entry* b) { return a->frame < b->frame; });
    child = &c;
    const char* draw = std::getenv("QV_PLAY_DRAW");
    c.raster = (draw && *draw == '1') ||
               std::find(s.options.begin(), s.options.end(), "--screenshot") != s.options.end();
    // Headless, in the build folder, where res.pak is.
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    ::setenv("QV_DOCUMENTS", docs.c_str(), 1);
    if (::chdir(QV_PLAY_WORKDIR) != 0) std::fprintf(stderr, "play: can't enter %s\n", QV_PLAY_WORKDIR);
    if (const char* pictures = std::getenv("QV_PICTURES"); pictures && *pictures) {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "play";
        for (char& ch : name)
            if (ch == '/') ch = '_';
        std::filesystem::create_directories(pictures);
        c.pictureBase = std::string(pictures) + "/" + name;
    }
    rt::setClock(&virtualClock);
    hxd::snd::Manager::createDriver = [] { return rt::Ref<hxd::snd::Driver>(rt::create<ClockedOutput>()); };
    h2d::Console::clock = &virtualClock;  // the console's log fades by its own clock
    // A frame lasts 1/60 s of the virtual clock however long it takes: waiting for the wall clock
    // between frames (the game's frame lock) would only make the run longer.
    sdl::Sdl::frameLockSuspended = true;
    // QV_PLAY_SEED=N plays the scenario on another seed than its own, to try a case on other draws.
    const char* seed = std::getenv("QV_PLAY_SEED");
    hxd::Math::seedRandom(seed && *seed ? std::strtoull(seed, nullptr, 10) : s.randomSeed);
    if (const char* trace = std::getenv("QV_PLAY_TRACE"); trace && *trace) c.trace = std::fopen(trace, "w");
    Program::start = {s.slot, s.slotText, s.chapter, !s.viaTitle};
    hxd::System::beforeFrame = beforeFrame;
    hxd::System::afterFrame = afterFrame;
    hxd::System::onReport = [](const rt::Error& e) { child->report.errors.push_back({child->frame, e.message().utf8()}); };
    rt::log::warningSeen = [](const std::string& line) { child->report.warnings.push_back({child->frame, line}); };

    std::string frames = std::to_string(s.frameCount);
    std::vector<std::string> args = {"qornval", "--documents", docs, "--frames", frames};
    // A device's screen, so the window is the same on every machine (a desktop's default would be
    // the display's size).
    if (s.screenSize != "desktop")
        args.insert(args.end(), {"--screen", s.screenSize.empty() ? std::string("1920x1080") : s.screenSize});
    for (auto& o : s.options) {
        std::string v = o;
        if (size_t at = v.find("{documents}"); at != std::string::npos) v.replace(at, 11, docs);
        args.push_back(v);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    c.report.status = rt::guardMain("qornval", [&] { return Program::run(int(args.size()), argv.data()); });
    c.report.framesRun = hxd::System::framesRun;
    if (c.trace) std::fclose(c.trace);
    std::fflush(stdout);
    std::fflush(stderr);
    writeAll(fd, encode(c.report));
    ::close(fd);
    if (const char* costs = std::getenv("QV_PLAY_COSTS"); costs && *costs) {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string line = costLine(t ? std::string(t->test_suite_name()) + "." + t->name() : "play");
        if (std::FILE* f = std::fopen(costs, "a")) {
            std::fputs(line.c_str(), f);
            std::fclose(f);
        }
    }
    ::_exit(0);
}

void push(SDL_Event e) {
    if (SDL_PushEvent(&e) != 1) std::fprintf(stderr, "play: event %u not pushed: %s\n", e.type, SDL_GetError());
}

SDL_Event keyEvent(uint32_t type, int32_t sym) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    return e;
}

SDL_Event buttonEvent(uint32_t type, int button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = uint8_t(button);
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event fingerEvent(uint32_t type, float x, float y, int64_t finger) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = type == SDL_FINGERUP ? 0 : 1;
    return e;
}

// ---- The report's text ----

template <class T>
std::string optText(const std::optional<T>& o) {
    if (!o) return "absent";
    std::ostringstream s;
    s << *o;
    return s.str();
}

// A watch's answers as runs: "0-4 up, 5-9 down".
std::string runs(const std::vector<std::string>& v) {
    std::string out;
    for (size_t i = 0; i < v.size();) {
        size_t j = i;
        while (j + 1 < v.size() && v[j + 1] == v[i]) j++;
        if (!out.empty()) out += ", ";
        out += std::to_string(i) + (j > i ? "-" + std::to_string(j) : "") + " " + v[i];
        i = j + 1;
    }
    return out;
}

std::string quoted(const std::string& s, size_t max) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size() && i < max; i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') out += '\\';
        if (c < 32 || c > 126) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        } else {
            out += char(c);
        }
    }
    return out + (s.size() > max ? "\"..." : "\"");
}

}  // namespace
}  // namespace harness

// ---- Building a scenario ----

Scenario& Scenario::frames(int n) {
    frameCount = n;
    return *this;
}
Scenario& Scenario::seed(uint64_t s) {
    randomSeed = s;
    return *this;
}
Scenario& Scenario::screen(int width, int height) {
    screenSize = width > 0 && height > 0 ? std::to_string(width) + "x" + std::to_string(height) : "desktop";
    return *this;
}
Scenario& Scenario::timeout(int seconds) {
    timeoutSeconds = seconds;
    return *this;
}

Scenario& Scenario::playerKeysOnly() {
    refuseDeveloperKeys = true;
    return *this;
}
Scenario& Scenario::noPlaceholders() {
    refusePlaceholders = true;
    return *this;
}

Scenario& Scenario::inSlot(int32_t n, std::string fileText) {
    slot = n;
    slotText = std::move(fileText);
    chapter.reset();
    return *this;
}
Scenario& Scenario::atChapter(Step c, int32_t n) {
    slot = n;
    chapter = c;
    slotText.reset();
    return *this;
}

Scenario& Scenario::throughTitle() {
    viaTitle = true;
    return *this;
}
Scenario& Scenario::document(const std::string& path, std::string content) {
    documents[path] = std::move(content);
    return *this;
}
Scenario& Scenario::option(const std::string& arg) {
    options.push_back(arg);
    return *this;
}
Scenario& Scenario::at(int frame, std::function<void()> act) {
    schedule.push_back({frame, std::move(act)});
    return *this;
}
Scenario& Scenario::keyDown(int frame, int32_t sym) {
    return at(frame, [sym] { harness::push(harness::keyEvent(SDL_KEYDOWN, sym)); });
}
Scenario& Scenario::keyUp(int frame, int32_t sym) {
    return at(frame, [sym] { harness::push(harness::keyEvent(SDL_KEYUP, sym)); });
}
Scenario& Scenario::text(int frame, const std::string& utf8) {
    return at(frame, [utf8] {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, utf8.c_str(), sizeof e.text.text - 1);
        harness::push(e);
    });
}
Scenario& Scenario::mouseMove(int frame, int x, int y) {
    return at(frame, [x, y] {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        harness::push(e);
    });
}
Scenario& Scenario::mouseDown(int frame, int button, int x, int y) {
    return at(frame, [=] { harness::push(harness::buttonEvent(SDL_MOUSEBUTTONDOWN, button, x, y)); });
}
Scenario& Scenario::mouseUp(int frame, int button, int x, int y) {
    return at(frame, [=] { harness::push(harness::buttonEvent(SDL_MOUSEBUTTONUP, button, x, y)); });
}
Scenario& Scenario::wheel(int frame, int dy) {
    return at(frame, [dy] {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = dy;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        harness::push(e);
    });
}
Scenario& Scenario::fingerDown(int frame, float x, float y, int64_t finger) {
    return at(frame, [=] { harness::push(harness::fingerEvent(SDL_FINGERDOWN, x, y, finger)); });
}
Scenario& Scenario::fingerMove(int frame, float x, float y, int64_t finger) {
    return at(frame, [=] { harness::push(harness::fingerEvent(SDL_FINGERMOTION, x, y, finger)); });
}
Scenario& Scenario::fingerUp(int frame, float x, float y, int64_t finger) {
    return at(frame, [=] { harness::push(harness::fingerEvent(SDL_FINGERUP, x, y, finger)); });
}
Scenario& Scenario::background(int frame) {
    return at(frame, [] {
        for (uint32_t t : {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND}) {
            SDL_Event e{};
            e.type = t;
            harness::push(e);
        }
    });
}
Scenario& Scenario::foreground(int frame) {
    return at(frame, [] {
        for (uint32_t t : {SDL_APP_WILLENTERFOREGROUND, SDL_APP_DIDENTERFOREGROUND}) {
            SDL_Event e{};
            e.type = t;
            harness::push(e);
        }
    });
}
Scenario& Scenario::quit(int frame) {
    return at(frame, [] {
        SDL_Event e{};
        e.type = SDL_QUIT;
        harness::push(e);
    });
}
Scenario& Scenario::padAttach(int frame) {
    return at(frame, [] {
        auto& c = *harness::child;
        if (c.pad) return;
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "play-test pad";
        c.padIndex = SDL_JoystickAttachVirtualEx(&d);
        c.pad = c.padIndex >= 0 ? SDL_JoystickOpen(c.padIndex) : nullptr;
        if (!c.pad) std::fprintf(stderr, "play: no virtual pad: %s\n", SDL_GetError());
    });
}
Scenario& Scenario::padButton(int frame, int button, bool down) {
    return at(frame, [=] {
        if (auto* p = harness::child->pad) SDL_JoystickSetVirtualButton(p, button, down ? SDL_PRESSED : SDL_RELEASED);
    });
}
Scenario& Scenario::padAxis(int frame, int axis, int16_t value) {
    return at(frame, [=] {
        if (auto* p = harness::child->pad) SDL_JoystickSetVirtualAxis(p, axis, value);
    });
}
Scenario& Scenario::padDetach(int frame) {
    return at(frame, [] {
        auto& c = *harness::child;
        if (!c.pad) return;
        SDL_JoystickID id = SDL_JoystickInstanceID(c.pad);
        SDL_JoystickClose(c.pad);
        c.pad = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); i++)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    });
}
Scenario& Scenario::call(int frame, std::function<void()> f) {
    return at(frame, [f] { rt::MainLoop::runInMainThread(rt::Callback<void()>([f] { f(); })); });
}
Scenario& Scenario::watch(const std::string& name, std::function<std::string()> f) {
    watches.emplace_back(name, std::move(f));
    return *this;
}
Scenario& Scenario::screenshot(int frame, const std::string& label) {
    shots.push_back({frame, label});
    return *this;
}
Scenario& Scenario::expectError(const std::string& t) {
    expectedErrors.push_back(t);
    return *this;
}
Scenario& Scenario::expectStatus(int status) {
    expectedStatus = status;
    return *this;
}

// ---- The report ----

uint32_t Report::Picture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool Report::Picture::paleSky(int x, int y) const {
    uint32_t c = at(x, y);
    int red = int(c >> 24), green = int((c >> 16) & 255), blue = int((c >> 8) & 255);
    return blue > 150 && blue >= green && blue >= red;
}

double Report::Picture::share(int x0, int y0, int x1, int y1, const std::function<bool(int r, int g, int b)>& is) const {
    int n = 0, of = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); y += 2)
        for (int x = std::max(x0, 0); x < std::min(x1, width); x += 2) {
            uint32_t c = at(x, y);
            n += is(int(c >> 24), int((c >> 16) & 255), int((c >> 8) & 255));
            of++;
        }
    return of ? double(n) / of : 0;
}

std::string Report::text() const {
    std::ostringstream o;
    o << "status: " << status << (crash.empty() ? "" : " (" + crash + ")") << "\n";
    o << "frames run: " << framesRun << "\n";
    o << "errors:" << (errors.empty() ? " none" : "") << "\n";
    for (auto& e : errors) o << "  frame " << e.frame << ": " << e.message << "\n";
    o << "warnings:" << (warnings.empty() ? " none" : "") << "\n";
    for (auto& e : warnings) o << "  frame " << e.frame << ": " << e.message << "\n";
    o << "level: " << harness::optText(facts.level) << "\n";
    o << "period: " << harness::optText(facts.period) << "\n";
    o << "hero: "
      << (facts.hero ? std::to_string(facts.hero->x) + ", " + std::to_string(facts.hero->y) + ", " +
                           std::to_string(facts.hero->z)
                     : "absent")
      << "\n";
    o << "life: " << harness::optText(facts.life) << "\n";
    o << "gold: " << harness::optText(facts.gold) << "\n";
    o << "flags:" << (facts.flags ? "" : " absent") << "\n";
    if (facts.flags)
        for (auto& [k, v] : *facts.flags) o << "  " << k << " = " << v << "\n";
    o << "documents:" << (documents.empty() ? " none" : "") << "\n";
    for (auto& [name, content] : documents)
        o << "  " << name << " (" << content.size() << " bytes): " << harness::quoted(content, 120) << "\n";
    o << "pictures:" << (pictures.empty() ? " none" : "") << "\n";
    for (auto& p : pictures) {
        // A digest of the pixels (FNV-1a), so that two texts differ when the pictures do.
        uint64_t h = 1469598103934665603ULL;
        for (uint8_t b : p.rgba) h = (h ^ b) * 1099511628211ULL;
        char digest[20];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h));
        o << "  frame " << p.frame << (p.label.empty() ? "" : " \"" + p.label + "\"") << ": " << p.width << "x"
          << p.height << " " << digest << "\n";
    }
    o << "watches:" << (watches.empty() ? " none" : "") << "\n";
    for (auto& [name, v] : watches) o << "  " << name << ": " << harness::runs(v) << "\n";
    o << "events:" << (events.empty() ? " none" : "") << "\n";
    for (auto& e : events) o << "  " << e << "\n";
    return o.str();
}

// ---- Running ----

Report run(const Scenario& s) {
    harness::loadDrivers();
    // The classes' member tables are the same for every scenario: built once here, each
    // scenario's process finds them built (the program's start builds them only once).
    rt::Registry::registerAll();
    Report r;
    char tmpl[] = "/tmp/qv-play-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        r.crash = "no temporary folder";
        return r;
    }
    // The documents folder inside a folder of its own (the platform's stand-ins keep their stores
    // inside it: "cloud/", "gameservice/").
    std::filesystem::path root = tmpl;
    std::filesystem::path docs = root / "documents";
    std::filesystem::create_directories(docs);
    for (auto& [path, content] : s.documents) {
        std::filesystem::path file = docs / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        r.crash = "no pipe";
        std::filesystem::remove_all(root);
        return r;
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        harness::runChild(s, docs.string(), fds[1]);
    }
    ::close(fds[1]);
    std::string bytes;
    if (pid < 0) {
        r.crash = "fork failed";
    } else {
        // Well under a minute even under the sanitizers; a scenario that hangs is ended.
        // A long run is given a fifteenth of a second a frame at least, the time a sanitizer
        // build takes for a frame on a busy machine: the limit is there to end a hung run.
        const int timeoutMs = std::max(s.timeoutSeconds, s.frameCount / 15) * 1000;
        auto start = std::chrono::steady_clock::now();
        char buf[65536];
        for (;;) {
            int left = timeoutMs - int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
            pollfd p{fds[0], POLLIN, 0};
            int ready = left > 0 ? ::poll(&p, 1, left) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                ::kill(pid, SIGKILL);
                r.crash = "no end after " + std::to_string(timeoutMs / 1000) + " s";
                break;
            }
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(buf, size_t(n));
        }
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        if (r.crash.empty()) {
            if (WIFSIGNALED(st))
                r.crash = "killed by signal " + std::to_string(WTERMSIG(st));
            else if (!WIFEXITED(st) || WEXITSTATUS(st) != 0 || bytes.empty())
                r.crash = "ended with status " + std::to_string(WIFEXITED(st) ? WEXITSTATUS(st) : -1) +
                          " before its report";
        }
    }
    ::close(fds[0]);
    if (r.crash.empty() && !harness::decode(bytes, r)) {
        r = Report();
        r.crash = "unreadable report";
    }
    if (!r.crash.empty()) r.status = -1;
    for (auto& e : std::filesystem::recursive_directory_iterator(docs)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        r.documents[std::filesystem::relative(e.path(), docs).string()] = content.str();
    }
    std::filesystem::remove_all(root);
    // A refused developer key fails the test, whether the case reads the report's failures or not.
    for (auto& e : r.errors)
        if (e.message.rfind(harness::kRefusedKey, 0) == 0) ADD_FAILURE() << "frame " << e.frame << ": " << e.message;
    // So does every other problem of the run (a failure or an exit status the scenario did not
    // declare expected, a process that did not end normally), whatever the case reads of the
    // report: a case cannot pass over a failure it never looked at.
    bool failed = false;
    for (auto& p : problems(s, r)) {
        if (p.find(harness::kRefusedKey) != std::string::npos) continue;  // failed above
        ADD_FAILURE() << p;
        failed = true;
    }
    if (failed) ADD_FAILURE() << "report:\n" << r.text();
    return r;
}

std::vector<std::string> problems(const Scenario& s, const Report& r) {
    std::vector<std::string> out;
    if (!r.crash.empty()) out.push_back("the program's process " + r.crash);
    else if (r.status != s.expectedStatus)
        out.push_back("exit status " + std::to_string(r.status) + ", expected " + std::to_string(s.expectedStatus));
    std::vector<bool> seen(s.expectedErrors.size(), false);
    for (auto& e : r.errors) {
        bool expected = false;
        for (size_t i = 0; i < s.expectedErrors.size(); i++)
            if (e.message.find(s.expectedErrors[i]) != std::string::npos) expected = seen[i] = true;
        if (!expected) out.push_back("unexpected error in frame " + std::to_string(e.frame) + ": " + e.message);
    }
    for (size_t i = 0; i < seen.size(); i++)
        if (!seen[i]) out.push_back("expected error never reported: " + s.expectedErrors[i]);
    for (auto& e : s.schedule)
        if (e.frame < 0 || e.frame >= s.frameCount)
            out.push_back("scheduled for frame " + std::to_string(e.frame) + ", outside the " +
                          std::to_string(s.frameCount) + " frames run");
    for (auto& p : s.shots)
        if (p.frame < 0 || p.frame >= s.frameCount)
            out.push_back("screenshot of frame " + std::to_string(p.frame) + ", outside the frames run");
    return out;
}

Report play(const Scenario& s) {
    Report r = run(s);
    // The account goes to the test's output, to read beside any failure the test finds in it.
    std::printf("play: report\n%s", r.text().c_str());
    std::fflush(stdout);
    return r;
}

std::string colorMatrixWatch() {
    std::ostringstream o;
    o.precision(17);
    if (Game::inst && Game::inst->sfx)
        if (auto& m = Game::inst->sfx->colorMatrix)
            for (int i = 0; i < 16; i++) o << m->values()[i] << " ";
    return o.str();
}

uint32_t graded(uint32_t rgb, const std::string& matrix) {
    double m[16];
    std::istringstream in(matrix);
    for (double& v : m)
        if (!(in >> v)) return rgb << 8 | 0xFF;  // no grading
    double c[3] = {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
    uint32_t out = 0xFF;
    for (int j = 0; j < 3; j++) {
        double v = c[0] * m[j] + c[1] * m[4 + j] + c[2] * m[8 + j] + m[12 + j];
        out |= uint32_t(std::lround(std::min(std::max(v, 0.0), 1.0) * 255)) << (24 - 8 * j);
    }
    return out;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int j = 1; j < 4; j++)
        if (std::abs(int((a >> (8 * j)) & 255) - int((b >> (8 * j)) & 255)) > tolerance) return false;
    return true;
}

void pushKey(bool down, int32_t sym) { harness::push(harness::keyEvent(down ? SDL_KEYDOWN : SDL_KEYUP, sym)); }

void pushFinger(uint32_t type, float x, float y, int64_t finger) {
    harness::push(harness::fingerEvent(type, x, y, finger));
}

void holdKey(bool& held, bool want, int32_t sym) {
    if (held == want) return;
    held = want;
    pushKey(want, sym);
}

void pushQuitOnce(bool& sent) {
    if (sent) return;
    sent = true;
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void placeHero(double x, double y, int dir) {
    auto& h = dynamic_cast<ent::z::Hero&>(*Game::inst->hero);
    h.sprite->set_x(x);
    h.sprite->set_y(y);
    h.setDir(dir);
    h.targetRotation = ent::z::Fighter::angleOfDir(dir);
    h.set_rotation(h.targetRotation);
}

namespace {

// The objects of the engine's colour textures: a cache of one 1 x 1 texture per colour asked for,
// kept for the program's life, which fills as new colours are first drawn (the sewers' drops take
// one of four colours at random), so a second stay would count the colours the first one added.
long colourCacheObjects() {
    h3d::Engine* e = h3d::Engine::CURRENT.get();
    long n = 0;
    if (e)
        for (auto& [key, t] : e->textureColorCache)
            if (t) n += 1 + (t->realloc ? 1 : 0) + (t->t ? 1 : 0);  // the texture, its refill, its handle
    return n;
}

}  // namespace

long liveObjects() {
    if (auto& m = hxd::snd::Manager::instance) m->cleanCache();
    return rt::Object::liveObjects() - colourCacheObjects();
}

std::string liveObjectKinds() {
    if (auto& m = hxd::snd::Manager::instance) m->cleanCache();
    std::map<std::string, long> counts;
    std::map<const std::type_info*, std::string> names;
    for (const rt::Object* o : rt::Object::tracked()) {
        const std::type_info* t = &typeid(*o);
        auto& name = names[t];
        if (name.empty()) {
            int status = 0;
            char* d = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
            name = status == 0 && d ? d : t->name();
            std::free(d);
        }
        counts[name]++;
    }
    std::string out;
    for (auto& [name, n] : counts) out += (out.empty() ? "" : ", ") + name + " " + std::to_string(n);
    return out;
}

std::string kindsDifference(const std::string& before, const std::string& after) {
    auto parse = [](const std::string& text) {
        std::map<std::string, long> m;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(", ", at);
            if (end == std::string::npos) end = text.size();
            std::string item = text.substr(at, end - at);
            size_t space = item.rfind(' ');
            if (space != std::string::npos) m[item.substr(0, space)] += std::atol(item.c_str() + space + 1);
            at = end + 2;
        }
        return m;
    };
    auto a = parse(before), b = parse(after);
    for (auto& [name, n] : a) b[name] -= n;
    std::string out;
    for (auto& [name, n] : b) {
        if (n != 0) out += (out.empty() ? "" : ", ") + name + (n > 0 ? " +" : " ") + std::to_string(n);
    }
    return out;
}

void HeldKeys::holdDir(Dir d) {
    holdKey(left, d == LEFT, SDLK_LEFT);
    holdKey(right, d == RIGHT, SDLK_RIGHT);
    holdKey(up, d == UP, SDLK_UP);
    holdKey(down, d == DOWN, SDLK_DOWN);
}

}  // namespace play
