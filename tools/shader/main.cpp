// qornval-shader: the maintainer's tool for shader classes. Each subcommand lives in its own file.
#include <cstdio>
#include <cstring>

#include "rt/StaticInit.h"
#include "rt/rt.h"

int shaderGlsl(int argc, char** argv);

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "glsl") != 0) {
        std::fprintf(stderr, "usage: qornval-shader glsl [--version 100|300|320] [--out DIR] CLASS[(const=value,...)] ...\n");
        return 2;
    }
    return rt::runWithStack(rt::kGameStackSize, [&] {
        rt::Registry::registerAll();
        rt::StaticInit::runAll();
        return shaderGlsl(argc - 2, argv + 2);
    });
}
