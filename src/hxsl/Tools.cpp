// Helpers over the shader syntax tree.
#include "hxsl/Tools.h"

#include "rt/StaticInit.h"

namespace hxsl {

// Counts up before an id is returned, so the first id is 1. Splitter keys its records by these
// ids, so two live variables must not share one.
int Tools::UID = 0;
std::vector<Component> Tools::SWIZ;

QV_STATIC_INIT("hxsl.Tools") {
    Tools::UID = 0;
    Tools::SWIZ = {Component::X, Component::Y, Component::Z, Component::W};
}

// The first Name qualifier overrides the variable's own name.
rt::String Tools::getName(const ShaderVar& v) {
    for (auto& q : v.qualifiers)
        if (q.kind == QualKind::Name) return q.name;
    return v.name;
}

bool Tools::hasQualifier(const ShaderVar& v, const VarQualifier& q) {
    switch (q.kind) {
        case QualKind::Const:
        case QualKind::Name:
        case QualKind::Precision:
        case QualKind::Range: return false;
        default: break;
    }
    // The remaining kinds are compared by kind alone.
    for (auto& x : v.qualifiers)
        if (x.kind == q.kind) return true;
    return false;
}

// A channel counts as constant without any Const qualifier.
bool Tools::isConst(const ShaderVar& v) {
    if (v.type.kind == TypeKind::TChannel) return true;
    for (auto& q : v.qualifiers)
        if (q.kind == QualKind::Const) return true;
    return false;
}

// The number of bits a variable takes in a constant key, 0 when it takes none. Booleans and
// channels have a fixed width, the latter 3 + 3 = 6; an integer needs a Const qualifier and gets 8
// bits if that sets no maximum.
int Tools::getConstBits(const ShaderVar& v) {
    switch (v.type.kind) {
        case TypeKind::TBool: return 1;
        case TypeKind::TChannel: return 3 + MAX_CHANNELS_BITS;
        case TypeKind::TInt:
            for (auto& q : v.qualifiers) {
                if (q.kind != QualKind::Const) continue;
                if (!q.hasMax) return 8;
                // Finds the smallest width that holds q.max: 7 gives 3 bits, 8 gives 4, and 0
                // gives none. The 64-bit shift keeps the comparison correct up to the limit of 32.
                int bits = 0;
                while (bits < 32 && int64_t(q.max) >= (int64_t(1) << bits)) bits++;
                return bits;
            }
            return 0;
        default: return 0;
    }
}

// Counts scalar components, not bytes: an array of four TMat3x4 gives 4 * 12 = 48, and a struct
// adds up its fields. An array sized by a variable counts as 0, as its length is not known here,
// and so do the kinds not listed.
int Tools::size(const Type& t) {
    switch (t.kind) {
        case TypeKind::TInt:
        case TypeKind::TFloat: return 1;
        case TypeKind::TVec:
        case TypeKind::TBytes:
        case TypeKind::TChannel: return t.n;
        case TypeKind::TMat3: return 9;
        case TypeKind::TMat4: return 16;
        case TypeKind::TMat3x4: return 12;
        case TypeKind::TStruct: {
            int s = 0;
            for (auto& f : t.fields()) s += size(f->type);
            return s;
        }
        case TypeKind::TArray: return t.arraySize().isVar ? 0 : size(t.elem()) * t.arraySize().n;
        default: return 0;
    }
}

// Builds texts such as "IVec3", "{a : Float,b : Vec2}" and "Vec4[8]". An array sized by a variable
// shows that variable's name between the brackets.
rt::String Tools::toString(const Type& t) {
    switch (t.kind) {
        case TypeKind::TVec: {
            const char* prefix = t.vec == VecType::VInt ? "I" : t.vec == VecType::VBool ? "B" : "";
            return rt::String(prefix) + "Vec" + rt::Value(t.n).toString();
        }
        case TypeKind::TBytes: return rt::String("Bytes") + rt::Value(t.n).toString();
        case TypeKind::TStruct: {
            std::vector<rt::String> parts;
            for (auto& f : t.fields()) parts.push_back(f->name + " : " + toString(f->type));
            return rt::String("{") + rt::String::join(parts, ",") + "}";
        }
        case TypeKind::TArray: {
            auto& s = t.arraySize();
            rt::String n = s.isVar ? (s.v ? s.v->name : rt::String("null")) : rt::Value(s.n).toString();
            return toString(t.elem()) + "[" + n + "]";
        }
        default: {
            auto& name = enums::type().ctor(int(t.kind)).name;
            // Drops the leading T of the constructor's name, so TFloat gives "Float".
            return name.substr(1);
        }
    }
}

// Calls f on the direct children only; a full walk needs f to recurse, as Splitter::checkExpr
// does. The order of the calls matters to that method, which tells reads before a write from reads
// after it. Children that may be absent are tested, so f is not called with null for them, and
// leaves make no call.
void Tools::iter(const ShaderExpr& e, const std::function<void(const rt::Ref<ShaderExpr>&)>& f) {
    switch (e.kind) {
        case ExprKind::TParenthesis:
        case ExprKind::TSwiz:
        case ExprKind::TUnop:
        case ExprKind::TMeta: f(e.e1); break;
        case ExprKind::TBlock:
        case ExprKind::TArrayDecl:
            for (auto& x : e.list) f(x);
            break;
        case ExprKind::TBinop:
        case ExprKind::TFor:
        case ExprKind::TArray:
        case ExprKind::TWhile:
            f(e.e1);
            f(e.e2);
            break;
        case ExprKind::TVarDecl:
        case ExprKind::TReturn:
            if (e.e1) f(e.e1);
            break;
        case ExprKind::TCall:
            f(e.e1);
            for (auto& x : e.list) f(x);
            break;
        case ExprKind::TIf:
            f(e.e1);
            f(e.e2);
            if (e.e3) f(e.e3);
            break;
        case ExprKind::TSwitch:
            f(e.e1);
            for (auto& c : e.cases) {
                for (auto& x : c.values) f(x);
                f(c.expr);
            }
            if (e.e2) f(e.e2);
            break;
        default: break;
    }
}

// Rebuilds one level: the node is copied and its children are replaced by what f returns, so the
// recursion again belongs to f. Its cases must stay in step with iter, or a child would be visited
// by one and missed by the other.
rt::Ref<ShaderExpr> Tools::map(const ShaderExpr& e,
                               const std::function<rt::Ref<ShaderExpr>(const rt::Ref<ShaderExpr>&)>& f) {
    auto r = e.shallowCopy();
    // An absent child stays absent and f is not called for it.
    auto opt = [&](const rt::Ref<ShaderExpr>& x) { return x ? f(x) : rt::Ref<ShaderExpr>(); };
    switch (e.kind) {
        case ExprKind::TParenthesis:
        case ExprKind::TSwiz:
        case ExprKind::TUnop:
        case ExprKind::TMeta: r->e1 = f(e.e1); break;
        case ExprKind::TBlock:
        case ExprKind::TArrayDecl:
            for (auto& x : r->list) x = f(x);
            break;
        case ExprKind::TBinop:
        case ExprKind::TFor:
        case ExprKind::TArray:
        case ExprKind::TWhile:
            r->e1 = f(e.e1);
            r->e2 = f(e.e2);
            break;
        case ExprKind::TVarDecl:
        case ExprKind::TReturn: r->e1 = opt(e.e1); break;
        case ExprKind::TCall:
            r->e1 = f(e.e1);
            for (auto& x : r->list) x = f(x);
            break;
        case ExprKind::TIf:
            r->e1 = f(e.e1);
            r->e2 = f(e.e2);
            r->e3 = opt(e.e3);
            break;
        case ExprKind::TSwitch:
            r->e1 = f(e.e1);
            // Works on the cases of the copy, whose values and bodies are overwritten one by one.
            for (auto& c : r->cases) {
                for (auto& x : c.values) x = f(x);
                c.expr = f(c.expr);
            }
            r->e2 = opt(e.e2);
            break;
        default: break;
    }
    return r;
}

// Errs on the side of true: a call counts as an effect whatever it calls, and so does a jump or a
// declaration. Other nodes have an effect if a child has one, so `(a = b) + 1` gives true through
// its left operand.
bool Tools::hasSideEffect(const ShaderExpr& e) {
    switch (e.kind) {
        case ExprKind::TConst:
        case ExprKind::TVar:
        case ExprKind::TGlobal: return false;
        case ExprKind::TVarDecl:
        case ExprKind::TCall:
        case ExprKind::TDiscard:
        case ExprKind::TReturn:
        case ExprKind::TContinue:
        case ExprKind::TBreak: return true;
        case ExprKind::TBinop:
            if (e.op.kind == BinopKind::OpAssign || e.op.kind == BinopKind::OpAssignOp) return true;
            break;
        default: break;
    }
    bool any = false;
    // iter cannot be stopped early, but once an effect is found the remaining children are no
    // longer searched.
    iter(e, [&](const rt::Ref<ShaderExpr>& x) { any = any || hasSideEffect(*x); });
    return any;
}

rt::String Tools2::toString(TGlobal g) {
    auto& name = rt::EnumLink<TGlobal>::info().ctor(int(g)).name;
    return name.substr(0, 1).toLowerCase() + name.substr(1);
}

}  // namespace hxsl
