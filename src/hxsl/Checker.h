// Type checker of the shader language: sets the type of every expression of a parsed tree, as the
// linker, flattening and the GLSL writer rely on, and refuses what those stages cannot handle.
#pragma once

#include <vector>

#include "hxsl/Ast.h"

namespace hxsl {

struct ShaderSource;

class Checker {
public:
    // Types every function body in place (an Int literal where a Float is expected becomes a Float
    // constant; a local declared without a type takes its initial value's). Returns the errors,
    // one per statement at most, in source order; an empty list means the tree is well typed.
    static std::vector<rt::Ref<Error>> checkAll(ShaderTree& t);
    // The same for a whole source (its tree and its parameters' initial values).
    static std::vector<rt::Ref<Error>> checkAll(ShaderSource& s);
    // Raises the first error.
    static void check(ShaderSource& s);
};

}  // namespace hxsl
