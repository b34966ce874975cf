// Fuzz target: any bytes as a script, run. The first byte picks how: bit 0, through the level
// runner (the continuation rewrite, the script API bound, no game: waits go to the runner's own
// queue, stepped for a few seconds of frames; bit 1 runs the text as the body of "main" rather
// than as the top level), else through the interpreter alone. Both bind `gc(n)`, which runs a slice
// of n units (at most 64) of the collector, so that inputs interleave the script's changes with a
// collection in slices; collections due as containers pile up run as they would.
// Runs are bounded (steps, nesting, text), so every input ends: in a value, a failure as an
// rt::Error, or the end of the frames. Nothing may crash, hang, or grow without bound, and once
// the runner or interpreter is disposed and the collector has ended its collection, what the run
// made is freed (the leak checker sees the rest).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/StartupOrder.h"
#include "game/WaitEvent.h"
#include "hscript/Collector.h"
#include "hscript/Interp.h"
#include "hscript/Parser.h"
#include "hxd/Timer.h"
#include "logic/Script.h"
#include "logic/ScriptInterp.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"
#include "rt/Trace.h"
#include "rt/rt.h"

namespace {

// A slice of the collector of a few units, of all the containers on odd calls.
rt::Value gcNative(int& calls) {
    return rt::Value(rt::fn([&calls](int units) {
        hscript::Collector::sliceNow(std::max(1, std::min(units, 64)), (calls++ & 1) != 0);
    }));
}

void runPlain(const std::string& text) {
    hscript::Parser p;
    hscript::ExprRef tree;
    try {
        tree = p.parseString(rt::String(text));
    } catch (const rt::Error&) {
        return;
    }
    auto interp = rt::create<hscript::Interp>();
    interp->maxSteps = 200000;
    interp->maxDepth = 400;
    interp->maxTextUnits = rt::String::liveUnits() + (int64_t(4) << 20);
    int calls = 0;
    interp->variables[rt::String("gc")] = gcNative(calls);
    try {
        interp->execute(tree);
    } catch (const rt::Error&) {
    }
    interp->dispose();
}

void runLevel(const std::string& text, bool asMain) {
    auto s = rt::create<logic::Script>(rt::String("Fuzz"), rt::String("extra/script/past/Fuzz.js"));
    int calls = 0;
    try {
        s->bindSync(rt::String("gc"), gcNative(calls).as<rt::Function>());
        s->load(rt::String(asMain ? "function main() {\n" + text + "\n}" : text));
        bool ended = !s->hasMethod(rt::String("main"));
        if (!ended) s->call(rt::String("main"), {}, [&ended] { ended = true; });
        for (int frame = 0; frame < 240 && s->waitQueue().hasEvents(); frame++) {
            hxd::Timer::deltaT = 1.0 / 60;
            hxd::Timer::tmod = 1;
            s->waitQueue().update(1);
        }
    } catch (const rt::Error&) {
    }
    s->dispose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = [] {
        rt::Registry::registerAll();
        rt::StaticInit::runAll(app::startupOrder());
        rt::setTraceHandler([](const rt::String&, const rt::TracePos&) {});
        logic::Script::maxTextUnits = int64_t(4) << 20;
        logic::Script::maxSteps = 200000;  // a smaller budget than a level's, so that inputs stay quick
        logic::Script::maxThreads = 200;
        return true;
    }();
    (void)registered;
    if (size == 0) return 0;
    uint8_t opts = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (opts & 1) runLevel(text, (opts & 2) != 0);
    else runPlain(text);
    logic::Script::collect();
    hscript::Collector::finish();
    return 0;
}
