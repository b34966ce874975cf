// qornval-script FILE: runs a script with a few globals and prints its value as text on the last
// line. On a parse or run-time error it prints the error's text and line and exits with status 1;
// a file that cannot be read gives one line with the reason, status 1; --help prints the usage.
//   trace(v)   prints v's text on a line of its own
//   Math       floor, ceil, round, abs, sqrt, min, max, random, PI
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "hscript/Interp.h"
#include "hscript/Parser.h"
#include "app/StartupOrder.h"
#include "rt/Class.h"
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

static int run(const std::string& path) {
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
            return 1;
        }
    }
    hscript::Parser parser;
    hscript::ExprRef tree;
    try {
        tree = parser.parseString(rt::String(ss.str()));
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
    const char* usage = "usage: qornval-script FILE\n";
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string path = argv[1];
    if (path == "--help" || path == "-h") {
        std::fputs(usage, stdout);
        std::fputs("Runs the script FILE and prints its value; globals: trace(v), Math (floor, ceil, round, abs,\n"
                   "sqrt, min, max, random, PI).\n",
                   stdout);
        return 0;
    }
    return rt::guardMain("qornval-script", [&] {
        return rt::runWithStack(rt::kGameStackSize, [&] {
            rt::Registry::registerAll();
            rt::StaticInit::runAll(app::startupOrder());
            return run(path);
        });
    });
}
