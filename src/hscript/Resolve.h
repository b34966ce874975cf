// The pass that runs before a tree is evaluated: it copies the tree and binds every variable to a
// frame slot, a cell captured by a closure or a global; lays out each function's frame; marks calls
// in tail position and operators that still have their standard meaning; folds constant operations.
#pragma once

#include "hscript/Expr.h"

namespace hscript {

struct ResolvedTree {
    ExprRef root;
    int32_t frameSize = 0;  // slots of the top-level code's frame
};

// Folds operator `op` (an index of kStdOpNames) over two constants; false when it must not fold.
using FoldFn = bool (*)(int op, const rt::Value& a, const rt::Value& b, rt::Value& out);

// Resolves a copy of `root`; `stdOps[i]` tells whether operator i keeps its standard meaning.
// Named functions of the top-level code become globals; those inside functions are locals.
ResolvedTree resolveTree(const Expr& root, const bool* stdOps, FoldFn fold);

// Unary operators of a resolved EUnop, in Expr::op.
enum UnopCode : int8_t { kIncr, kDecr, kNot, kNeg, kBitNot };

}  // namespace hscript
