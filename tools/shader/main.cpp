// qornval-shader: a maintainer's look at shader sources and descriptions.
//   qornval-shader check FILE...   parses and type-checks sources; each error as file:line:column: message
//   qornval-shader print FILE      the canonical text of a source
//   qornval-shader describe CLASS  a registered shader class's stored description, as printer text
//   qornval-shader glsl [--version 100|300|320] [--out DIR] CLASS[(const=value,...)] ...
//                                  the GLSL of the classes linked behind the output shader
// Status 1 when a file has errors or a class is unknown, 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/StartupOrder.h"
#include "hxsl/Generator.h"
#include "hxsl/Printer.h"
#include "hxsl/Serial.h"
#include "rt/Stack.h"
#include "rt/Startup.h"
#include "rt/StaticInit.h"
#include "rt/rt.h"

namespace {

const char* const kUsage =
    "usage: qornval-shader check FILE... | print FILE | describe CLASS\n"
    "       qornval-shader glsl [--version 100|300|320] [--out DIR] CLASS[(const=value,...)] ...\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int check(int argc, char** argv) {
    int status = 0;
    for (int i = 2; i < argc; i++) {
        std::vector<std::string> errors;
        hxsl::Generator::load(argv[i], errors);
        for (auto& e : errors) std::printf("%s\n", e.c_str());
        if (!errors.empty()) status = 1;
    }
    return status;
}

int print(const char* path) {
    std::vector<std::string> errors;
    auto s = hxsl::Generator::load(path, errors);
    if (!errors.empty()) {
        for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    std::fputs(hxsl::Parser::print(s.source).c_str(), stdout);
    return 0;
}

int describe(const char* name) {
    rt::ClassInfo* c = rt::resolveClass(name);
    rt::Value src = c ? c->getStatic("SRC") : rt::Value();
    if (!c || !src.isString()) {
        std::fprintf(stderr, "%s is not a shader class with a description\n", name);
        return 1;
    }
    auto tree = hxsl::Serial::read(src.asString());
    std::fputs(hxsl::Printer::shaderToString(*tree).utf8().c_str(), stdout);
    return 0;
}

}  // namespace

int shaderGlsl(int argc, char** argv);

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        std::fputs("  check     parses and type-checks shader sources; each error as file:line:column: message\n"
                   "  print     prints the canonical text of a source\n"
                   "  describe  prints the stored description of a registered shader class\n"
                   "  glsl      prints (or writes into DIR) the GLSL of the classes linked behind the output shader\n",
                   stdout);
        return 0;
    }
    if (argc < 3) return usage();
    std::string command = argv[1];
    bool known = command == "glsl" || command == "check" || (argc == 3 && (command == "print" || command == "describe"));
    if (!known) return usage();
    return rt::guardMain("qornval-shader", [&] {
        return rt::runWithStack(rt::kGameStackSize, [&] {
            rt::Registry::registerAll();
            rt::StaticInit::runAll(app::startupOrder());
            if (command == "glsl") return shaderGlsl(argc - 2, argv + 2);
            try {
                if (command == "check") return check(argc, argv);
                if (command == "print") return print(argv[2]);
                return describe(argv[2]);
            } catch (const rt::Error& e) {
                std::fprintf(stderr, "%s\n", e.message().utf8().c_str());
                return 1;
            }
        });
    });
}
