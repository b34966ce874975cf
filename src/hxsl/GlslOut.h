// Writes the GLSL text of one flattened stage for OpenGL ES 2 (#version 100), OpenGL ES 3
// (#version 300 es / 320 es) or desktop OpenGL. One writer serves both stages of a program,
// vertex first, so a varying gets the same name in both.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hxsl/Ast.h"

namespace hxsl {

class GlslOut {
public:
    // Words a variable may not be named: GLSL keywords and reserved words, the built-in functions
    // the text calls, and every name of GLOBALS.
    static const std::vector<const char*>& KWD_LIST();
    static const std::unordered_set<std::string>& KWDS();
    static const char* GLOBALS(TGlobal g);
    static constexpr const char* MAT34 = "struct _mat3x4 { vec4 a; vec4 b; vec4 c; };";

    int exprIds = 0;
    std::optional<double> glES;
    std::optional<int> version;
    std::unordered_map<int, rt::String> varNames;  // kept across stages
    std::unordered_map<std::string, int> allNames;
    std::optional<std::unordered_map<int, int>> outIndexes;

    rt::String run(const ShaderTree& s);

    // The first line of a stage's text for these settings.
    static std::string versionLine(std::optional<double> glES, std::optional<int> version);
    // "%.15g", with a "." appended when the text has neither "." nor an exponent.
    static std::string formatFloat(double f);

private:
    std::string buf_;
    std::vector<std::string> exprValues_;
    std::unordered_map<int, rt::Ref<ShaderVar>> locals_;
    std::vector<std::string> decls_;
    bool isVertex_ = false;

    bool es2() const { return glES && *glES <= 2; }
    void decl(const std::string& text);
    void add(const char* s) { buf_ += s; }
    void add(const std::string& s) { buf_ += s; }
    void add(const rt::String& s) { buf_ += s.utf8(); }
    void addType(const Type& t);
    void addVar(const ShaderVar& v);
    std::string varName(const ShaderVar& v);
    void addExpr(const ShaderExpr& e, const std::string& tabs);
    void addValue(const ShaderExpr& e, const std::string& tabs);
    void addBinop(const ShaderExpr& e, const std::string& tabs);
    void addCall(const ShaderExpr& e, const std::string& tabs);
    void addModCall(const ShaderExpr& a, const ShaderExpr& b, const Type& t, const std::string& tabs);
    void addGlobal(TGlobal g);
    void newLine(const ShaderExpr& e);
    static bool isBlock(const ShaderExpr& e);
};

}  // namespace hxsl
