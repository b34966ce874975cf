/*
 * Turns a shader tree into one whose globals and parameters are read from a few packed arrays. An
 * optional first pass moves numeric literals into a constant array, which is then packed like any
 * other global. Variables are next sorted into lists and given slots, and only then are the
 * function bodies rewritten, because each rewritten read depends on the slot recorded in varMap.
 * The slots are owned by allocData, and varMap holds plain pointers to them, so both describe the
 * last flatten call and are cleared together. The source tree's function list and variable list
 * are left as they were.
 */
#include "hxsl/Flatten.h"

#include <cmath>

#include "hxsl/Tools.h"
#include "rt/Error.h"

namespace hxsl {

using flatten::Alloc;
using flatten::ARead;
using ExprRef = rt::Ref<ShaderExpr>;

namespace {

ExprRef flatInt(int v, const ShaderExpr& at) { return placedAt(ShaderExpr::tconst(Const::cint(v), Type(TypeKind::TInt)), at); }

ExprRef flatGlobal(TGlobal g, const ShaderExpr& at) { return placedAt(ShaderExpr::tglobal(g, Type()), at); }

bool flatIsGlobalCall(const ShaderExpr& e, TGlobal g) {
    return e.kind == ExprKind::TCall && e.e1->kind == ExprKind::TGlobal && e.e1->g == g;
}

// Only the body is replaced. The arguments, the return type and the function's own variable are
// taken over as they are, so references to them from elsewhere in the tree still match.
rt::Ref<ShaderFunction> flatMapFun(const ShaderFunction& f, const std::function<ExprRef(const ExprRef&)>& m) {
    auto r = rt::create<ShaderFunction>();
    r->kind = f.kind;
    r->ref = f.ref;
    r->args = f.args;
    r->ret = f.ret;
    r->expr = m(f.expr);
    return r;
}

}  // namespace

// Size in floats of a value inside a packed array of component type vt. A type that cannot live in
// such an array leaves the switch and ends in the error below, so a caller never gets a made-up
// size.
int Flatten::varSize(const Type& t, VecType vt) {
    switch (t.kind) {
        case TypeKind::TInt:
        case TypeKind::TFloat:
            if (vt == VecType::VFloat) return 1;
            break;
        case TypeKind::TVec:
            if (t.vec == vt) return t.n;
            break;
        case TypeKind::TMat4:
            if (vt == VecType::VFloat) return 16;
            break;
        case TypeKind::TMat3:
        case TypeKind::TMat3x4:
            // A Mat3 takes three whole vectors, like a Mat3x4. access relies on this: it reads a
            // Mat3 as a Mat3x4 and converts the result.
            if (vt == VecType::VFloat) return 12;
            break;
        case TypeKind::TArray:
            // Elements follow each other without padding: three Vec3 take 9 floats, not 12. An
            // array whose size is still a variable has no size here and is an error.
            if (!t.arraySize().isVar) return t.arraySize().n * varSize(t.elem(), vt);
            break;
        default: break;
    }
    rt::throwError(rt::Value(Tools::toString(t) + " size unknown for type " + rt::EnumLink<VecType>::info().ctor(int(vt)).name));
}

// Structures are opened recursively, so only their leaf fields are sorted and packed. Globals
// marked PerObject join the parameters. Every kind other than Global and Param goes straight to
// the output variables, gets no entry in varMap and is therefore left alone by mapExpr.
void Flatten::gatherVar(const rt::Ref<ShaderVar>& v) {
    if (v->type.kind == TypeKind::TStruct) {
        for (auto& f : v->type.fields()) gatherVar(f);
        return;
    }
    switch (v->kind) {
        case VarKind::Global:
            if (Tools::hasQualifier(*v, VarQualifier(QualKind::PerObject))) params.push_back(v);
            else globals.push_back(v);
            break;
        case VarKind::Param: params.push_back(v); break;
        default: outVars.push_back(v);
    }
}

// Lays the variables out in one array of four-float vectors. New slots begin on a vector boundary,
// because any unfilled end of the last vector becomes a free slot at once; a free slot thus holds
// at most 3 floats and stays within one vector. For Vec3, Vec2, float the positions are 0, 4 and
// 3: the float fits the single free float after the Vec3 better than the two after the Vec2.
void Flatten::pack(const rt::String& name, VarKind kind, const std::vector<rt::Ref<ShaderVar>>& vars, VecType t) {
    auto g = ShaderVar::make(Tools::allocVarId(), name, Type::tvec(0, t), kind);
    AllocList list;
    int pos = 0;
    auto make = [&](int p, int size, rt::Ref<ShaderVar> v) {
        auto a = std::make_unique<Alloc>();
        a->g = g;
        a->t = t;
        a->pos = p;
        a->size = size;
        a->v = std::move(v);
        return a;
    };
    for (auto& v : vars) {
        TypeKind k = v->type.kind;
        // Textures and channels have no size in floats, and varSize would throw for them.
        // packTextures handles them from the same lists.
        if (k == TypeKind::TSampler2D || k == TypeKind::TSamplerCube || k == TypeKind::TChannel) continue;
        int size = varSize(v->type, t);
        // Best fit among the free slots: the smallest that holds it, the first of equals.
        int best = -1;
        for (size_t i = 0; i < list.size(); i++)
            if (!list[i]->v && list[i]->size >= size && (best < 0 || list[i]->size < list[size_t(best)]->size)) best = int(i);
        Alloc* a;
        if (best >= 0) {
            a = list[size_t(best)].get();
            if (a->size > size) {
                // The remainder stays free, directly after the used part, which keeps the list in
                // position order. A float put in a free slot of 3 at position 5 leaves a slot of 2
                // at position 6. The insertion moves only the owning pointers, so `a` and the
                // pointers already in varMap stay valid.
                list.insert(list.begin() + best + 1, make(a->pos + size, a->size - size, nullptr));
                a->size = size;
            }
            a->v = v;
        } else {
            list.push_back(make(pos, size, v));
            a = list.back().get();
            pos += size;
            if (size % 4 != 0) {
                int fill = 4 - size % 4;
                list.push_back(make(pos, fill, nullptr));
                pos += fill;
            }
        }
        varMap[v.get()] = a;
    }
    // The length is known only now. The slots share this variable, so they see the final type too.
    // The division is exact because the padding keeps pos a multiple of 4.
    g->type = Type::array(Type::tvec(4, t), SizeDecl::sconst(pos / 4));
    if (pos > 0) {
        outVars.push_back(g);
        allocData.emplace_back(g, std::move(list));
    }
}

// Gives each matching variable one element of a sampler array; a channel counts as a 2D texture.
// The returned pointers let flatten turn the positions into plain indices once the bodies are
// rewritten.
std::vector<Alloc*> Flatten::packTextures(const rt::String& name, const std::vector<rt::Ref<ShaderVar>>& vars, TypeKind t) {
    auto g = ShaderVar::make(Tools::allocVarId(), name, Type(t), VarKind::Param);
    AllocList list;
    std::vector<Alloc*> out;
    for (auto& v : vars) {
        TypeKind k = v->type.kind;
        if (!(k == t || (t == TypeKind::TSampler2D && k == TypeKind::TChannel))) continue;
        auto a = std::make_unique<Alloc>();
        a->g = g;
        // Scaled by 4 so that access can divide by 4 for textures just as it does for floats.
        a->pos = 4 * int(list.size());
        a->size = 1;
        a->v = v;
        varMap[v.get()] = a.get();
        out.push_back(a.get());
        list.push_back(std::move(a));
    }
    int count = int(list.size());
    g->type = Type::array(Type(t), SizeDecl::sconst(count));
    if (count > 0) {
        outVars.push_back(g);
        allocData.emplace_back(g, std::move(list));
    }
    return out;
}

// Builds the expression that reads a value of type t from slot a. Nodes are placed at the position
// of `at`, so that later errors point to the original read. With read.offset set, read.delta is a
// run-time count of vectors added to the slot's own vector index.
ExprRef Flatten::access(const Alloc& a, const Type& t, const ShaderExpr& at, const ARead& read) {
    // The k-th vector of the slot. A slot at position 8 gives index 2 + k, or delta + 2 + k for a
    // run-time read; an index of 0 leaves out the addition.
    auto vecAt = [&](int k, const Type& ty) {
        int idx = a.pos / 4 + k;
        ExprRef i;
        if (!read.offset) i = flatInt(idx, at);
        else if (idx == 0) i = read.delta;
        else i = placedAt(ShaderExpr::binop(BinopKind::OpAdd, read.delta, flatInt(idx, at), Type(TypeKind::TInt)), at);
        return placedAt(ShaderExpr::array(placedAt(ShaderExpr::tvar(a.g), at), i, ty), at);
    };
    const Type vec4 = Type::tvec(4, a.t.value_or(VecType::VFloat));
    ExprRef r;
    switch (t.kind) {
        case TypeKind::TSampler2D:
        case TypeKind::TSamplerCube:
        case TypeKind::TChannel: return vecAt(0, t);
        case TypeKind::TMat4:
            r = placedAt(ShaderExpr::call(flatGlobal(TGlobal::Mat4, at), {vecAt(0, vec4), vecAt(1, vec4), vecAt(2, vec4), vecAt(3, vec4)}, t), at);
            break;
        case TypeKind::TMat3x4:
            r = placedAt(ShaderExpr::call(flatGlobal(TGlobal::Mat3x4, at), {vecAt(0, vec4), vecAt(1, vec4), vecAt(2, vec4)}, t), at);
            break;
        case TypeKind::TMat3:
            r = placedAt(ShaderExpr::call(flatGlobal(TGlobal::Mat3, at), {access(a, Type(TypeKind::TMat3x4), at, read)}, t), at);
            break;
        case TypeKind::TArray: {
            const Type& u = t.elem();
            int n = t.arraySize().n;
            // Dividing the whole size by the count gives the floats per element; the test avoids a
            // division by zero for an empty array.
            int stride = n == 0 ? 0 : varSize(t, *a.t) / n;
            std::vector<ExprRef> items;
            for (int j = 0; j < n; j++) {
                Alloc e;
                e.g = a.g;
                e.t = a.t;
                e.pos = a.pos + j * stride;
                e.size = stride;
                items.push_back(access(e, u, at, ARead{}));
            }
            // A whole array becomes a list of separate element reads. When the source had a
            // constant index, optimize then picks the one element that is needed.
            r = placedAt(ShaderExpr::arrayDecl(std::move(items), u), at);
            break;
        }
        default: {
            int size = Tools::size(t);
            if (size < 1 || size > 4) Error::t("Access not supported for " + Tools::toString(t), nullptr);
            r = vecAt(0, vec4);
            if (size == 4) {
                // Four components are read as a whole vector without a swizzle, which is right
                // only if the slot starts on a vector boundary.
                if (a.pos % 4 != 0) rt::throwError("assert");
                r->t = t;
            } else if (a.pos % 4 + size <= 4) {
                std::vector<Component> regs;
                // The position within the vector selects the components: a Vec2 at position 6
                // reads the third and fourth components of vector 1.
                for (int i = 0; i < size; i++) regs.push_back(Tools::SWIZ[size_t(a.pos % 4 + i)]);
                r = placedAt(ShaderExpr::swiz(r, regs, t), at);
            } else {
                // An element of a Vec3 array packed three floats apart can straddle two vectors:
                // the end of the one and the start of the next make it.
                auto part = [&](const ExprRef& vec, int from, int count) {
                    std::vector<Component> regs;
                    for (int i = 0; i < count; i++) regs.push_back(Tools::SWIZ[size_t(from + i)]);
                    Type pt = count == 1 ? Type(TypeKind::TFloat) : Type::tvec(count, VecType::VFloat);
                    return placedAt(ShaderExpr::swiz(vec, regs, pt), at);
                };
                // Element 1 of a Vec3 array at position 0 starts at float 3: head is 1, so it
                // takes the last component of vector 0 and the first two of vector 1.
                int head = 4 - a.pos % 4;
                TGlobal make = size == 2 ? TGlobal::Vec2 : TGlobal::Vec3;
                r = placedAt(ShaderExpr::call(flatGlobal(make, at), {part(r, a.pos % 4, head), part(vecAt(1, vec4), 0, size - head)}, t), at);
            }
        }
    }
    // The packed array holds floats, so an integer is read as a float and converted.
    if (t.kind == TypeKind::TInt) {
        r->t = Type(TypeKind::TFloat);
        r = placedAt(ShaderExpr::call(flatGlobal(TGlobal::ToInt, at), {r}, Type(TypeKind::TInt)), at);
    }
    return r;
}

// Simplifies a node whose children are already rewritten. It is applied to the results of mapExpr,
// where whole-array and whole-matrix reads would otherwise stay although only a part is used.
ExprRef Flatten::optimize(const ExprRef& e) {
    if (e->kind == ExprKind::TArray && e->e1->kind == ExprKind::TArrayDecl && e->e2->kind == ExprKind::TConst &&
        e->e2->c.kind == ConstKind::CInt) {
        int i = e->e2->c.i;
        if (i < 0 || size_t(i) >= e->e1->list.size()) Error::t("Reading outside array bounds", e->hasPos ? &e->p : nullptr);
        return e->e1->list[size_t(i)];
    }
    // A Mat3x4 made from a Mat4 needs only its first three vectors. Trailing arguments are dropped
    // if they add up to exactly 4 floats, so Mat3x4(Mat4(a, b, c, d)) with Vec4 arguments becomes
    // Mat3x4(a, b, c); otherwise the node is kept.
    if (flatIsGlobalCall(*e, TGlobal::Mat3x4) && e->list.size() == 1 && flatIsGlobalCall(*e->list[0], TGlobal::Mat4)) {
        const auto& args = e->list[0]->list;
        int floats = 0;
        size_t keep = args.size();
        while (keep > 0 && floats < 4) floats += varSize(args[--keep]->t, VecType::VFloat);
        if (floats == 4) {
            std::vector<ExprRef> rest(args.begin(), args.begin() + long(keep));
            return placedAt(ShaderExpr::call(e->e1, std::move(rest), e->t), *e);
        }
    }
    return e;
}

// Rewrites bottom-up. A packed variable becomes its access expression, and an array read with a
// run-time index is handled before its children, since mapping the array first would expand it
// into a list that cannot be indexed this way. An array read with a literal index takes the
// general path at the end and is reduced by optimize.
ExprRef Flatten::mapExpr(const ExprRef& e) {
    if (e->kind == ExprKind::TVar) {
        auto it = varMap.find(e->v.get());
        if (it != varMap.end()) return optimize(access(*it->second, e->v->type, *e, ARead{}));
    }
    if (e->kind == ExprKind::TArray && e->e1->kind == ExprKind::TVar &&
        !(e->e2->kind == ExprKind::TConst && e->e2->c.kind == ConstKind::CInt)) {
        auto it = varMap.find(e->e1->v.get());
        // An array that is not packed stays, but its index may read packed values.
        if (it == varMap.end()) return optimize(Tools::map(*e, [this](const ExprRef& x) { return mapExpr(x); }));
        const Alloc& a = *it->second;
        const Type& vt = e->e1->v->type;
        if (vt.kind != TypeKind::TArray) rt::throwError("assert");
        int esize = varSize(vt.elem(), a.t.value_or(VecType::VFloat));
        // A run-time index can only select whole vectors, so each element must fill a whole number
        // of them. Such elements never fit a free slot, so the array itself starts on a vector
        // boundary.
        if (esize == 0 || esize % 4 != 0)
            Error::t("Dynamic access to an Array which size is not 4 components-aligned is not allowed", e->hasPos ? &e->p : nullptr);
        int stride = esize / 4;
        ExprRef idx = placedAt(ShaderExpr::call(flatGlobal(TGlobal::ToInt, *e), {mapExpr(e->e2)}, Type(TypeKind::TInt)), *e);
        // The index counts elements but the packed array counts vectors: for an array of Mat4 the
        // stride is 4, so element i starts at vector 4 * i past the slot.
        if (stride != 1) idx = placedAt(ShaderExpr::binop(BinopKind::OpMult, idx, flatInt(stride, *e), Type(TypeKind::TInt)), *e);
        ARead read;
        read.offset = true;
        read.stride = stride;
        read.delta = idx;
        return optimize(access(a, vt.elem(), *e, read));
    }
    return optimize(Tools::map(*e, [this](const ExprRef& x) { return mapExpr(x); }));
}

// Returns a read of v in the constant table, adding v only if no equal value is there. Some
// callers ignore the read and call it just to make sure that the value is in the table.
ExprRef Flatten::allocConst(double v, const ShaderExpr& at) {
    auto& c = *consts;
    size_t i = 0;
    while (i < c.size() && !(c[i] == v)) i++;
    if (i == c.size()) c.push_back(v);
    return placedAt(ShaderExpr::array(econsts, flatInt(int(i), at), Type(TypeKind::TFloat)), at);
}

// Places the values in consecutive entries that do not cross a group of four, and returns them as
// one vector, or as a plain read for a single value. It needs at least one value, as the span is
// computed from n - 1. An existing run is reused if it has the same values and also stays within a
// group.
ExprRef Flatten::allocConsts(const std::vector<double>& values, const ShaderExpr& at) {
    auto& c = *consts;
    size_t n = values.size(), span = (n - 1) % 4;
    // One past the size marks that nothing was found; a real match is always lower.
    size_t found = c.size() + 1;
    for (size_t i = 0; i + n <= c.size() && found > c.size(); i++) {
        if (i / 4 != (i + span) / 4) continue;
        bool eq = true;
        for (size_t k = 0; k < n && eq; k++) eq = c[i + k] == values[k];
        if (eq) found = i;
    }
    if (found > c.size()) {
        while (c.size() / 4 != (c.size() + span) / 4) c.push_back(0);
        found = c.size();
        for (double v : values) c.push_back(v);
    }
    std::vector<ExprRef> reads;
    for (size_t k = 0; k < n; k++)
        reads.push_back(placedAt(ShaderExpr::array(econsts, flatInt(int(found + k), at), Type(TypeKind::TFloat)), at));
    if (n == 1) return reads[0];
    TGlobal g = n == 2 ? TGlobal::Vec2 : n == 3 ? TGlobal::Vec3 : TGlobal::Vec4;
    return placedAt(ShaderExpr::call(flatGlobal(g, at), std::move(reads), Type::tvec(int(n), VecType::VFloat)), at);
}

// Replaces numeric literals by table reads and reserves the values tied to certain operations. It
// runs before mapExpr, so the literal indices which that creates are not moved into the table.
ExprRef Flatten::mapConsts(const ExprRef& e) {
    auto children = [&] { return Tools::map(*e, [this](const ExprRef& x) { return mapConsts(x); }); };
    switch (e->kind) {
        case ExprKind::TConst:
            if (e->c.kind == ConstKind::CFloat) return allocConst(e->c.f, *e);
            if (e->c.kind == ConstKind::CInt) return allocConst(e->c.i, *e);
            return e;
        // The function reference itself stays. The reads returned here are dropped, since only the
        // presence of the values counts.
        case ExprKind::TGlobal:
            switch (e->g) {
                case TGlobal::Radians: allocConst(M_PI / 180, *e); break;
                case TGlobal::Degrees: allocConst(180 / M_PI, *e); break;
                case TGlobal::Exp: allocConst(1.4426950408889634, *e); break;
                case TGlobal::Log: allocConst(0.6931471805599453, *e); break;
                case TGlobal::Mix: allocConst(1, *e); break;
                case TGlobal::PackNormal:
                    allocConst(1, *e);
                    allocConst(0.5, *e);
                    break;
                case TGlobal::UnpackNormal: allocConst(0.5, *e); break;
                case TGlobal::Pack:
                    allocConsts({1, 255, 255.0 * 255, 255.0 * 255 * 255}, *e);
                    allocConsts({1 / 255., 1 / 255., 1 / 255., 0}, *e);
                    break;
                case TGlobal::Unpack: allocConsts({1, 1 / 255., 1 / (255. * 255), 1 / (255. * 255 * 255)}, *e); break;
                default: break;
            }
            return e;
        case ExprKind::TBinop:
            if (e->op.kind == BinopKind::OpMult && e->e2->t.kind == TypeKind::TMat3x4) allocConst(1, *e);
            break;
        case ExprKind::TCall:
            // A Vec4 made from a three-component variable and the integer 1 is kept whole, so its
            // 1 takes no entry in the table.
            if (flatIsGlobalCall(*e, TGlobal::Vec4) && e->list.size() == 2 && e->list[0]->kind == ExprKind::TVar &&
                e->list[1]->kind == ExprKind::TConst && e->list[1]->c.kind == ConstKind::CInt && e->list[1]->c.i == 1) {
                const ShaderVar& v = *e->list[0]->v;
                bool kindOk = v.kind == VarKind::Global || v.kind == VarKind::Input || v.kind == VarKind::Param || v.kind == VarKind::Var;
                if (kindOk && v.type.kind == TypeKind::TVec && v.type.n == 3) return e;
            }
            break;
        case ExprKind::TArray:
            // A literal index must remain a literal: mapExpr and optimize use it to choose the
            // element while flattening. Only the array expression is searched for constants.
            if (e->e2->kind == ExprKind::TConst && e->e2->c.kind == ConstKind::CInt) {
                auto r = e->shallowCopy();
                r->e1 = mapConsts(e->e1);
                return r;
            }
            // For a run-time index the element size in vectors is reserved, 4 for Mat4 elements.
            // This is the factor that mapExpr later multiplies the index by.
            if (e->e1->t.kind == TypeKind::TArray) allocConst(std::floor(varSize(e->e1->t.elem(), VecType::VFloat) / 4), *e);
            break;
        default: break;
    }
    return children();
}

// Runs the passes in the order they depend on: constants, sorting, packing, rewriting. The
// result's variables are the unpacked ones followed by the packed arrays that are not empty.
rt::Ref<ShaderTree> Flatten::flatten(const ShaderTree& src, FunctionKind kind, bool constsToGlobal) {
    globals.clear();
    params.clear();
    outVars.clear();
    const ShaderTree* s = &src;
    rt::Ref<ShaderTree> mapped;
    if (constsToGlobal) {
        consts = std::vector<double>();
        // The array has no type yet because its length depends on what the bodies use. The table
        // reads refer to the econsts node, whose type is filled in below.
        auto gc = ShaderVar::make(Tools::allocVarId(), "__consts__", Type(), VarKind::Global);
        econsts = ShaderExpr::tvar(gc);
        if (!src.funs.empty() && src.funs[0]->expr) placedAt(econsts, *src.funs[0]->expr);
        auto t = rt::create<ShaderTree>();
        t->name = src.name;
        t->vars = src.vars;
        for (auto& f : src.funs) t->funs.push_back(flatMapFun(*f, [this](const ExprRef& x) { return mapConsts(x); }));
        for (auto& v : t->vars)
            if (v->type.kind == TypeKind::TBytes) allocConst(255, *econsts);
        if (!consts->empty()) {
            gc->type = Type::array(Type(TypeKind::TFloat), SizeDecl::sconst(int(consts->size())));
            econsts->t = gc->type;
            // Added to the new tree's list, not the source's, so that gatherVar finds it among the
            // globals and it is packed last of them. Without constants no variable is added.
            t->vars.push_back(gc);
        }
        mapped = t;
        s = mapped.get();
    }
    varMap.clear();
    allocData.clear();
    for (auto& v : s->vars) gatherVar(v);
    const char* prefix = kind == FunctionKind::Vertex ? "vertex" : kind == FunctionKind::Fragment ? "fragment" : nullptr;
    if (!prefix) rt::throwError("assert");
    rt::String pre(prefix);
    pack(pre + "Globals", VarKind::Global, globals, VecType::VFloat);
    pack(pre + "Params", VarKind::Param, params, VecType::VFloat);
    // Globals come before parameters, which fixes the order of the indices in both sampler arrays.
    std::vector<rt::Ref<ShaderVar>> both = globals;
    both.insert(both.end(), params.begin(), params.end());
    auto textures = packTextures(pre + "Textures", both, TypeKind::TSampler2D);
    auto cubes = packTextures(pre + "TexturesCube", both, TypeKind::TSamplerCube);
    textures.insert(textures.end(), cubes.begin(), cubes.end());
    auto out = rt::create<ShaderTree>();
    out->name = s->name;
    for (auto& f : s->funs) out->funs.push_back(flatMapFun(*f, [this](const ExprRef& x) { return mapExpr(x); }));
    // From 4 x index to the index itself. This must follow the rewriting above, because access
    // still divides the position by 4.
    for (Alloc* a : textures) a->pos >>= 2;
    out->vars = outVars;
    return out;
}

}  // namespace hxsl
