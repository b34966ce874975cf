// Splits a linked program into a vertex and a fragment program: decides which shared variables
// travel between the stages, adds the copies the GPU stages need (a varying or output the vertex
// code reads back, an attribute the fragment code reads, a varying the fragment code writes),
// gives every variable a free name and checks that locals are initialised and varyings written.
#pragma once

#include <map>
#include <unordered_map>

#include "hxsl/Ast.h"

namespace hxsl {

namespace splitter {

// The use of one variable in one stage.
struct VarProps {
    rt::Ref<ShaderVar> v;
    int read = 0, write = 0;
    bool local = false;
    bool requireInit = false;
};

}  // namespace splitter

class Splitter {
public:
    struct Result {
        rt::Ref<ShaderTree> vertex, fragment;
    };
    using Records = std::map<int, splitter::VarProps>;

    Records* vars = nullptr;
    std::unordered_map<rt::String, ShaderVar*> varNames;
    std::unordered_map<ShaderVar*, rt::Ref<ShaderVar>> varMap;

    Result split(const ShaderTree& s);
    void checkExpr(const ShaderExpr& e);
    splitter::VarProps& get(const rt::Ref<ShaderVar>& v);
    static void addExpr(ShaderFunction& f, const rt::Ref<ShaderExpr>& e);
    void uniqueName(ShaderVar& v);
    static void checkVar(const splitter::VarProps& inf, bool vertex, const Records& vvars, const ShaderPos* p);
    rt::Ref<ShaderExpr> mapVars(const rt::Ref<ShaderExpr>& e);
};

}  // namespace hxsl
