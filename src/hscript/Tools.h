// The one generic tree walker: rebuilds a node with each direct child replaced by f's result.
// It does not recurse; a rewrite handles the kinds it cares about and calls map for the others.
#pragma once

#include <functional>

#include "hscript/Expr.h"

namespace hscript {

struct Tools {
    using Mapper = std::function<ExprRef(const ExprRef&)>;
    // Leaves (EConst, EIdent, EBreak, EContinue) come back as the same node; every other kind is
    // a new node, f being called once per present child in source order.
    static ExprRef map(const ExprRef& e, const Mapper& f);
};

}  // namespace hscript
