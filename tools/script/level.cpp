// qornval-script-level FILE [SECONDS], started by qornval-script --level: runs FILE as a level
// script (rewritten, with the script API; no game, so no level objects) on a simulated clock of 60
// frames a second: its top level, "init", then "main" when it defines one, for SECONDS (10) of
// frames or until nothing waits. trace(v) lines carry the clock's time; a failure prints
// "FILE:line: text", status 1. It registers the game and runs its static initialisers, which a
// plain script does not need. --help prints the usage; --stats first tells the collector's work on
// standard error as the script ends (as qornval-script --stats does).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ReadText.h"
#include "app/StartupOrder.h"
#include "game/WaitEvent.h"
#include "hscript/Collector.h"
#include "hxd/Timer.h"
#include "logic/Script.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Stack.h"
#include "rt/Startup.h"
#include "rt/StaticInit.h"
#include "rt/Trace.h"


static int runLevel(const std::string& path, double seconds, bool stats) {
    std::string text;
    if (!scripttool::readText(path, text)) return 1;
    int frame = 0;
    rt::setTraceHandler([&](const rt::String& t, const rt::TracePos&) {
        std::printf("[%.3f] %s\n", frame / 60.0, t.utf8().c_str());
    });
    auto s = rt::create<logic::Script>(rt::String("level"), rt::String(path));
    int status = 0;
    try {
        s->load(rt::String(text), text);
        bool ended = !s->hasMethod(rt::String("main"));
        if (!ended) s->call(rt::String("main"), {}, [&] {
            ended = true;
            std::printf("[%.3f] main ended\n", frame / 60.0);
        });
        for (; frame < int(seconds * 60) && (!ended || s->waitQueue().hasEvents()); frame++) {
            hxd::Timer::deltaT = 1.0 / 60;
            hxd::Timer::tmod = 1;
            s->waitQueue().update(1);
        }
        if (!ended) std::printf("[%.3f] main still waiting\n", frame / 60.0);
    } catch (rt::Error& e) {
        std::printf("%s\n", e.message().utf8().c_str());
        status = 1;
    }
    rt::setTraceHandler(nullptr);
    if (stats) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", hscript::Collector::statsLine().c_str());
    }
    s->dispose();
    return status;
}

int main(int argc, char** argv) {
    const char* usage = "usage: qornval-script-level [--stats] FILE [SECONDS]\n";
    bool stats = scripttool::takeFirst(argc, argv, "--stats");
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        std::fputs("Runs FILE as a level script with the script API on a simulated clock of 60 frames a second:\n"
                   "its top level, init, then main if defined, for SECONDS (10) of frames or until nothing waits;\n"
                   "trace lines carry the clock's time. qornval-script --level FILE [SECONDS] starts it.\n",
                   stdout);
        return 0;
    }
    double seconds = 10;
    if (argc == 3) {
        char* end = nullptr;
        seconds = std::strtod(argv[2], &end);
        if (!end || *end || !(seconds >= 0) || seconds > 86400) {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (argc != 2 && argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string path = argv[1];
    return rt::guardMain("qornval-script", [&] {
        return rt::runWithStack(rt::kGameStackSize, [&] {
            rt::Registry::registerAll();
            rt::StaticInit::runAll(app::startupOrder());
            return runLevel(path, seconds, stats);
        });
    });
}
