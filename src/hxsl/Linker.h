// Merges the specialised trees of one shader list into one program: variables merged by name path
// (parameters, functions and private varyings kept apart under new names), the code cut into
// segments, the segments that the outputs need found through what each reads and writes, each
// given a stage, and the result "out" with one vertex and one fragment function.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "hxsl/Ast.h"

namespace hxsl {

namespace linker {

// One merged variable; `id` is its 1-based position in Linker::allVars and the id of `v`.
struct AllocatedVar {
    int id = 0;
    rt::Ref<ShaderVar> v;
    rt::String path;
    std::vector<rt::Ref<ShaderVar>> merged;  // the source variables, the first one first
    std::optional<FunctionKind> kind;        // for a function variable
    AllocatedVar* parent = nullptr;
    int instanceIndex = 0;  // the tree during whose first pass it was allocated
};

// One code segment: a vertex or fragment function, or one statement of an initialisation.
struct ShaderInfos {
    int uid = 0;
    rt::String name;
    int priority = 0;
    rt::Ref<ShaderExpr> body;
    bool hasDeps = false;
    std::vector<ShaderInfos*> deps;  // without repeats, in discovery order
    std::map<int, AllocatedVar*> read, write;
    std::optional<bool> vertex;
    bool onStack = false;
    bool hasDiscard = false;
    std::optional<bool> marked;
};

}  // namespace linker

class Linker {
public:
    static int UID;  // segment creation counter, never reset

    std::vector<std::unique_ptr<linker::AllocatedVar>> allVars;
    std::unordered_map<rt::String, linker::AllocatedVar*> varMap;
    linker::ShaderInfos* curShader = nullptr;
    std::vector<std::unique_ptr<linker::ShaderInfos>> shaders;  // sorted by link
    std::unordered_set<int> locals;
    int curInstance = 0;

    rt::Ref<ShaderTree> link(const std::vector<rt::Ref<ShaderTree>>& shadersData);

    [[noreturn]] static void error(const rt::String& msg, const ShaderPos* pos);
    linker::AllocatedVar* allocVar(const rt::Ref<ShaderVar>& v, const ShaderPos* p, rt::String path = nullptr,
                                   linker::AllocatedVar* parent = nullptr);
    void mergeVar(const rt::String& path, const rt::Ref<ShaderVar>& v, const rt::Ref<ShaderVar>& target, const ShaderPos* p);
    rt::Ref<ShaderExpr> mapExprVar(const rt::Ref<ShaderExpr>& e);
    linker::ShaderInfos* addShader(const rt::String& name, std::optional<bool> vertex, const rt::Ref<ShaderExpr>& body,
                                   int priority);
    static int sortByPriorityDesc(const linker::ShaderInfos* s1, const linker::ShaderInfos* s2);
    void buildDependency(linker::ShaderInfos* s, linker::AllocatedVar* r, bool isWritten);
    void initDependencies(linker::ShaderInfos* s);
    void collect(linker::ShaderInfos* cur, std::vector<linker::ShaderInfos*>& out, bool vertex);
    static void uniqueLocals(const ShaderExpr& e, std::unordered_set<rt::String>& names);

private:
    std::unordered_map<const ShaderVar*, linker::AllocatedVar*> owner_;  // source variable -> merged
    std::unordered_map<int, rt::Ref<ShaderVar>> localCopies_;          // source local id -> this link's copy
    std::unique_ptr<linker::ShaderInfos> entry_;
    rt::Ref<ShaderVar> localCopy(const rt::Ref<ShaderVar>& v);
};

}  // namespace hxsl
