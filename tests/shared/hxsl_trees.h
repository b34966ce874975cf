// Small builders of shader trees for the tests of the shader pipeline, a shader class whose
// description is such a tree, and the check that a program's GLSL compiles: on the GL ES context
// (in #version 100 and in ES 3) and through the reference validator.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hxsl/Ast.h"
#include "hxsl/Cache.h"
#include "hxsl/RuntimeShader.h"
#include "hxsl/Shader.h"
#include "hxsl/ShaderList.h"
#include "rt/Value.h"

namespace hxsl {
class ShaderConst;
}

namespace hxtest {

using hxsl::ShaderExpr;
using hxsl::ShaderVar;
using hxsl::Type;
using E = rt::Ref<ShaderExpr>;
using V = rt::Ref<ShaderVar>;

extern const Type FLOAT, INT, BOOL, VOID, VEC2, VEC3, VEC4, MAT4, SAMPLER;

V var(const char* name, Type t, hxsl::VarKind k, std::vector<hxsl::VarQualifier> q = {});
// A structure variable whose fields point back to it.
V tstruct(const char* name, hxsl::VarKind k, std::vector<V> fields);
E read(const V& v);
E num(double f);
E assign(const E& to, const E& value);
E assignOp(hxsl::BinopKind op, const E& to, const E& value);
E op(hxsl::BinopKind op, const E& a, const E& b, Type t);
E call(hxsl::TGlobal g, std::vector<E> args, Type t);
E swiz(const E& e, const char* comps);  // "xy", typed as a float vector of that size
E block(std::vector<E> el);
E decl(const V& v, const E& init);
rt::Ref<hxsl::ShaderFunction> fn(hxsl::FunctionKind k, const char* name, std::vector<E> body);
rt::Ref<hxsl::ShaderTree> tree(const char* name, std::vector<V> vars, std::vector<rt::Ref<hxsl::ShaderFunction>> funs);

// A shader object whose class description is the given tree; parameters by index in `values`.
class TreeShader : public hxsl::Shader {
public:
    std::map<int, rt::Value> values;
    static rt::Ref<TreeShader> make(const rt::Ref<hxsl::ShaderTree>& t, int priority = 0);
    // Another object of the same description (same shared shader, same instances).
    rt::Ref<TreeShader> sibling() const;
    rt::Value getParamValue(int index) override;
    double getParamFloatValue(int index) override;
    void updateConstants(hxsl::Globals& globals) override;
    rt::String toString() const override { return shader->data->name; }
};

// A list of shaders in the given order.
rt::Ref<hxsl::ShaderList> list(std::vector<rt::Ref<hxsl::Shader>> shaders);

// The message of the shader error (or runtime error) f raises, or "(no failure)".
std::string shaderError(const std::function<void()>& f);

// Writes the program in GLSL ES 1.00 and ES 3.00 / 3.20, checks every text with the validator and
// compiles and links each pair on the GL ES context. Failures are test failures naming the text.
// `es2Context` false skips only the GL ES context's compile of the #version 100 text (for texts
// needing an extension this context does not offer to version 100 shaders).
void expectCompiles(const hxsl::RuntimeShader& r, bool es2Context = true);
// The same checks for many programs: each is compiled and linked on the GL ES context as it is
// added, and the validator reads the texts of all of them in one run when the batch ends (its
// start, which builds its tables of built-in functions, costs more than a program's texts). When
// that run fails, each program is validated again alone, so that a failure names its label.
class CompileBatch {
public:
    CompileBatch() = default;
    CompileBatch(const CompileBatch&) = delete;
    CompileBatch& operator=(const CompileBatch&) = delete;
    ~CompileBatch() { check(); }
    void add(const hxsl::RuntimeShader& r, std::string label, bool es2Context = true);
    // Validates the programs added since the last check.
    void check();

private:
    struct Program {
        std::string label;
        std::vector<std::pair<std::string, std::string>> texts;  // (stage, text)
    };
    std::vector<Program> programs_;
};
// A shader's chain of constants, head first, checked row by row (name, bit position, bit count,
// whether a global supplies it) and then its end.
struct ConstRow {
    const char* name;
    int pos, bits;
    bool global;
};
void expectConsts(const hxsl::ShaderConst* head, const std::vector<ConstRow>& want);
// Links the shaders behind the output shader of `outputs` (their constants updated first) into a
// program of its own: a cached one may have been run by the GL driver, which drops its functions.
rt::Ref<hxsl::RuntimeShader> linkBehindOutput(const std::vector<rt::Ref<hxsl::Shader>>& shaders,
                                              std::vector<hxsl::Output> outputs = {hxsl::Output::val("output.color")});
// The two stages' GLSL for one setting (a new writer over copies of the stages' trees).
std::pair<std::string, std::string> glsl(const hxsl::RuntimeShader& r, double glES, int version);

}  // namespace hxtest
