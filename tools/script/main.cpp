// qornval-script FILE: runs a script with a few globals and prints its value as text on the last
// line. Only the runtime's built-in records are registered (no class of the game is reached by
// name), which keeps its start-up short. On a parse or run-time error it prints the error's text and line and exits with status 1;
// a file that cannot be read gives one line with the reason, status 1; --help prints the usage.
//   trace(v)   prints v's text on a line of its own
//   Math       floor, ceil, round, abs, sqrt, min, max, random, PI
// qornval-script --level FILE [SECONDS]: runs FILE as a level script (rewritten, with the script
// API; no game, so no level objects) on a simulated clock of 60 frames a second: its top level,
// "init", then "main" when it defines one, for SECONDS (10) of frames or until nothing waits.
// trace(v) lines carry the clock's time; a failure prints "FILE:line: text", status 1.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "game/WaitEvent.h"
#include "hscript/Interp.h"
#include "hscript/Parser.h"
#include "app/StartupOrder.h"
#include "hxd/Timer.h"
#include "logic/Script.h"
#include "rt/Trace.h"
#include "rt/Class.h"
#include "rt/Members.h"
#include "rt/Error.h"
#include "rt/Stack.h"
#include "rt/Startup.h"
#include "rt/StaticInit.h"

static void bindGlobals(hscript::Interp& interp) {
    interp.variables[rt::String("trace")] = rt::Value(rt::varargs([](std::span<const rt::Value> args) {
        std::printf("%s\n", (args.empty() ? rt::Value() : args[0]).utf8().c_str());
        return rt::Value();
    }));
    rt::Ref<rt::Anon> math(new rt::Anon());
    math->set(rt::String("PI"), rt::Value(M_PI));
    math->set(rt::String("floor"), rt::Value(rt::fn([](double x) { return rt::truncToInt(std::floor(x)); })));
    math->set(rt::String("ceil"), rt::Value(rt::fn([](double x) { return rt::truncToInt(std::ceil(x)); })));
    math->set(rt::String("round"), rt::Value(rt::fn([](double x) { return rt::truncToInt(std::floor(x + 0.5)); })));
    math->set(rt::String("abs"), rt::Value(rt::fn([](double x) { return std::fabs(x); })));
    math->set(rt::String("sqrt"), rt::Value(rt::fn([](double x) { return std::sqrt(x); })));
    math->set(rt::String("min"), rt::Value(rt::fn([](double a, double b) { return std::fmin(a, b); })));
    math->set(rt::String("max"), rt::Value(rt::fn([](double a, double b) { return std::fmax(a, b); })));
    math->set(rt::String("random"), rt::Value(rt::fn([] {
        static std::mt19937 gen(12345);
        return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
    })));
    interp.variables[rt::String("Math")] = rt::Value(math);
}

// Reads the file's text; false after printing why it cannot be read.
static bool readText(const std::string& path, std::string& text);

static int runLevel(const std::string& path, double seconds) {
    std::string text;
    if (!readText(path, text)) return 1;
    int frame = 0;
    rt::setTraceHandler([&](const rt::String& t, const rt::TracePos&) {
        std::printf("[%.3f] %s\n", frame / 60.0, t.utf8().c_str());
    });
    auto s = rt::create<logic::Script>(rt::String("level"), rt::String(path));
    int status = 0;
    try {
        s->load(rt::String(text));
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
    s->dispose();
    return status;
}

static bool readText(const std::string& path, std::string& text) {
    std::stringstream ss;
    {
        std::ifstream in;
        struct stat st;
        int err = ::stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
        std::string why = err ? std::strerror(err) : S_ISREG(st.st_mode) ? "" : "not a regular file";  // a pipe would block
        if (why.empty()) {
            in.open(path, std::ios::binary);
            if (!in) why = std::strerror(errno ? errno : EIO);
        }
        if (why.empty() && !(ss << in.rdbuf()) && in.bad()) why = std::strerror(EIO);  // an empty file reads as nothing
        if (!why.empty()) {
            std::fprintf(stderr, "%s\n", rt::inputFailure("qornval-script", path, why).c_str());
            return false;
        }
    }
    text = ss.str();
    return true;
}

static int run(const std::string& path) {
    std::string text;
    if (!readText(path, text)) return 1;
    hscript::Parser parser;
    hscript::ExprRef tree;
    try {
        tree = parser.parseString(rt::String(text));
    } catch (rt::Error& e) {
        std::printf("%s line %d in %s\n", e.message().utf8().c_str(), parser.line, path.c_str());
        return 1;
    }
    auto interp = rt::create<hscript::Interp>();
    bindGlobals(*interp);
    int status = 0;
    try {
        rt::Value v = interp->execute(tree);
        std::printf("%s\n", v.utf8().c_str());
    } catch (rt::Error& e) {
        std::printf("%s line %d in %s\n", e.message().utf8().c_str(), interp->line(), path.c_str());
        status = 1;
    }
    interp->dispose();
    return status;
}

int main(int argc, char** argv) {
    const char* usage = "usage: qornval-script FILE | --level FILE [SECONDS]\n";
    bool level = argc >= 3 && argc <= 4 && std::string(argv[1]) == "--level";
    double seconds = 10;
    if (level && argc == 4) {
        char* end = nullptr;
        seconds = std::strtod(argv[3], &end);
        if (!end || *end || !(seconds >= 0) || seconds > 86400) {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (argc != 2 && !level) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string path = argv[level ? 2 : 1];
    if (path == "--help" || path == "-h") {
        std::fputs(usage, stdout);
        std::fputs("Runs the script FILE and prints its value; globals: trace(v), Math (floor, ceil, round, abs,\n"
                   "sqrt, min, max, random, PI).\n"
                   "With --level, runs FILE as a level script with the script API on a simulated clock of 60\n"
                   "frames a second: its top level, init, then main if defined, for SECONDS (10) of frames or\n"
                   "until nothing waits; trace lines carry the clock's time.\n",
                   stdout);
        return 0;
    }
    return rt::guardMain("qornval-script", [&] {
        return rt::runWithStack(rt::kGameStackSize, [&] {
            // A plain script reaches no class by name: registering the game and running its
            // static initialisers would be most of its start-up.
            if (!level) {
                for (const char* b : {"Float", "Int", "Bool", "Dynamic", "Array"}) rt::Registry::builtin(b);
                rt::kindClass(rt::Type::Array);  // the value kinds' member records
                return run(path);
            }
            rt::Registry::registerAll();
            rt::StaticInit::runAll(app::startupOrder());
            return runLevel(path, seconds);
        });
    });
}
