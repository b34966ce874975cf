// Helpers over the shader syntax tree: variable ids, qualifiers, constant bits, type sizes and
// texts, and the walk (iter), rebuild (map) and side-effect test of expressions.
#pragma once

#include <functional>

#include "hxsl/Ast.h"

namespace hxsl {

class Tools {
public:
    static int UID;  // last id handed out; shared by variables and shader instances
    static std::vector<Component> SWIZ;
    static constexpr int MAX_CHANNELS_BITS = 3;

    static int allocVarId() { return ++UID; }
    static rt::String getName(const ShaderVar& v);
    // Only argument-less qualifiers can match: a qualifier with a value is never the same one.
    static bool hasQualifier(const ShaderVar& v, const VarQualifier& q);
    static bool isConst(const ShaderVar& v);
    static int getConstBits(const ShaderVar& v);
    static int size(const Type& t);
    static rt::String toString(const Type& t);
    static void iter(const ShaderExpr& e, const std::function<void(const rt::Ref<ShaderExpr>&)>& f);
    static rt::Ref<ShaderExpr> map(const ShaderExpr& e,
                                   const std::function<rt::Ref<ShaderExpr>(const rt::Ref<ShaderExpr>&)>& f);
    static bool hasSideEffect(const ShaderExpr& e);
};

class Tools2 {
public:
    // The built-in's name with its first letter in lower case.
    static rt::String toString(TGlobal g);
};

}  // namespace hxsl
