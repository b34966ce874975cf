// The name of a GL object, for headers that hold GL objects without calling GL (sdl/GL.h makes
// the calls and checks that this is GL's own GLuint).
#pragma once

namespace sdl {

// A GL object is held as its name; 0 stands for the null handle.
using GLName = unsigned int;

}  // namespace sdl
