// Readable, deterministic text of a shader syntax tree: program signatures hash it, errors and
// specialisation traces quote it, and the GLSL writer takes its operator texts.
#pragma once

#include <string>

#include "hxsl/Ast.h"

namespace hxsl {

class Printer {
public:
    static std::vector<rt::String> SWIZ;  // "x", "y", "z", "w"

    std::u16string buffer;
    bool varId = false;  // follow each variable name with "@" and its id

    explicit Printer(bool varId = false) : varId(varId) {}

    rt::String shaderString(const ShaderTree& s);
    rt::String exprString(const ShaderExpr& e);

    static rt::String shaderToString(const ShaderTree& s, bool varId = false);
    static rt::String toString(const ShaderExpr& e, bool varId = false);
    static rt::String opStr(const Binop& op);

    void addVar(const ShaderVar& v, VarKind defKind, const std::u16string& tabs, const ShaderVar* parent);
    void addFun(const ShaderFunction& f);
    void addVarName(const ShaderVar& v);
    void addConst(const Const& c);
    void addExpr(const ShaderExpr& e, const std::u16string& tabs);

private:
    void add(const char* ascii) {
        while (*ascii) buffer.push_back(char16_t(*ascii++));
    }
    void add(const rt::String& s);
    void addInt(int n);
    void addFloat(double f);
    // Expressions separated by ", ".
    void addList(const std::vector<rt::Ref<ShaderExpr>>& l, const std::u16string& tabs);
};

}  // namespace hxsl
