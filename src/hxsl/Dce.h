// Dead code elimination over the two stages of a split program: records which variables each
// assignment makes depend on which others, marks what the outputs (and a prefix of the vertex
// attributes) need, and rebuilds the code without what nothing needs; channel reads become
// texture reads.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>

#include "hxsl/Ast.h"

namespace hxsl {

namespace dce {

struct VarDeps {
    rt::Ref<ShaderVar> v;
    bool keep = false;  // a root: outputs, variables of surviving conditions
    bool used = false;  // marked as needed
    std::map<int, VarDeps*> deps;
};

}  // namespace dce

class Dce {
public:
    struct Result {
        rt::Ref<ShaderTree> fragment, vertex;
    };
    using Deps = std::vector<dce::VarDeps*>;

    std::map<int, std::unique_ptr<dce::VarDeps>> used;
    std::vector<rt::Ref<ShaderVar>> channelVars;
    bool markAsKeep = false;

    Result dce(const rt::Ref<ShaderTree>& vertex, const rt::Ref<ShaderTree>& fragment);
    dce::VarDeps* get(const rt::Ref<ShaderVar>& v);
    void check(const ShaderExpr& e, Deps& writeTo, Deps& isAffected);
    void link(const rt::Ref<ShaderVar>& v, const Deps& writeTo);
    void markRec(dce::VarDeps* d);
    rt::Ref<ShaderExpr> mapExpr(const rt::Ref<ShaderExpr>& e, bool isVar);
    void checkBranches(const ShaderExpr& e);
};

}  // namespace hxsl
