// The specialiser: turns a class's description into the program of one instance by substituting
// the constants' values, folding what they decide, expanding the calls of the tree's own functions
// and copying every variable. SharedShader::makeInstance makes one per instance.
#pragma once

#include <unordered_map>

#include "hxsl/SharedShader.h"

namespace hxsl {

class Eval : public Specialiser {
public:
    // Nested expansions and unrolled iterations end with an error beyond these: a function that
    // calls itself would otherwise expand until the stack runs out.
    static constexpr int MAX_INLINE_DEPTH = 64;
    static constexpr int MAX_UNROLL = 4096;

    std::unordered_map<const ShaderVar*, rt::Ref<ShaderVar>> varMap;  // copy of each source variable; a copy maps to itself
    std::unordered_map<int, rt::Ref<ShaderExpr>> constants;           // by variable id: the form that replaces a read
    std::unordered_map<const ShaderVar*, rt::Ref<ShaderFunction>> funMap;  // copied function variable -> source function
    ShaderFunction* curFun = nullptr;
    bool markReturn = false;

    void setConstant(const ShaderVar& v, const Const& c) override;
    rt::Ref<ShaderTree> eval(const ShaderTree& s) override;
    // The copy made for v, or null (makeInstance numbers the parameters with it).
    rt::Ref<ShaderVar> mapVar(const ShaderVar& v) override;

    // The copy of v, made on first request.
    rt::Ref<ShaderVar> copyVar(const rt::Ref<ShaderVar>& v);
    rt::Ref<ShaderExpr> evalExpr(const rt::Ref<ShaderExpr>& e, bool isVal = true);
    bool hasReturn(const ShaderExpr& e);
    rt::Ref<ShaderExpr> handleReturn(const rt::Ref<ShaderExpr>& e, bool final = false);
    rt::String constantsToString() const;

private:
    int depth_ = 0;
    rt::Ref<ShaderExpr> evalCall(TGlobal g, const std::vector<rt::Ref<ShaderExpr>>& args,
                                 const std::vector<rt::Ref<ShaderExpr>>& sourceArgs, const ShaderExpr& e);
    rt::Ref<ShaderExpr> expand(const ShaderFunction& f, const std::vector<rt::Ref<ShaderExpr>>& args, const ShaderExpr& e);
    rt::Ref<ShaderExpr> fold(const ShaderExpr& e, const ShaderExpr& a, const ShaderExpr& b);
};

}  // namespace hxsl
