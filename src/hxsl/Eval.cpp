// Specialisation by evaluation: constant folding, dead branches, call expansion with returns,
// unrolled loops, switches on constants and channel reads.
#include "hxsl/Eval.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "hxsl/Printer.h"
#include "hxsl/Tools.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/Stack.h"
#include "rt/Trace.h"

namespace hxsl {

using ExprRef = rt::Ref<ShaderExpr>;

namespace {

const rt::detail::Registrar evalFactoryReg{[] { Specialiser::factory = [] { return std::make_unique<Eval>(); }; }};

// A node of form `form` with the type and position of `at`.
ExprRef formAt(const ShaderExpr& form, const ShaderExpr& at) {
    // The copy matters: one constant node can stand for many uses of a variable, and each use
    // needs its own type and position without changing the shared node.
    auto r = form.shallowCopy();
    r->t = at.t;
    r->hasPos = at.hasPos;
    r->p = at.p;
    return r;
}
ExprRef constAt(const Const& c, const ShaderExpr& at) {
    return placedAt(ShaderExpr::tconst(c, at.t), at);
}
bool isConstOf(const ShaderExpr& e, ConstKind k) { return e.kind == ExprKind::TConst && e.c.kind == k; }

// Saturates instead of overflowing, because converting an out-of-range double to an integer is
// undefined. For example, -2147483648 / -1 is 2147483648.0 as a double and comes back as
// 2147483647.
int32_t evalClampToInt(double v) {
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return int32_t(-2147483647 - 1);
    return int32_t(v);  // truncates toward zero
}

// The sign of cmp (a, b), or nothing when the pair does not fold (or compares with a NaN).
std::optional<int> evalCompareConsts(const Const& a, const Const& b, bool& nan) {
    nan = false;
    if (a.kind == ConstKind::CNull || b.kind == ConstKind::CNull) {
        if (a.kind == b.kind) return 0;
        return a.kind == ConstKind::CNull ? -1 : 1;
    }
    if (a.kind != b.kind) return std::nullopt;
    switch (a.kind) {
        // Unequal Bools give 1 whichever side is true, so the result tells equality but not an
        // order.
        case ConstKind::CBool: return a.b == b.b ? 0 : 1;
        case ConstKind::CInt: return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
        case ConstKind::CFloat:
            if (std::isnan(a.f) || std::isnan(b.f)) {
                // The 0 returned here does not mean equal; the caller has to test nan before it
                // uses the sign.
                nan = true;
                return 0;
            }
            return a.f < b.f ? -1 : a.f > b.f ? 1 : 0;
        case ConstKind::CString: {
            int c = a.s.compare(b.s);
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        default: return std::nullopt;
    }
}

rt::String evalConstText(const Const& c) {
    // Indexed by the numeric value of ConstKind, so the order of the names must follow the enum.
    static const char* const NAMES[] = {"CNull", "CBool", "CInt", "CFloat", "CString"};
    Printer p;
    p.addConst(c);
    if (c.kind == ConstKind::CNull) return "CNull";
    if (c.kind == ConstKind::CString) return rt::String(NAMES[int(c.kind)]) + "(" + c.s + ")";
    return rt::String(NAMES[int(c.kind)]) + "(" + rt::String(p.buffer) + ")";
}

}  // namespace

// The node is stored under the variable's id with an empty type; evalExpr gives it the type and
// position of each use through formAt.
void Eval::setConstant(const ShaderVar& v, const Const& c) { constants[v.id] = ShaderExpr::tconst(c, Type()); }

// Looks up one step of the map and copies nothing, so the result is null for a variable that
// copyVar has not met yet.
rt::Ref<ShaderVar> Eval::mapVar(const ShaderVar& v) {
    auto it = varMap.find(&v);
    return it == varMap.end() ? nullptr : it->second;
}

// Returns the one copy that stands for v in the result, making it on first use. varMap takes a
// source variable to its copy and a finished copy to itself, so passing a copy back in returns
// that same copy.
rt::Ref<ShaderVar> Eval::copyVar(const rt::Ref<ShaderVar>& v) {
    auto it = varMap.find(v.get());
    // An entry that points to itself ends the search; any other entry is followed until such a
    // variable is reached.
    if (it != varMap.end()) return it->second == v ? v : copyVar(it->second);
    if (v->parent) {
        copyVar(rt::Ref<ShaderVar>(v->parent));  // copies all of the parent's fields
        auto again = varMap.find(v.get());
        // Copying the parent struct normally creates this field as well, and that copy must be
        // used, or the struct and the expressions would refer to two different variables. When the
        // parent's copy is still under construction the field is not there yet, and the code below
        // makes it.
        if (again != varMap.end()) return again->second == v ? v : copyVar(again->second);
    }
    // A channel keeps its id, so that the constant of a later specialisation still finds it.
    int id = v->type.kind == TypeKind::TChannel ? v->id : Tools::allocVarId();
    auto w = ShaderVar::make(id, v->name, v->type, v->kind);
    if (v->parent) w->parent = copyVar(rt::Ref<ShaderVar>(v->parent)).get();
    w->hasQualifiers = v->hasQualifiers;
    w->qualifiers = v->qualifiers;
    // Both entries must exist before the fields are copied: each field asks for its parent's copy
    // first, and without an entry for the parent that would recurse without end.
    varMap[v.get()] = w;
    varMap[w.get()] = w;
    if (w->type.kind == TypeKind::TStruct) {
        std::vector<rt::Ref<ShaderVar>> fields;
        for (auto& f : v->type.fields()) fields.push_back(copyVar(f));
        // The copied type lists the copied fields, so a field reached through the struct's type
        // and one reached through a variable node are the same object.
        w->type = Type::tstruct(std::move(fields));
    } else if (w->type.kind == TypeKind::TArray && w->type.arraySize().isVar) {
        auto& n = w->type.arraySize().v;
        // An array sized by a variable gets a fixed size once that variable has a constant: size n
        // with n = 4 becomes 4. Without a constant the size refers to the copy of n, and a
        // constant that is not an Int is an error.
        auto c = constants.find(n->id);
        if (c == constants.end()) {
            w->type = Type::array(w->type.elem(), SizeDecl::svar(copyVar(n)));
        } else if (isConstOf(*c->second, ConstKind::CInt)) {
            w->type = Type::array(w->type.elem(), SizeDecl::sconst(c->second->c.i));
        } else {
            Error::t("Integer value expected for array size constant " + n->name, nullptr);
        }
    }
    return w;
}

// Works in two passes. The first copies the signatures and fills funMap, so that a body can call a
// function declared after it; the second evaluates the bodies of the functions that stay. The
// source tree's functions are read but not changed.
rt::Ref<ShaderTree> Eval::eval(const ShaderTree& s) {
    std::vector<std::pair<rt::Ref<ShaderFunction>, const ShaderFunction*>> kept;
    for (auto& f : s.funs) {
        auto nf = rt::create<ShaderFunction>();
        nf->kind = f->kind;
        nf->ret = f->ret;
        nf->ref = copyVar(f->ref);
        for (auto& a : f->args) nf->args.push_back(copyVar(a));
        nf->expr = f->expr;
        // With inlining on, a helper is left out of the result because expand puts its body in
        // place of each call.
        if (!(inlineCalls && f->kind == FunctionKind::Helper)) kept.emplace_back(nf, f.get());
        // The key is the copied function variable, since evalExpr has already mapped the callee
        // when it looks here. The value is the source function, because expand evaluates the body
        // anew for each call.
        funMap[nf->ref.get()] = f;
    }
    auto t = rt::create<ShaderTree>();
    t->name = s.name;
    for (auto& [nf, src] : kept) {
        // The block case of evalExpr reads curFun to decide whether a block may collapse, so it
        // must be set before the body is evaluated.
        curFun = nf.get();
        nf->expr = evalExpr(src->expr, false);
        t->funs.push_back(nf);
    }
    // Mapped last: the same copies that the bodies use.
    for (auto& v : s.vars) t->vars.push_back(copyVar(v));
    return t;
}

rt::String Eval::constantsToString() const {
    std::vector<rt::String> parts;
    for (auto& [id, e] : constants) parts.push_back(rt::String(std::to_string(id)) + " => " + Printer::toString(*e, true));
    return rt::String("[") + rt::String::join(parts, ",") + "]";
}

// Computes e from its already evaluated operands a and b. A null result means that it does not
// fold, and the caller then rebuilds the operation around a and b.
ExprRef Eval::fold(const ShaderExpr& e, const ShaderExpr& a, const ShaderExpr& b) {
    BinopKind op = e.op.kind;
    bool ac = a.kind == ExprKind::TConst, bc = b.kind == ExprKind::TConst;
    // The Boolean operators fold with one constant side; the other side is dropped whatever it does.
    if (op == BinopKind::OpBoolAnd || op == BinopKind::OpBoolOr) {
        bool isAnd = op == BinopKind::OpBoolAnd;
        bool aB = isConstOf(a, ConstKind::CBool), bB = isConstOf(b, ConstKind::CBool);
        if (aB && bB) return constAt(Const::cbool(isAnd ? (a.c.b && b.c.b) : (a.c.b || b.c.b)), e);
        // The constant side either has no effect or decides the result: true && x gives x, false
        // && x gives false, false || x gives x and true || x gives true.
        if (aB) return a.c.b == isAnd ? formAt(b, e) : constAt(Const::cbool(!isAnd), e);
        if (bB) return b.c.b == isAnd ? formAt(a, e) : constAt(Const::cbool(!isAnd), e);
        return nullptr;
    }
    if (!ac || !bc) return nullptr;
    const Const &x = a.c, &y = b.c;
    // Arithmetic folds only for two Ints or two Floats; a mixed pair is left as an operation.
    bool ints = x.kind == ConstKind::CInt && y.kind == ConstKind::CInt;
    bool floats = x.kind == ConstKind::CFloat && y.kind == ConstKind::CFloat;
    switch (op) {
        case BinopKind::OpAdd:
        case BinopKind::OpSub:
            // The unsigned detour makes overflow wrap, where signed overflow would be undefined:
            // 2147483647 + 1 gives -2147483648.
            if (ints) return constAt(Const::cint(op == BinopKind::OpAdd ? int32_t(uint32_t(x.i) + uint32_t(y.i)) : int32_t(uint32_t(x.i) - uint32_t(y.i))), e);
            if (floats) return constAt(Const::cfloat(op == BinopKind::OpAdd ? x.f + y.f : x.f - y.f), e);
            return nullptr;
        case BinopKind::OpMult:
            // Unlike addition, an Int product saturates: 65536 * 65536 is 4294967296 as a double
            // and becomes 2147483647.
            if (ints) return constAt(Const::cint(evalClampToInt(double(x.i) * double(y.i))), e);
            if (floats) return constAt(Const::cfloat(x.f * y.f), e);
            return nullptr;
        case BinopKind::OpDiv:
            if (ints) {
                // An Int divided by zero takes the limit on the side of the dividend's sign, and 0
                // / 0 gives 0, so folding never performs the division.
                if (y.i == 0) return constAt(Const::cint(x.i > 0 ? 2147483647 : x.i < 0 ? int32_t(-2147483647 - 1) : 0), e);
                // The quotient is cut toward zero: -7 / 2 is -3.5 and gives -3.
                return constAt(Const::cint(evalClampToInt(double(x.i) / double(y.i))), e);
            }
            if (floats) return constAt(Const::cfloat(x.f / y.f), e);
            return nullptr;
        case BinopKind::OpMod:
            // The remainder takes the sign of the dividend, so -7 % 3 gives -1. A zero divisor
            // gives 0 for Ints, while for Floats fmod yields a NaN.
            if (ints) return constAt(Const::cint(y.i == 0 ? 0 : evalClampToInt(std::fmod(double(x.i), double(y.i)))), e);
            if (floats) return constAt(Const::cfloat(std::fmod(x.f, y.f)), e);
            return nullptr;
        case BinopKind::OpAnd: return ints ? constAt(Const::cint(x.i & y.i), e) : nullptr;
        case BinopKind::OpOr: return ints ? constAt(Const::cint(x.i | y.i), e) : nullptr;
        case BinopKind::OpXor: return ints ? constAt(Const::cint(x.i ^ y.i), e) : nullptr;
        // Only the low five bits of the count are used here and in the right shifts, which keeps
        // the C++ shift defined: 1 << 33 gives 2.
        case BinopKind::OpShl: return ints ? constAt(Const::cint(int32_t(uint32_t(x.i) << (y.i & 31))), e) : nullptr;
        case BinopKind::OpShr: return ints ? constAt(Const::cint(x.i >> (y.i & 31)), e) : nullptr;
        // Shifts zeros in from the left, where OpShr keeps the sign: -8 shifted by 1 gives
        // 2147483644 here and -4 there.
        case BinopKind::OpUShr: return ints ? constAt(Const::cint(int32_t(uint32_t(x.i) >> (y.i & 31))), e) : nullptr;
        case BinopKind::OpEq:
        case BinopKind::OpNotEq:
        case BinopKind::OpGt:
        case BinopKind::OpGte:
        case BinopKind::OpLt:
        case BinopKind::OpLte: {
            bool nan;
            auto c = evalCompareConsts(x, y, nan);
            if (!c) return nullptr;
            bool r;
            if (nan) {
                // With a NaN on either side, != is true and the other five comparisons are false.
                r = op == BinopKind::OpNotEq;
            } else {
                switch (op) {
                    case BinopKind::OpEq: r = *c == 0; break;
                    case BinopKind::OpNotEq: r = *c != 0; break;
                    case BinopKind::OpGt: r = *c > 0; break;
                    case BinopKind::OpGte: r = *c >= 0; break;
                    case BinopKind::OpLt: r = *c < 0; break;
                    default: r = *c <= 0; break;
                }
            }
            return constAt(Const::cbool(r), e);
        }
        case BinopKind::OpArrow:
        case BinopKind::OpIn: rt::throwError("assert");
        default: return nullptr;  // assignments and intervals are not folded
    }
}

// Builds the specialised form of ep as new nodes and leaves the source tree alone, which lets one
// function body be evaluated many times. isVal tells whether the value of the expression is used;
// it decides what a block may drop and whether an if may turn into a mix.
ExprRef Eval::evalExpr(const ExprRef& ep, bool isVal) {
    // The recursion is as deep as the expression nesting, so the stack is tested on each entry.
    rt::checkStack();
    const ShaderExpr& e = *ep;
    auto node = [&](ExprKind k) {
        auto r = ShaderExpr::make(k, e.t);
        r->hasPos = e.hasPos;
        r->p = e.p;
        return r;
    };
    switch (e.kind) {
        case ExprKind::TConst:
        case ExprKind::TGlobal:
        case ExprKind::TDiscard:
        case ExprKind::TContinue:
        case ExprKind::TBreak: return formAt(e, e);
        case ExprKind::TVar: {
            // Constants come before the variable map and are found by the source variable's id.
            // This is also how inlined arguments and unrolled loop counters reach their uses.
            auto c = constants.find(e.v->id);
            if (c != constants.end()) return formAt(*c->second, e);
            auto r = node(ExprKind::TVar);
            r->v = copyVar(e.v);
            return r;
        }
        case ExprKind::TParenthesis: {
            auto x = evalExpr(e.e1, isVal);
            if (x->kind == ExprKind::TConst) return formAt(*x, e);
            auto r = node(ExprKind::TParenthesis);
            r->e1 = x;
            return r;
        }
        case ExprKind::TBlock: {
            std::vector<ExprRef> out;
            for (size_t i = 0; i < e.list.size(); i++) {
                bool last = i + 1 == e.list.size();
                // Only the last statement can be the value of the block; the ones before it are
                // evaluated for their effect.
                auto x = evalExpr(e.list[i], last && isVal);
                bool pure = x->kind == ExprKind::TConst || x->kind == ExprKind::TVar;
                // A bare constant or variable has no effect, so it goes unless it is the block's
                // value. This also clears away the null that a dead if leaves behind.
                if (!pure || (last && isVal)) out.push_back(x);
            }
            // A block with one remaining statement collapses to that statement, except in an Init
            // function, which keeps its block.
            if (out.size() == 1 && !(curFun && curFun->kind == FunctionKind::Init)) return formAt(*out[0], e);
            auto r = node(ExprKind::TBlock);
            r->list = std::move(out);
            return r;
        }
        case ExprKind::TBinop: {
            auto a = evalExpr(e.e1), b = evalExpr(e.e2);
            if (auto f = fold(e, *a, *b)) return f;
            auto r = node(ExprKind::TBinop);
            r->op = e.op;
            r->e1 = a;
            r->e2 = b;
            return r;
        }
        case ExprKind::TUnop: {
            auto x = evalExpr(e.e1);
            if (e.uop == Unop::OpNot && isConstOf(*x, ConstKind::CBool)) return constAt(Const::cbool(!x->c.b), e);
            // Negation goes through unsigned arithmetic, so -2147483648 maps to itself without
            // signed overflow.
            if (e.uop == Unop::OpNeg && isConstOf(*x, ConstKind::CInt)) return constAt(Const::cint(int32_t(0u - uint32_t(x->c.i))), e);
            if (e.uop == Unop::OpNeg && isConstOf(*x, ConstKind::CFloat)) return constAt(Const::cfloat(-x->c.f), e);
            auto r = node(ExprKind::TUnop);
            r->uop = e.uop;
            r->e1 = x;
            return r;
        }
        case ExprKind::TVarDecl: {
            auto r = node(ExprKind::TVarDecl);
            r->v = copyVar(e.v);
            if (e.e1) r->e1 = evalExpr(e.e1);
            return r;
        }
        case ExprKind::TCall: {
            auto c = evalExpr(e.e1);
            std::vector<ExprRef> args;
            for (auto& a : e.list) args.push_back(evalExpr(a));
            if (c->kind == ExprKind::TGlobal) {
                // The source arguments go along because a channel argument has turned into a
                // constant by now, and evalCall still needs the variable behind it.
                if (auto r = evalCall(c->g, args, e.list, e)) return r;
            } else if (c->kind == ExprKind::TVar && inlineCalls) {
                auto f = funMap.find(c->v.get());
                if (f == funMap.end())
                    Error::t("Cannot eval non-static call expresssion '" + Printer::toString(*c) + "'", e.hasPos ? &e.p : nullptr);
                // The arguments were evaluated in the caller's scope above, before expand binds
                // the parameters of the callee.
                return expand(*f->second, args, e);
            } else if (c->kind != ExprKind::TVar) {
                Error::t("Cannot eval non-static call expresssion '" + Printer::toString(*c) + "'", e.hasPos ? &e.p : nullptr);
            }
            auto r = node(ExprKind::TCall);
            r->e1 = c;
            r->list = std::move(args);
            return r;
        }
        case ExprKind::TSwiz: {
            auto r = node(ExprKind::TSwiz);
            r->e1 = evalExpr(e.e1);
            r->regs = e.regs;
            return r;
        }
        case ExprKind::TIf: {
            auto c = evalExpr(e.e1);
            if (isConstOf(*c, ConstKind::CBool)) {
                // Only the branch taken is evaluated, so an error that the other branch would
                // raise does not occur.
                if (c->c.b) return formAt(*evalExpr(e.e2, isVal), e);
                if (e.e3) return formAt(*evalExpr(e.e3, isVal), e);
                // A false if without an else leaves a null constant, which an enclosing block
                // drops when its value is unused.
                return constAt(Const::cnull(), e);
            }
            if (isVal && e.e3 && eliminateConditionals) {
                auto mix = ShaderExpr::tglobal(TGlobal::Mix, e.t);
                placedAt(mix, e);
                auto toFloat = placedAt(ShaderExpr::tglobal(TGlobal::ToFloat, Type::tfun({})), *c);
                auto cond = placedAt(ShaderExpr::call(toFloat, {c}, Type(TypeKind::TFloat)), e);
                auto r = node(ExprKind::TCall);
                r->e1 = mix;
                // The else value comes first: mix (a, b, t) yields a at t = 0 and b at t = 1, and
                // the condition turns into 0 or 1. Both branches are then computed, whatever the
                // condition is.
                r->list = {evalExpr(e.e3, true), evalExpr(e.e2, true), cond};
                return r;
            }
            auto r = node(ExprKind::TIf);
            r->e1 = c;
            r->e2 = evalExpr(e.e2, isVal);
            if (e.e3) {
                auto b = evalExpr(e.e3, isVal);
                // An else branch that was evaluated away to null is left out, so the if ends up
                // without one.
                if (!isConstOf(*b, ConstKind::CNull)) r->e3 = b;
            }
            return r;
        }
        case ExprKind::TReturn: {
            auto r = node(ExprKind::TReturn);
            if (e.e1) r->e1 = evalExpr(e.e1);
            return r;
        }
        case ExprKind::TFor: {
            auto w = copyVar(e.v);
            auto it = evalExpr(e.e1);
            ExprRef r;
            if (unrollLoops && it->kind == ExprKind::TBinop && it->op.kind == BinopKind::OpInterval &&
                isConstOf(*it->e1, ConstKind::CInt) && isConstOf(*it->e2, ConstKind::CInt)) {
                int from = it->e1->c.i, to = it->e2->c.i;
                // Widened to 64 bits because the difference of two 32-bit limits can overflow.
                if (int64_t(to) - int64_t(from) > MAX_UNROLL)
                    Error::t("Cannot unroll more than " + rt::String(std::to_string(MAX_UNROLL)) + " iterations", e.hasPos ? &e.p : nullptr);
                r = node(ExprKind::TBlock);
                // The upper limit is excluded: 0...3 gives three copies of the body, with the
                // counter as 0, 1 and 2. An empty or reversed interval leaves an empty block.
                for (int j = from; j < to; j++) {
                    constants[e.v->id] = ShaderExpr::tconst(Const::cint(j), Type(TypeKind::TInt));
                    r->list.push_back(evalExpr(e.e2, false));
                }
                // The counter is a constant only inside the copies; left in place, its last value
                // would replace later uses of the variable.
                constants.erase(e.v->id);
            } else {
                r = node(ExprKind::TFor);
                r->v = w;
                r->e1 = it;
                r->e2 = evalExpr(e.e2, false);
            }
            // Forgetting the copy gives the loop a new variable the next time it is evaluated, as
            // when its function is inlined twice.
            varMap.erase(e.v.get());
            return r;
        }
        case ExprKind::TArray: {
            auto x = evalExpr(e.e1), i = evalExpr(e.e2);
            // Folds to the element only for a constant index inside the list; for any other index
            // the access stays in the tree.
            if (x->kind == ExprKind::TArrayDecl && isConstOf(*i, ConstKind::CInt) && i->c.i >= 0 && size_t(i->c.i) < x->list.size())
                return formAt(*x->list[size_t(i->c.i)], e);
            auto r = node(ExprKind::TArray);
            r->e1 = x;
            r->e2 = i;
            return r;
        }
        case ExprKind::TArrayDecl: {
            auto r = node(ExprKind::TArrayDecl);
            for (auto& x : e.list) r->list.push_back(evalExpr(x));
            return r;
        }
        case ExprKind::TSwitch: {
            auto x = evalExpr(e.e1);
            std::vector<ShaderCase> cases;
            for (auto& c : e.cases) {
                ShaderCase nc;
                for (auto& v : c.values) nc.values.push_back(evalExpr(v));
                // All the cases are evaluated before one is chosen, so an error in a case that is
                // not taken is still raised.
                nc.expr = evalExpr(c.expr, isVal);
                cases.push_back(std::move(nc));
            }
            ExprRef def = e.e2 ? evalExpr(e.e2, isVal) : ExprRef();
            bool undecidable = false;
            if (x->kind == ExprKind::TConst) {
                if (x->c.kind != ConstKind::CInt) rt::throwError(rt::Value("Unsupported switch constant " + evalConstText(x->c)));
                int k = x->c.i;
                for (auto& c : cases) {
                    for (auto& v : c.values) {
                        if (v->kind != ExprKind::TConst) {
                            undecidable = true;
                            continue;
                        }
                        // A Float label matches as well when it equals the integer: a switch on 2
                        // takes the case 2.0.
                        if ((v->c.kind == ConstKind::CInt && v->c.i == k) || (v->c.kind == ConstKind::CFloat && v->c.f == double(k)))
                            return c.expr;
                    }
                }
                // The default may replace the switch only when all the labels were constants,
                // since a label still unknown could match at run time.
                if (!undecidable) {
                    if (def) return formAt(*def, e);
                    // With no match and no default the switch does nothing, which an empty block
                    // expresses.
                    return node(ExprKind::TBlock);
                }
            }
            auto r = node(ExprKind::TSwitch);
            r->e1 = x;
            r->cases = std::move(cases);
            r->e2 = def;
            return r;
        }
        case ExprKind::TWhile: {
            auto r = node(ExprKind::TWhile);
            r->e1 = evalExpr(e.e1);
            r->e2 = evalExpr(e.e2, false);
            r->normalWhile = e.normalWhile;
            return r;
        }
        case ExprKind::TMeta: {
            ExprRef x;
            if (e.name == "unroll") {
                // The flag holds for the marked expression alone, nested loops included. It is put
                // back on an exception too, so a failed evaluation does not leave unrolling
                // switched on.
                bool old = unrollLoops;
                unrollLoops = true;
                try {
                    x = evalExpr(e.e1, isVal);
                } catch (...) {
                    unrollLoops = old;
                    throw;
                }
                unrollLoops = old;
            } else {
                x = evalExpr(e.e1, isVal);
            }
            auto r = node(ExprKind::TMeta);
            r->name = e.name;
            r->metaArgs = e.metaArgs;
            r->e1 = x;
            return r;
        }
    }
    rt::throwError("assert");
}

// Replaces the call e with a block that holds declarations for the arguments and then the body of
// f, with its returns turned into values. Bindings in constants and varMap last for this expansion
// only, so each one registers an undo step. If the lists differ in length, the surplus parameters
// or arguments are not bound.
ExprRef Eval::expand(const ShaderFunction& f, const std::vector<ExprRef>& args, const ShaderExpr& e) {
    // A helper that calls itself would expand forever; the depth limit turns that into an error at
    // the call.
    if (depth_ >= MAX_INLINE_DEPTH)
        Error::t("Cannot inline " + f.ref->name + ": calls nest deeper than " + rt::String(std::to_string(MAX_INLINE_DEPTH)),
                 e.hasPos ? &e.p : nullptr);
    std::vector<ExprRef> out;
    std::vector<std::function<void()>> undo;
    for (size_t i = 0; i < f.args.size() && i < args.size(); i++) {
        const rt::Ref<ShaderVar>& a = f.args[i];
        const ExprRef& x = args[i];
        bool direct = x->kind == ExprKind::TConst ||
                      (x->kind == ExprKind::TVar &&
                       (x->v->kind == VarKind::Global || x->v->kind == VarKind::Input || x->v->kind == VarKind::Param));
        // A constant or a global, input or param variable takes the parameter's place throughout
        // the body. Any other argument goes into a local, so that a parameter used twice does not
        // evaluate its argument twice.
        if (direct) {
            auto prev = constants.find(a->id);
            if (prev != constants.end()) undo.push_back([this, id = a->id, old = prev->second] { constants[id] = old; });
            else undo.push_back([this, id = a->id] { constants.erase(id); });
            constants[a->id] = x;
        } else {
            auto prev = varMap.find(a.get());
            if (prev != varMap.end()) {
                undo.push_back([this, v = a.get(), old = prev->second] { varMap[v] = old; });
                // The old mapping has to go first, or copyVar would hand back the earlier copy of
                // the parameter and two inlined calls would share one local.
                varMap.erase(prev);
            } else {
                undo.push_back([this, v = a.get()] { varMap.erase(v); });
            }
            auto b = copyVar(a);
            auto decl = ShaderExpr::varDecl(b, x);
            decl->hasPos = x->hasPos;
            decl->p = x->p;
            out.push_back(decl);
        }
    }
    ExprRef body;
    depth_++;
    try {
        // Evaluation comes first, so returns in branches removed as dead no longer count when
        // handleReturn checks their position.
        body = handleReturn(evalExpr(f.expr, false), true);
    } catch (...) {
        depth_--;
        for (auto& u : undo) u();
        throw;
    }
    depth_--;
    // The bindings are undone after the body is built, which gives an outer expansion of the same
    // function its own arguments back.
    for (auto& u : undo) u();
    // The statements of the body join the declarations in one block; the last of them supplies the
    // value of the call.
    if (body->kind == ExprKind::TBlock) out.insert(out.end(), body->list.begin(), body->list.end());
    else out.push_back(body);
    auto r = ShaderExpr::block(std::move(out), e.t);
    r->hasPos = e.hasPos;
    r->p = e.p;
    return r;
}

// The answer is kept in the member markReturn, which the walk also uses to stop early, so it is
// reset on entry. The walk starts at the children of e, and e itself is tested afterwards.
bool Eval::hasReturn(const ShaderExpr& e) {
    markReturn = false;
    std::function<void(const ExprRef&)> walk = [&](const ExprRef& x) {
        if (markReturn) return;
        if (x->kind == ExprKind::TReturn) {
            markReturn = true;
            return;
        }
        Tools::iter(*x, walk);
    };
    Tools::iter(e, walk);
    if (e.kind == ExprKind::TReturn) markReturn = true;
    return markReturn;
}

// Rewrites an inlined body so that a returned value becomes the value of the expression. final
// says that ep stands where its value is the result of the whole body; a return visited anywhere
// else is an error, since an expression cannot leave the body early.
ExprRef Eval::handleReturn(const ExprRef& ep, bool final) {
    const ShaderExpr& e = *ep;
    switch (e.kind) {
        case ExprKind::TReturn:
            if (!final) Error::t("Cannot inline not final return", e.hasPos ? &e.p : nullptr);
            if (!e.e1) return placedAt(ShaderExpr::block({}, Type()), e);
            return handleReturn(e.e1, true);
        case ExprKind::TBlock: {
            std::vector<ExprRef> out;
            for (size_t i = 0; i < e.list.size(); i++) {
                const ExprRef& x = e.list[i];
                if (i + 1 == e.list.size()) {
                    // The last statement inherits final from the block, so only the end of a final
                    // block can supply the result.
                    out.push_back(handleReturn(x, final));
                } else if (x->kind == ExprKind::TIf && !x->e3 && final && hasReturn(*x->e2)) {
                    // The rest of the block becomes the else branch of an if that returns.
                    std::vector<ExprRef> rest(e.list.begin() + long(i) + 1, e.list.end());
                    // In { if (c) return a; return b; } the second return moves into the else, and
                    // the result is if (c) a else b. Both branches are then in final position.
                    auto elseBlock = placedAt(ShaderExpr::block(std::move(rest), x->t), *x);
                    auto nif = placedAt(ShaderExpr::tif(x->e1, x->e2, elseBlock), *x);
                    nif->t = x->t;
                    out.push_back(handleReturn(nif, true));
                    // The statements that follow are already inside the else branch; going on
                    // would emit them twice.
                    break;
                } else if (x->kind == ExprKind::TReturn) {
                    out.push_back(x->e1 ? handleReturn(x->e1, final) : placedAt(ShaderExpr::block({}, Type()), *x));
                    // What follows a return in the same block cannot run and is dropped.
                    break;
                } else {
                    out.push_back(handleReturn(x));
                }
            }
            // A final block now yields a value, so it takes the type of its last expression; an
            // empty one keeps its own type.
            Type t = final ? (out.empty() ? e.t : out.back()->t) : e.t;
            return placedAt(ShaderExpr::block(std::move(out), t), e);
        }
        case ExprKind::TParenthesis: {
            auto x = handleReturn(e.e1, final);
            auto r = placedAt(ShaderExpr::paren(x), e);
            return r;
        }
        case ExprKind::TIf:
            if (e.e3 && final) {
                auto a = handleReturn(e.e2, true);
                auto r = placedAt(ShaderExpr::tif(handleReturn(e.e1), a, handleReturn(e.e3, true)), e);
                // Both branches now yield the result, and the if takes its type from the first.
                r->t = a->t;
                return r;
            }
            break;
        default: break;
    }
    return Tools::map(e, [this](const ExprRef& x) { return handleReturn(x); });
}

// Resolves a call of a built-in function during specialisation. A null result means that the call
// stays, and evalExpr then rebuilds it with the evaluated arguments.
ExprRef Eval::evalCall(TGlobal g, const std::vector<ExprRef>& args, const std::vector<ExprRef>& sourceArgs, const ShaderExpr& e) {
    const ShaderPos* pos = e.hasPos ? &e.p : nullptr;
    switch (g) {
        case TGlobal::ToFloat:
            if (args.size() == 1 && isConstOf(*args[0], ConstKind::CInt)) return constAt(Const::cfloat(args[0]->c.i), e);
            return nullptr;
        case TGlobal::Trace: {
            std::string file = e.hasPos ? e.p.file.utf8() : std::string();
            // The trace prints now, once per evaluation of the call, and shows the arguments as
            // specialised expressions. The empty block returned below removes it from the shader.
            for (auto& a : args) rt::traceAt(rt::Value(Printer::toString(*a)), rt::TracePos{file.c_str(), 0, ""});
            auto r = ShaderExpr::block({}, e.t);
            return placedAt(r, e);
        }
        case TGlobal::ChannelRead: {
            if (args.size() != 2) return nullptr;
            if (!isConstOf(*args[0], ConstKind::CInt))
                Error::t("Cannot eval complex channel " + Printer::toString(*args[0], true) + " " + constantsToString(), pos);
            const ExprRef& src = sourceArgs[0];
            if (src->kind != ExprKind::TVar || src->t.kind != TypeKind::TChannel) rt::throwError("assert");
            int i = args[0]->c.i, n = src->t.n;
            // The channel constant holds two numbers: the low three bits choose the component or
            // packing, and the rest is the index passed to the read. For example, 19 gives
            // selector 3 and index 2.
            int sel = i & 7;
            if (sel > int(Channel::PackedNormal)) rt::throwError("assert");
            // The channel's copy (it keeps the id) in a new node: the source tree stays as it is.
            auto chan = placedAt(ShaderExpr::tvar(copyVar(src->v)), *src);
            const Type vec4 = Type::tvec(4, VecType::VFloat);
            auto callee = placedAt(ShaderExpr::tglobal(TGlobal::ChannelRead, Type()), e);
            auto index = placedAt(ShaderExpr::tconst(Const::cint(i >> 3), Type(TypeKind::TInt)), e);
            auto read = placedAt(ShaderExpr::call(callee, {chan, args[1], index}, vec4), e);
            auto builtinCall = [&](TGlobal f, ExprRef arg) {
                auto c = placedAt(ShaderExpr::tglobal(f, Type()), e);
                return placedAt(ShaderExpr::call(c, {std::move(arg)}, e.t), e);
            };
            switch (Channel(sel)) {
                case Channel::Unknown:
                    if (n == 1) return constAt(Const::cfloat(0), e);
                    // Builds a zero vector without any read. The arithmetic needs Vec2, Vec3 and
                    // Vec4 to follow one another in TGlobal: n = 3 gives the entry just after
                    // Vec2.
                    return builtinCall(TGlobal(int(TGlobal::Vec2) + n - 2),
                                       placedAt(ShaderExpr::tconst(Const::cfloat(0), Type(TypeKind::TFloat)), e));
                case Channel::R:
                case Channel::G:
                case Channel::B:
                case Channel::A:
                    // A single component is taken from the four that were read; the subtraction
                    // needs R, G, B and A to stand in the same order in Channel and Component.
                    return placedAt(ShaderExpr::swiz(read, {Component(sel - int(Channel::R))}, e.t), e);
                case Channel::PackedFloat: return builtinCall(TGlobal::Unpack, read);
                case Channel::PackedNormal: return builtinCall(TGlobal::UnpackNormal, read);
            }
            return nullptr;
        }
        default: return nullptr;
    }
}

}  // namespace hxsl
