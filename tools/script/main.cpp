// qornval-script FILE: runs a script with a few globals and prints its value as text on the last
// line. On a parse or run-time error it prints the error's text and line and exits with status 1.
//   trace(v)   prints v's text on a line of its own
//   Math       floor, ceil, round, abs, sqrt, min, max, random, PI
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "hscript/Interp.h"
#include "hscript/Parser.h"
#include "app/StartupOrder.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Stack.h"
#include "rt/Startup.h"
#include "rt/StaticInit.h"

using rt::String;
using rt::Value;

static void bindGlobals(hscript::Interp& interp) {
    interp.variables[String("trace")] = Value(rt::varargs([](std::span<const Value> args) {
        std::printf("%s\n", (args.empty() ? Value() : args[0]).utf8().c_str());
        return Value();
    }));
    rt::Ref<rt::Anon> math(new rt::Anon());
    math->set(String("PI"), Value(M_PI));
    math->set(String("floor"), Value(rt::fn([](double x) { return rt::truncToInt(std::floor(x)); })));
    math->set(String("ceil"), Value(rt::fn([](double x) { return rt::truncToInt(std::ceil(x)); })));
    math->set(String("round"), Value(rt::fn([](double x) { return rt::truncToInt(std::floor(x + 0.5)); })));
    math->set(String("abs"), Value(rt::fn([](double x) { return std::fabs(x); })));
    math->set(String("sqrt"), Value(rt::fn([](double x) { return std::sqrt(x); })));
    math->set(String("min"), Value(rt::fn([](double a, double b) { return std::fmin(a, b); })));
    math->set(String("max"), Value(rt::fn([](double a, double b) { return std::fmax(a, b); })));
    math->set(String("random"), Value(rt::fn([] {
        static std::mt19937 gen(12345);
        return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
    })));
    interp.variables[String("Math")] = Value(math);
}

static int run(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "Cannot read %s\n", path.c_str());
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    hscript::Parser parser;
    hscript::ExprRef tree;
    try {
        tree = parser.parseString(String(ss.str()));
    } catch (rt::Error& e) {
        std::printf("%s line %d in %s\n", e.message().utf8().c_str(), parser.line, path.c_str());
        return 1;
    }
    auto interp = rt::create<hscript::Interp>();
    bindGlobals(*interp);
    int status = 0;
    try {
        Value v = interp->execute(tree);
        std::printf("%s\n", v.utf8().c_str());
    } catch (rt::Error& e) {
        std::printf("%s line %d in %s\n", e.message().utf8().c_str(), interp->line(), path.c_str());
        status = 1;
    }
    interp->dispose();
    return status;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qornval-script FILE\n");
        return 2;
    }
    std::string path = argv[1];
    return rt::guardMain("qornval-script", [&] {
        return rt::runWithStack(rt::kGameStackSize, [&] {
            rt::Registry::registerAll();
            rt::StaticInit::runAll(app::startupOrder());
            return run(path);
        });
    });
}
