// The "glsl" command of the shader tool: links shader classes behind the output shader, as the
// shader manager does, and prints (or writes) the program's GLSL.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace hxsl {

// glsl [--version 100|300|320] [--out DIR] CLASS[(const=value,...)] ...
// Prints both stages, or writes DIR/shader.vert and DIR/shader.frag. Returns the exit status
// (2 for a usage error, 1 for a failure, whose text goes to err).
int glslCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace hxsl
