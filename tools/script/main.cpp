// qornval-script FILE: runs a script with a few globals and prints its value as text on the last
// line. On a parse or run-time error it prints "FILE:line: " and what failed, in words, and exits
// with status 1;
// a file that cannot be read gives one line with the reason, status 1; --help prints the usage.
//   trace(v)   prints v's text on a line of its own
//   Math       floor, ceil, round, abs, sqrt, min, max, random, PI
// A plain script needs the runtime and the interpreter only: this program links nothing else and
// registers only the runtime's built-in records, so it starts in a few milliseconds.
// qornval-script --level FILE [SECONDS] hands over to qornval-script-level beside it (level.cpp),
// which has the game. With --stats first, either tells on one line of its standard error, as the
// script ends, what the collector did: "collections 30, total 12.4 ms, longest 1.2 ms".
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ReadText.h"
#include "hscript/Collector.h"
#include "hscript/Interp.h"
#include "hscript/Parser.h"
#include "hscript/Words.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Members.h"
#include "rt/Stack.h"
#include "rt/Startup.h"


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

static int run(const std::string& path, bool stats) {
    std::string text;
    if (!scripttool::readText(path, text)) return 1;
    hscript::Parser parser;
    hscript::ExprRef tree;
    try {
        tree = parser.parseString(rt::String(text));
    } catch (rt::Error& e) {
        rt::String words = hscript::parseFailureWords(e, parser.line, text);
        std::printf("%s\n", hscript::placed(rt::String(path), parser.line, words).utf8().c_str());
        return 1;
    }
    auto interp = rt::create<hscript::Interp>();
    bindGlobals(*interp);
    int status = 0;
    try {
        rt::Value v = interp->execute(tree);
        std::printf("%s\n", v.utf8().c_str());
    } catch (rt::Error& e) {
        std::printf("%s\n", hscript::placed(rt::String(path), interp->line(), hscript::failureWords(e)).utf8().c_str());
        status = 1;
    }
    if (stats) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", hscript::Collector::statsLine().c_str());
    }
    interp->dispose();
    return status;
}

// Runs qornval-script-level, from the folder of this program, with the arguments after --level
// (and --stats first when given).
static int execLevel(int argc, char** argv, bool stats) {
    std::string self(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    std::string dir = n > 0 ? self.substr(0, size_t(n)) : std::string(argv[0]);
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    std::string program = dir + "/qornval-script-level";
    std::vector<char*> args = {program.data()};
    std::string statsArg = "--stats";
    if (stats) args.push_back(statsArg.data());
    for (int i = 2; i < argc; i++) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv(program.c_str(), args.data());
    std::fprintf(stderr, "qornval-script: can't run %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

int main(int argc, char** argv) {
    const char* usage = "usage: qornval-script [--stats] FILE | [--stats] --level FILE [SECONDS]\n";
    bool stats = scripttool::takeFirst(argc, argv, "--stats");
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
    if (level) return execLevel(argc, argv, stats);
    return rt::guardMain("qornval-script", [&] {
        return rt::runWithStack(rt::kGameStackSize, [&] {
            for (const char* b : {"Float", "Int", "Bool", "Dynamic", "Array"}) rt::Registry::builtin(b);
            rt::kindClass(rt::Type::Array);  // the value kinds' member records
            return run(path, stats);
        });
    });
}
