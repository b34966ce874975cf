// Flattening of one stage: globals and parameters packed into arrays of four-float vectors, the 2D
// textures (channels included) and the cube textures into sampler arrays, every read of a packed
// variable rewritten as a read of its array elements and components. Optionally the numeric
// constants move to a global array too.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "hxsl/Ast.h"

namespace hxsl {

namespace flatten {

// One slot of a packed array; `v` is null for a free slot.
struct Alloc {
    std::optional<VecType> t;  // VFloat for the vector arrays, none for texture arrays
    int pos = 0;               // floats from the start; textures: 4 x index while rewriting, then the index
    int size = 0;
    rt::Ref<ShaderVar> g;
    rt::Ref<ShaderVar> v;
};

// How a packed variable is read: at its own slot, or at a run-time vector offset from it.
struct ARead {
    bool offset = false;
    int stride = 1;
    rt::Ref<ShaderExpr> delta;
};

}  // namespace flatten

class Flatten {
public:
    using AllocList = std::vector<std::unique_ptr<flatten::Alloc>>;

    std::vector<rt::Ref<ShaderVar>> globals, params, outVars;
    std::unordered_map<const ShaderVar*, flatten::Alloc*> varMap;
    rt::Ref<ShaderExpr> econsts;
    std::optional<std::vector<double>> consts;
    // Each packed array that received a variable, with its slots in position order.
    std::vector<std::pair<rt::Ref<ShaderVar>, AllocList>> allocData;

    rt::Ref<ShaderTree> flatten(const ShaderTree& s, FunctionKind kind, bool constsToGlobal);

    static int varSize(const Type& t, VecType vt);

private:
    void gatherVar(const rt::Ref<ShaderVar>& v);
    void pack(const rt::String& name, VarKind kind, const std::vector<rt::Ref<ShaderVar>>& vars, VecType t);
    std::vector<flatten::Alloc*> packTextures(const rt::String& name, const std::vector<rt::Ref<ShaderVar>>& vars, TypeKind t);
    rt::Ref<ShaderExpr> mapExpr(const rt::Ref<ShaderExpr>& e);
    rt::Ref<ShaderExpr> access(const flatten::Alloc& a, const Type& t, const ShaderExpr& at, const flatten::ARead& read);
    rt::Ref<ShaderExpr> optimize(const rt::Ref<ShaderExpr>& e);
    rt::Ref<ShaderExpr> mapConsts(const rt::Ref<ShaderExpr>& e);
    rt::Ref<ShaderExpr> allocConst(double v, const ShaderExpr& at);
    rt::Ref<ShaderExpr> allocConsts(const std::vector<double>& values, const ShaderExpr& at);
};

}  // namespace hxsl
