// qornval-shader glsl: the GLSL of shader classes linked behind the output shader.
#include "hxsl/GlslTool.h"

#include <iostream>

int shaderGlsl(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return hxsl::glslCommand(args, std::cout, std::cerr);
}
