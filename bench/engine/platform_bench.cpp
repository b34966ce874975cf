// Hot paths of the platform layer: translating a large batch of platform events into engine events
// for the usual listeners (scene-event queue and keyboard state), the same batch through the
// library's own queue, and one frame of the loop without rendering.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "hxd/App.h"
#include "hxd/Key.h"
#include "hxd/SceneEvents.h"
#include "hxd/Stage.h"
#include "hxd/System.h"
#include "sdl/Sdl.h"

namespace {

// Cycles through six cases so that neighbouring events differ in kind: key down, key up, finger
// down, finger motion, text and wheel. Any run of six consecutive events holds one of each.
std::vector<SDL_Event> makeBatch(size_t n) {
    std::vector<SDL_Event> out;
    for (size_t i = 0; i < n; i++) {
        SDL_Event e{};
        switch (i % 6) {
        case 0:
            e.type = SDL_KEYDOWN;
            // Here i is a multiple of 6, so i % 26 is always even and thirteen letters occur: a,
            // g, m, s, y, then e for i = 30.
            e.key.keysym.sym = SDLK_a + SDL_Keycode(i % 26);
            break;
        case 1:
            e.type = SDL_KEYUP;
            e.key.keysym.sym = SDLK_LSHIFT;
            break;
        case 2:
        case 3:
            e.type = i % 6 == 2 ? SDL_FINGERDOWN : SDL_FINGERMOTION;
            // SDL gives touch positions as fractions of the window, so x stays between 0 and 0.99.
            e.tfinger.x = float(i % 100) / 100;
            e.tfinger.y = 0.5f;
            break;
        case 4:
            e.type = SDL_TEXTINPUT;
            // One accented letter as two UTF-8 bytes, so the text path meets a character outside
            // ASCII.
            std::strcpy(e.text.text, "\xC3\xA9");
            break;
        default:
            e.type = SDL_MOUSEWHEEL;
            e.wheel.y = 1;
            break;
        }
        out.push_back(e);
    }
    return out;
}

// A windowless stage with the listeners an application has.
struct Listeners {
    rt::Ref<hxd::SceneEvents> sevents;
    Listeners() {
        // The stage is static and outlives this object: the first benchmark to get here makes it,
        // later ones reuse it.
        if (!hxd::Stage::inst) {
            hxd::Stage::initChars();
            hxd::Stage::inst = rt::create<hxd::Stage>(rt::String(""), 1280, 720, false);
        }
        sevents = rt::create<hxd::SceneEvents>();
        hxd::Key::initialize();
    }
    ~Listeners() {
        sevents->dispose();
        hxd::Key::dispose();
    }
};

void TranslateBatch(benchmark::State& st) {
    Listeners l;
    auto batch = makeBatch(size_t(st.range(0)));
    // One record is reused for the whole batch; events that translate turns down never reach the
    // stage.
    auto rec = rt::create<sdl::Event>();
    hxd::Stage& stage = *hxd::Stage::inst;
    for (auto _ : st) {
        for (auto& e : batch)
            if (sdl::Sdl::translate(e, *rec)) stage.onEvent(*rec);
        // No scene consumes the events here, so without this the queue would grow with every
        // iteration.
        l.sevents->pendingEvents.clear();
    }
    st.SetItemsProcessed(st.iterations() * int64_t(batch.size()));
}
BENCHMARK(TranslateBatch)->Arg(10000);

void PumpBatchThroughLibraryQueue(benchmark::State& st) {
    SDL_Init(SDL_INIT_EVENTS);
    Listeners l;
    auto batch = makeBatch(size_t(st.range(0)));
    hxd::Stage& stage = *hxd::Stage::inst;
    for (auto _ : st) {
        // SDL copies each event into its queue, so the batch can be pushed again next time. The
        // pushing is timed too.
        for (auto& e : batch) SDL_PushEvent(&e);
        sdl::Sdl::processEvents([&](sdl::Event& e) { return stage.onEvent(e); });
        l.sevents->pendingEvents.clear();
    }
    st.SetItemsProcessed(st.iterations() * int64_t(batch.size()));
}
BENCHMARK(PumpBatchThroughLibraryQueue)->Arg(4096);

class IdleApp : public hxd::App {
public:
    double sum = 0;
    void update(double dt) override { sum += dt; }
};

void FrameWithoutRendering(benchmark::State& st) {
    SDL_Init(SDL_INIT_EVENTS);
    Listeners l;
    auto engine = rt::create<hxd::BasicEngine>();
    engine->ready = true;
    // CURRENT gets a bare pointer while the local reference owns the engine, so it has to be reset
    // before this function returns.
    hxd::EngineApi::CURRENT = engine.get();
    auto app = rt::create<IdleApp>();
    // The first iteration runs outside the loop to keep one-time work out of the frame time.
    hxd::System::runIteration();  // set-up
    for (auto _ : st) hxd::System::runIteration();
    app->dispose();
    // Static state would otherwise carry over into whichever benchmark runs next.
    hxd::System::loopFunc = nullptr;
    hxd::EngineApi::CURRENT = nullptr;
}
BENCHMARK(FrameWithoutRendering);

}  // namespace
