// Shader type checker: GLSL-like rules for operators, swizzles, indexing and the built-ins.
#include "hxsl/Checker.h"

#include <algorithm>
#include <functional>

#include "hxsl/Parser.h"
#include "hxsl/Printer.h"
#include "hxsl/Tools.h"
#include "rt/Error.h"
#include "rt/Stack.h"

namespace hxsl {

namespace {

// Ready-made types for comparisons and results. Void has a second use: a variable of this type has
// not had its type inferred yet.
const Type CK_VOID(TypeKind::TVoid), CK_INT(TypeKind::TInt), CK_BOOL(TypeKind::TBool), CK_FLOAT(TypeKind::TFloat);

bool isFloatVec(const Type& t) { return t.kind == TypeKind::TVec && t.vec == VecType::VFloat; }
// Float, Vec2, Vec3 or Vec4: the "genType" of the built-ins.
bool isGenF(const Type& t) { return t.kind == TypeKind::TFloat || isFloatVec(t); }
// Mat3x4 counts as a matrix here, so rules that do not hold for it, such as the product of two
// equal matrices, exclude it themselves.
bool isMatrix(const Type& t) {
    return t.kind == TypeKind::TMat3 || t.kind == TypeKind::TMat4 || t.kind == TypeKind::TMat3x4;
}
// One component gives the scalar type and not a vector of length 1, so v.x of a float vector
// compares equal to Float.
Type checkedVecOf(VecType k, int n) {
    if (n == 1) return k == VecType::VFloat ? CK_FLOAT : k == VecType::VInt ? CK_INT : CK_BOOL;
    return Type::tvec(n, k);
}
std::string typeText(const Type& t) { return Tools::toString(t).utf8(); }

// Walks an expression tree from the leaves up and writes the type of each node into its t field.
// Rules throw through fail, and guarded catches the error and adds it to errors, so checking goes
// on with the next statement. fun and loops describe the function being checked; return, break and
// continue depend on them.
struct CheckerImpl {
    std::vector<rt::Ref<Error>> errors;
    ShaderFunction* fun = nullptr;
    int loops = 0;

    [[noreturn]] static void fail(const std::string& msg, const ShaderExpr& e) {
        // The position is passed on if the expression has one, and null otherwise.
        Error::t(rt::String(msg), e.hasPos ? &e.p : nullptr);
    }

    // An Int literal (possibly negated or in parentheses) becomes the same Float literal.
    static bool intLiteralToFloat(ShaderExpr& e) {
        // The innermost literal is converted first, and the enclosing nodes change their type only
        // after that succeeded. For -(3), the constant becomes 3.0 and then the parenthesis and
        // the negation become Float. If the result is false, the tree is unchanged.
        switch (e.kind) {
            case ExprKind::TConst:
                if (e.c.kind != ConstKind::CInt) return false;
                e.c = Const::cfloat(e.c.i);
                e.t = CK_FLOAT;
                return true;
            case ExprKind::TUnop:
                if (e.uop != Unop::OpNeg || !intLiteralToFloat(*e.e1)) return false;
                e.t = CK_FLOAT;
                return true;
            case ExprKind::TParenthesis:
                if (!intLiteralToFloat(*e.e1)) return false;
                e.t = CK_FLOAT;
                return true;
            default: return false;
        }
    }
    // Makes e of type `want`, converting an Int literal where a Float is wanted.
    static void unify(ShaderExpr& e, const Type& want) {
        // Int expressions that are not literals are refused where a Float is wanted: x + 1 with an
        // Int x does not become a Float. Vectors get no conversion either, so the literal 1 is
        // refused for a Vec3.
        if (e.t == want) return;
        if (want.kind == TypeKind::TFloat && e.t.kind == TypeKind::TInt && intLiteralToFloat(e)) return;
        fail(typeText(e.t) + " should be " + typeText(want), e);
    }
    // When one side is float-based and the other an Int literal, the literal becomes a Float.
    static void balance(ShaderExpr& a, ShaderExpr& b) {
        // Never fails by itself. An Int variable next to a Float keeps its type, and the caller's
        // own comparison then rejects the pair. In 2 * v with a float vector v, the 2 becomes 2.0.
        auto floaty = [](const Type& t) { return isGenF(t) || isMatrix(t); };
        if (a.t.kind == TypeKind::TInt && floaty(b.t)) intLiteralToFloat(a);
        else if (b.t.kind == TypeKind::TInt && floaty(a.t)) intLiteralToFloat(b);
    }

    // Descends through parentheses, indexing and swizzles to the variable at the bottom, whose
    // kind decides. So p.x and p[0] can be written exactly when p can.
    void lvalue(const ShaderExpr& e) {
        switch (e.kind) {
            case ExprKind::TVar:
                switch (e.v->kind) {
                    case VarKind::Local:
                    case VarKind::Var:
                    case VarKind::Output: return;
                    default: {
                        // Indexed by the number of the VarKind, so the texts must follow the order
                        // of that enum.
                        static const char* const KIND[] = {"global", "input", "parameter", "var", "local", "output", "function"};
                        fail(std::string("Cannot write to ") + KIND[int(e.v->kind)] + " " + Printer::toString(e).utf8(), e);
                    }
                }
            case ExprKind::TParenthesis: lvalue(*e.e1); return;
            case ExprKind::TArray: lvalue(*e.e1); return;
            case ExprKind::TSwiz: {
                // One bit per component finds repeats. For .xyx the mask goes 1, then 3, and the
                // second x meets its own bit, because two values cannot be stored in one
                // component.
                unsigned seen = 0;
                for (auto c : e.regs) {
                    if (seen & (1u << int(c))) fail("Invalid write mask ." + swizText(e.regs), e);
                    seen |= 1u << int(c);
                }
                lvalue(*e.e1);
                return;
            }
            default: fail("Cannot assign to this expression", e);
        }
    }
    static std::string swizText(const std::vector<Component>& regs) {
        std::string s;
        for (auto c : regs) s += "xyzw"[int(c)];
        return s;
    }

    // The type of a op b for the arithmetic operators (+ - * / %).
    Type arith(BinopKind op, ShaderExpr& a, ShaderExpr& b, const ShaderExpr& at) {
        // Has to run before the types are compared, since it can turn an operand's type from Int
        // to Float in place.
        balance(a, b);
        const Type &ta = a.t, &tb = b.t;
        // Equal matrices are left out on purpose of this test: they may be multiplied, but adding,
        // subtracting or dividing them ends in badOp.
        if (ta == tb && (ta.kind == TypeKind::TInt || ta.kind == TypeKind::TFloat || ta.kind == TypeKind::TVec)) {
            if (ta.kind == TypeKind::TVec && ta.vec == VecType::VBool) return badOp(op, ta, tb, at);
            return ta;
        }
        // A vector with a scalar of its element kind.
        auto scalarOf = [](const Type& v) { return v.vec == VecType::VFloat ? CK_FLOAT : CK_INT; };
        // Works in both orders and for each arithmetic operator, so v - 1.0 and 1.0 / v both have
        // the type of v. Bool vectors are excluded first because scalarOf would answer Int for
        // them.
        if (ta.kind == TypeKind::TVec && ta.vec != VecType::VBool && tb == scalarOf(ta)) return ta;
        if (tb.kind == TypeKind::TVec && tb.vec != VecType::VBool && ta == scalarOf(tb)) return tb;
        if (op == BinopKind::OpMult) {
            // Row vectors times matrices; a Vec3 times a Mat3x4 applies the affine transform.
            if (ta == Type::tvec(4, VecType::VFloat) && tb.kind == TypeKind::TMat4) return ta;
            if (ta == Type::tvec(3, VecType::VFloat) && (tb.kind == TypeKind::TMat3 || tb.kind == TypeKind::TMat3x4)) return ta;
            // A Mat3x4 has three rows of four, so two of them cannot be multiplied directly.
            if (isMatrix(ta) && ta == tb && ta.kind != TypeKind::TMat3x4) return ta;
            if (isMatrix(ta) && tb == CK_FLOAT) return ta;
            if (ta == CK_FLOAT && isMatrix(tb)) return tb;
        }
        return badOp(op, ta, tb, at);
    }
    // Declared with a Type result so that callers can write it in a return statement, although it
    // always throws.
    [[noreturn]] static Type badOp(BinopKind op, const Type& a, const Type& b, const ShaderExpr& at) {
        fail("Cannot apply " + Printer::opStr(Binop(op)).utf8() + " to " + typeText(a) + " and " + typeText(b), at);
    }

    void binop(ShaderExpr& e) {
        ShaderExpr &a = *e.e1, &b = *e.e2;
        BinopKind k = e.op.kind;
        switch (k) {
            // Both sides need their types before they can be compared. The right side adapts to
            // the left, so f = 1 stores 1.0 in a Float, while the left side is never converted.
            case BinopKind::OpAssign:
                expr(a);
                expr(b);
                lvalue(a);
                unify(b, a.t);
                e.t = a.t;
                return;
            case BinopKind::OpAssignOp: {
                expr(a);
                expr(b);
                lvalue(a);
                // The operator may give a type other than that of the target, and such a result
                // cannot be stored. With a Float f and a Vec3 v, v *= f gives Vec3 and is
                // accepted, but f *= v also gives Vec3 and is refused.
                Type r = binopType(e.op.assign, a, b, e);
                if (!(r == a.t)) fail("Cannot apply " + Printer::opStr(e.op).utf8() + " to " + typeText(a.t) + " and " + typeText(b.t), e);
                e.t = a.t;
                return;
            }
            default:
                expr(a);
                expr(b);
                e.t = binopType(k, a, b, e);
        }
    }

    // Expects both operands to be typed already, and may still rewrite Int literals in them. The
    // compound assignments come through here with their inner operator, so they follow the same
    // rules as the plain ones.
    Type binopType(BinopKind k, ShaderExpr& a, ShaderExpr& b, const ShaderExpr& e) {
        switch (k) {
            case BinopKind::OpAdd:
            case BinopKind::OpSub:
            case BinopKind::OpMult:
            case BinopKind::OpDiv:
            case BinopKind::OpMod: return arith(k, a, b, e);
            case BinopKind::OpEq:
            case BinopKind::OpNotEq:
            case BinopKind::OpLt:
            case BinopKind::OpLte:
            case BinopKind::OpGt:
            case BinopKind::OpGte: {
                balance(a, b);
                bool ordered = k != BinopKind::OpEq && k != BinopKind::OpNotEq;
                // After balancing, both sides must have the same type. Unlike in arithmetic, a
                // vector does not combine with a scalar, so v < 1.0 is an error for a vector v.
                if (!(a.t == b.t)) badOp(k, a.t, b.t, e);
                switch (a.t.kind) {
                    case TypeKind::TInt:
                    case TypeKind::TFloat: return CK_BOOL;
                    case TypeKind::TBool:
                        if (ordered) badOp(k, a.t, b.t, e);
                        return CK_BOOL;
                    // Compared component by component; the GLSL writer turns the result into floats.
                    case TypeKind::TVec:
                        if (ordered && a.t.vec == VecType::VBool) badOp(k, a.t, b.t, e);
                        // The result has the length of the operands but is made of floats, also
                        // when Int vectors are compared. It therefore cannot serve as an if
                        // condition, which needs a Bool.
                        return Type::tvec(a.t.n, VecType::VFloat);
                    default: return badOp(k, a.t, b.t, e);
                }
            }
            case BinopKind::OpBoolAnd:
            case BinopKind::OpBoolOr:
                // There is no conversion from numbers to Bool: 1 && b is refused.
                unify(a, CK_BOOL);
                unify(b, CK_BOOL);
                return CK_BOOL;
            case BinopKind::OpAnd:
            case BinopKind::OpOr:
            case BinopKind::OpXor:
            case BinopKind::OpShl:
            case BinopKind::OpShr:
            case BinopKind::OpUShr:
                // Bit operations take two Int scalars; vectors are rejected, also those of ints.
                if (a.t.kind != TypeKind::TInt || b.t.kind != TypeKind::TInt) badOp(k, a.t, b.t, e);
                return CK_INT;
            case BinopKind::OpInterval:
                // A range has no type of its own and is given the type of its bounds.
                unify(a, CK_INT);
                unify(b, CK_INT);
                return CK_INT;
            default: fail("Unsupported operator " + Printer::opStr(Binop(k)).utf8(), e);
        }
    }

    void unop(ShaderExpr& e) {
        ShaderExpr& x = *e.e1;
        expr(x);
        // A reference, so it shows the operand's current type even after unify has run.
        const Type& t = x.t;
        switch (e.uop) {
            case Unop::OpNot:
                unify(x, CK_BOOL);
                break;
            case Unop::OpNegBits:
                unify(x, CK_INT);
                break;
            case Unop::OpNeg:
                // Matrices and Bool vectors cannot be negated.
                if (!(t.kind == TypeKind::TInt || t.kind == TypeKind::TFloat || (t.kind == TypeKind::TVec && t.vec != VecType::VBool)))
                    fail("Cannot negate " + typeText(t), e);
                break;
            case Unop::OpIncrement:
            case Unop::OpDecrement:
                // Increment and decrement write back to the operand, so besides being an Int or
                // Float scalar it has to pass lvalue.
                if (t.kind != TypeKind::TInt && t.kind != TypeKind::TFloat) fail("Cannot increment " + typeText(t), e);
                lvalue(x);
                break;
        }
        e.t = x.t;
    }

    void swiz(ShaderExpr& e) {
        expr(*e.e1);
        const Type& t = e.e1->t;
        int n;
        VecType k;
        // A scalar counts as a vector with one component, so f.xxx is valid and yields a Vec3.
        switch (t.kind) {
            case TypeKind::TFloat: n = 1; k = VecType::VFloat; break;
            case TypeKind::TInt: n = 1; k = VecType::VInt; break;
            case TypeKind::TBool: n = 1; k = VecType::VBool; break;
            case TypeKind::TVec: n = t.n; k = t.vec; break;
            // Bytes are read as a float vector (one component per byte).
            case TypeKind::TBytes: n = t.n; k = VecType::VFloat; break;
            default: fail("Cannot swizzle " + typeText(t), e);
        }
        // Components count from zero: on a Vec2, .y is 1 and passes, while .z is 2 and fails.
        for (auto c : e.regs)
            if (int(c) >= n) fail("Swizzle ." + swizText(e.regs) + " is out of range for " + typeText(t), e);
        // The length of the result comes from the mask and not from the source: .xy of a Vec4 is a
        // Vec2, and .x is a scalar.
        e.t = checkedVecOf(k, int(e.regs.size()));
    }

    void index(ShaderExpr& e) {
        expr(*e.e1);
        expr(*e.e2);
        unify(*e.e2, CK_INT);
        const Type& t = e.e1->t;
        // Stays -1 for an array whose size is given by a variable, as its length is not known
        // here; the range test is then skipped.
        int count = -1;
        switch (t.kind) {
            case TypeKind::TArray:
                e.t = t.elem();
                if (!t.arraySize().isVar) count = t.arraySize().n;
                break;
            case TypeKind::TVec: e.t = checkedVecOf(t.vec, 1); count = t.n; break;
            case TypeKind::TMat4: e.t = Type::tvec(4, VecType::VFloat); count = 4; break;
            case TypeKind::TMat3: e.t = Type::tvec(3, VecType::VFloat); count = 3; break;
            // Indexing a Mat3x4 gives one of three vectors with four components, so the valid
            // literals are 0 to 2.
            case TypeKind::TMat3x4: e.t = Type::tvec(4, VecType::VFloat); count = 3; break;
            default: fail("Cannot index " + typeText(t), e);
        }
        // Literal indices can be compared now. On a Vec3, v[2] passes and v[3] fails; the value of
        // a computed index is unknown at this point.
        if (count >= 0 && e.e2->kind == ExprKind::TConst && e.e2->c.kind == ConstKind::CInt &&
            (e.e2->c.i < 0 || e.e2->c.i >= count))
            fail("Index " + std::to_string(e.e2->c.i) + " is out of range for " + typeText(t), e);
    }

    // ---- built-ins ----

    [[noreturn]] void badArgs(TGlobal g, const ShaderExpr& e) {
        // Lists the argument types as they stand now. Where the rule has already run floats, an
        // Int literal appears in the message as a Float.
        std::string s = Tools2::toString(g).utf8() + "(";
        for (size_t i = 0; i < e.list.size(); i++) s += (i ? ", " : "") + typeText(e.list[i]->t);
        fail("Invalid arguments for " + s + ")", e);
    }

    // call has typed the arguments before, so this just matches their types against the built-in's
    // rule and returns the result type. Rules that need floats also rewrite Int literals in the
    // argument list, and the converted constants stay in the tree.
    Type builtin(TGlobal g, ShaderExpr& e) {
        auto& args = e.list;
        size_t n = args.size();
        auto argT = [&](size_t i) -> const Type& { return args[i]->t; };
        // Has to be computed before floats runs, which would turn literals into Floats: max(1, 2)
        // is meant to stay Int.
        bool allInt = n > 0;
        for (auto& a : args) allInt = allInt && a->t.kind == TypeKind::TInt;
        // Float-based built-ins take Int literals as Floats.
        auto floats = [&] {
            for (auto& a : args)
                if (a->t.kind == TypeKind::TInt) intLiteralToFloat(*a);
        };
        auto same = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; i++)
                if (!(argT(i) == argT(from))) return false;
            return true;
        };
        auto genF = [&](size_t count) -> Type {  // every argument the same genType
            floats();
            // The count is compared first, so argT(0) is not read from an empty argument list.
            if (n != count || !isGenF(argT(0)) || !same(0, n)) badArgs(g, e);
            return argT(0);
        };
        auto genOrScalar = [&](size_t count) -> Type {  // genType, then the same type or Float
            floats();
            if (n != count || !isGenF(argT(0))) badArgs(g, e);
            for (size_t i = 1; i < n; i++)
                if (!(argT(i) == argT(0)) && !(argT(i) == CK_FLOAT)) badArgs(g, e);
            // The arguments after the first must agree on one form: all of the full type or all
            // Float. clamp(v, 0.0, 1.0) and clamp(v, a, b) with vectors pass, while clamp(v, 0.0,
            // b) mixes the two and fails.
            bool mixed = false;
            for (size_t i = 1; i < n; i++) mixed = mixed || !(argT(i) == argT(0));
            if (mixed)
                for (size_t i = 1; i < n; i++)
                    if (!(argT(i) == CK_FLOAT)) badArgs(g, e);
            return argT(0);
        };
        switch (g) {
            case TGlobal::Radians: case TGlobal::Degrees: case TGlobal::Sin: case TGlobal::Cos: case TGlobal::Tan:
            case TGlobal::Asin: case TGlobal::Acos: case TGlobal::Exp: case TGlobal::Log: case TGlobal::Exp2:
            case TGlobal::Log2: case TGlobal::Sqrt: case TGlobal::Inversesqrt: case TGlobal::Floor: case TGlobal::Ceil:
            case TGlobal::Fract: case TGlobal::Normalize: case TGlobal::Saturate: case TGlobal::DFdx: case TGlobal::DFdy:
            case TGlobal::Fwidth:
                return genF(1);
            case TGlobal::Abs:
            case TGlobal::Sign:
                if (n == 1 && allInt) return CK_INT;
                return genF(1);
            // Takes one or two arguments; for every other count genF(1) reports the error.
            case TGlobal::Atan: return genF(n == 2 ? 2 : 1);
            case TGlobal::Pow: case TGlobal::LReflect: return genF(2);
            // Two Ints, variables included, give an Int. A mix such as an Int variable and a Float
            // does not pass, because just literals are converted.
            case TGlobal::Mod: case TGlobal::Min: case TGlobal::Max:
                if (n == 2 && allInt) return CK_INT;
                return genOrScalar(2);
            case TGlobal::Clamp:
                if (n == 3 && allInt) return CK_INT;
                return genOrScalar(3);
            case TGlobal::Mix: {
                floats();
                // The first two must match exactly, and only the blend factor may be a single
                // Float for all components.
                if (n != 3 || !isGenF(argT(0)) || !(argT(1) == argT(0)) || !(argT(2) == argT(0) || argT(2) == CK_FLOAT))
                    badArgs(g, e);
                return argT(0);
            }
            case TGlobal::Step: {
                floats();
                // The edge comes first and may be a scalar, so the second argument determines the
                // type: step(0.5, v) has the type of v.
                if (n != 2 || !isGenF(argT(1)) || !(argT(0) == argT(1) || argT(0) == CK_FLOAT)) badArgs(g, e);
                return argT(1);
            }
            case TGlobal::Smoothstep: {
                floats();
                if (n != 3 || !isGenF(argT(2))) badArgs(g, e);
                // Either both edges are Floats or both have the type of the third argument.
                // smoothstep(0, 1, v) becomes 0.0 and 1.0 and gives the type of v.
                bool scalarEdges = argT(0) == CK_FLOAT && argT(1) == CK_FLOAT;
                if (!scalarEdges && !same(0, 3)) badArgs(g, e);
                return argT(2);
            }
            // genF is called for its checks alone; the result is a scalar whatever the argument's
            // length.
            case TGlobal::Length: genF(1); return CK_FLOAT;
            case TGlobal::Distance: case TGlobal::Dot: genF(2); return CK_FLOAT;
            case TGlobal::Cross:
                if (!(genF(2) == Type::tvec(3, VecType::VFloat))) badArgs(g, e);
                return argT(0);
            case TGlobal::Texture2D: case TGlobal::Texture2DLod: case TGlobal::TextureCube: case TGlobal::TextureCubeLod: {
                bool cube = g == TGlobal::TextureCube || g == TGlobal::TextureCubeLod;
                bool lod = g == TGlobal::Texture2DLod || g == TGlobal::TextureCubeLod;
                floats();
                // The order of the tests matters: the count comes first, so the third argument is
                // read just for the Lod forms, where it is known to exist. A cube is sampled by a
                // Vec3 direction, a 2D texture by Vec2 coordinates.
                if (n != (lod ? 3u : 2u) || argT(0).kind != (cube ? TypeKind::TSamplerCube : TypeKind::TSampler2D) ||
                    !(argT(1) == Type::tvec(cube ? 3 : 2, VecType::VFloat)) || (lod && !(argT(2) == CK_FLOAT)))
                    badArgs(g, e);
                return Type::tvec(4, VecType::VFloat);
            }
            case TGlobal::ToInt: case TGlobal::ToFloat: case TGlobal::ToBool: {
                // Int literals are left as Int here, because the conversion itself is the purpose
                // of the call.
                if (n != 1) badArgs(g, e);
                auto k = argT(0).kind;
                if (k != TypeKind::TInt && k != TypeKind::TFloat && k != TypeKind::TBool) badArgs(g, e);
                return g == TGlobal::ToInt ? CK_INT : g == TGlobal::ToFloat ? CK_FLOAT : CK_BOOL;
            }
            case TGlobal::Vec2: case TGlobal::Vec3: case TGlobal::Vec4:
                // The length comes from the distance to the first enumerator: Vec3 is one after
                // Vec2, so 1 + 2 = 3. The enumerators of each family have to stay consecutive and
                // in this order.
                return construct(g, e, int(g) - int(TGlobal::Vec2) + 2, VecType::VFloat);
            case TGlobal::IVec2: case TGlobal::IVec3: case TGlobal::IVec4:
                return construct(g, e, int(g) - int(TGlobal::IVec2) + 2, VecType::VInt);
            case TGlobal::BVec2: case TGlobal::BVec3: case TGlobal::BVec4:
                return construct(g, e, int(g) - int(TGlobal::BVec2) + 2, VecType::VBool);
            case TGlobal::Mat3:
                // Either cut down from a larger matrix or put together from three Vec3.
                if (n == 1 && (argT(0).kind == TypeKind::TMat4 || argT(0).kind == TypeKind::TMat3x4)) return Type(TypeKind::TMat3);
                if (n == 3 && isFloatVec(argT(0)) && argT(0).n == 3 && same(0, 3)) return Type(TypeKind::TMat3);
                badArgs(g, e);
            case TGlobal::Mat4:
                if (n == 4 && isFloatVec(argT(0)) && argT(0).n == 4 && same(0, 4)) return Type(TypeKind::TMat4);
                badArgs(g, e);
            case TGlobal::Mat3x4:
                // Dropping part of a Mat4 gives a Mat3x4; otherwise it takes three Vec4, not four
                // Vec3.
                if (n == 1 && argT(0).kind == TypeKind::TMat4) return Type(TypeKind::TMat3x4);
                if (n == 3 && isFloatVec(argT(0)) && argT(0).n == 4 && same(0, 3)) return Type(TypeKind::TMat3x4);
                badArgs(g, e);
            case TGlobal::Mat2: fail("mat2 has no type in this language", e);
            case TGlobal::Pack:
                // Lets a literal such as pack(1) pass as a Float. The three related built-ins
                // below skip this, since they take vectors and have no literal to convert.
                floats();
                if (n != 1 || !(argT(0) == CK_FLOAT)) badArgs(g, e);
                return Type::tvec(4, VecType::VFloat);
            case TGlobal::Unpack:
                if (n != 1 || !(argT(0) == Type::tvec(4, VecType::VFloat))) badArgs(g, e);
                return CK_FLOAT;
            case TGlobal::PackNormal:
                if (n != 1 || !(argT(0) == Type::tvec(3, VecType::VFloat))) badArgs(g, e);
                return Type::tvec(4, VecType::VFloat);
            case TGlobal::UnpackNormal:
                if (n != 1 || !(argT(0) == Type::tvec(4, VecType::VFloat))) badArgs(g, e);
                return Type::tvec(3, VecType::VFloat);
            case TGlobal::ChannelRead:
                if (n != 2 || argT(0).kind != TypeKind::TChannel || !(argT(1) == Type::tvec(2, VecType::VFloat)))
                    badArgs(g, e);
                // The number of components read comes from the channel's own type, so a channel
                // with n = 1 gives a plain Float.
                return checkedVecOf(VecType::VFloat, argT(0).n);
            // Accepts any arguments, as they have been typed by call and nothing more is asked of
            // them.
            case TGlobal::Trace: return CK_VOID;
        }
        badArgs(g, e);
    }

    // vecN(...), ivecN(...), bvecN(...): components adding up to N, or one scalar for all.
    Type construct(TGlobal g, ShaderExpr& e, int size, VecType k) {
        if (k == VecType::VFloat)
            for (auto& a : e.list)
                if (a->t.kind == TypeKind::TInt) intLiteralToFloat(*a);
        // Scalars count 1 and vectors their length: vec4(v, 1) with a Vec3 v adds up to 3 + 1 = 4
        // and passes, but with a Vec2 v it gives 3 and fails. Matrices and other types are
        // refused.
        int total = 0;
        for (auto& a : e.list) {
            const Type& t = a->t;
            if (t.kind == TypeKind::TFloat || t.kind == TypeKind::TInt || t.kind == TypeKind::TBool) total += 1;
            else if (t.kind == TypeKind::TVec) total += t.n;
            else badArgs(g, e);
        }
        // A single scalar is repeated for every component, so vec3(0) is valid although its total
        // is 1.
        bool splat = e.list.size() == 1 && total == 1;
        if (total != size && !splat) badArgs(g, e);
        return Type::tvec(size, k);
    }

    void call(ShaderExpr& e) {
        // The arguments are typed before the callee is looked at, as both built-ins and user
        // functions are checked against these types.
        for (auto& a : e.list) expr(*a);
        ShaderExpr& c = *e.e1;
        if (c.kind == ExprKind::TGlobal) {
            // The callee does not go through expr, which reports an error for a built-in or
            // function name that is not being called.
            c.t = CK_VOID;
            e.t = builtin(c.g, e);
            return;
        }
        if (c.kind == ExprKind::TVar && c.v->kind == VarKind::Function) {
            c.t = c.v->type;
            auto& sigs = c.v->type.sigs();
            if (sigs.empty()) fail("Unknown function " + c.v->name.utf8(), c);
            // The first signature is the one that counts; there is no choice between overloads.
            const FunType& s = sigs[0];
            if (s.args.size() != e.list.size())
                fail(c.v->name.utf8() + " takes " + std::to_string(s.args.size()) + " arguments, not " + std::to_string(e.list.size()), e);
            // Each argument adapts to its parameter, so passing the literal 1 for a Float
            // parameter stores 1.0 in the tree.
            for (size_t i = 0; i < e.list.size(); i++) unify(*e.list[i], s.args[i].type);
            e.t = s.ret;
            return;
        }
        // Typed just to name its type in the message, since nothing else can be called.
        expr(c);
        fail("Cannot call " + typeText(c.t), e);
    }

    void expr(ShaderExpr& e) {
        // Runs at every level because expr calls itself once per nesting level, so deeply nested
        // source uses a matching amount of stack.
        rt::checkStack();
        switch (e.kind) {
            case ExprKind::TConst:
                switch (e.c.kind) {
                    case ConstKind::CNull: e.t = CK_VOID; break;
                    case ConstKind::CBool: e.t = CK_BOOL; break;
                    case ConstKind::CInt: e.t = CK_INT; break;
                    case ConstKind::CFloat: e.t = CK_FLOAT; break;
                    case ConstKind::CString: e.t = Type(TypeKind::TString); break;
                }
                return;
            case ExprKind::TVar:
                if (e.v->kind == VarKind::Function) fail("Function " + e.v->name.utf8() + " must be called", e);
                // Void marks a declaration with neither a type nor an initial value, or one whose
                // initial value failed the check. An assignment does not supply the type, as its
                // left side passes through here first.
                if (e.v->type.kind == TypeKind::TVoid) fail("Variable " + e.v->name.utf8() + " is used before its type is known", e);
                e.t = e.v->type;
                return;
            case ExprKind::TGlobal: fail("Built-in " + Tools2::toString(e.g).utf8() + " must be called", e);
            case ExprKind::TParenthesis:
                expr(*e.e1);
                e.t = e.e1->t;
                return;
            case ExprKind::TBlock:
                for (auto& x : e.list) expr(*x);
                // A block has the type of its last expression, so the order in which its list is
                // stored is significant.
                e.t = e.list.empty() ? CK_VOID : e.list.back()->t;
                return;
            case ExprKind::TBinop: binop(e); return;
            case ExprKind::TUnop: unop(e); return;
            case ExprKind::TVarDecl:
                if (e.e1) {
                    expr(*e.e1);
                    // Without a declared type the variable takes that of its initial value: var a
                    // = 1 is an Int. With a declared Float the value adapts instead and becomes
                    // 1.0. The type is written to the variable itself, so later uses see it.
                    if (e.v->type.kind == TypeKind::TVoid) {
                        if (e.e1->t.kind == TypeKind::TVoid) fail("Cannot declare " + e.v->name.utf8() + " of type Void", e);
                        e.v->type = e.e1->t;
                    } else {
                        unify(*e.e1, e.v->type);
                    }
                }
                e.t = CK_VOID;
                return;
            case ExprKind::TCall: call(e); return;
            case ExprKind::TSwiz: swiz(e); return;
            case ExprKind::TIf:
                expr(*e.e1);
                unify(*e.e1, CK_BOOL);
                expr(*e.e2);
                if (e.e3) expr(*e.e3);
                // The branches are compared but not adapted: an Int literal against a Float makes
                // the whole expression Void, as does a missing else.
                e.t = e.e3 && e.e2->t == e.e3->t ? e.e2->t : CK_VOID;
                return;
            case ExprKind::TDiscard: e.t = CK_VOID; return;
            case ExprKind::TReturn: {
                const Type& want = fun->ret;
                if (e.e1) {
                    expr(*e.e1);
                    if (want.kind == TypeKind::TVoid) fail("Function " + fun->ref->name.utf8() + " returns no value", e);
                    // The returned value adapts to the declared result, so return 1 in a Float
                    // function becomes 1.0.
                    unify(*e.e1, want);
                } else if (want.kind != TypeKind::TVoid) {
                    fail("Function " + fun->ref->name.utf8() + " must return a " + typeText(want), e);
                }
                e.t = CK_VOID;
                return;
            }
            case ExprKind::TFor:
                expr(*e.e1);
                // A depth and not a flag, so that after an inner loop ends, the outer one still
                // accepts break. The range before it is checked outside the count.
                loops++;
                expr(*e.e2);
                loops--;
                e.t = CK_VOID;
                return;
            case ExprKind::TContinue:
            case ExprKind::TBreak:
                if (loops == 0) fail(std::string(e.kind == ExprKind::TBreak ? "break" : "continue") + " outside a loop", e);
                e.t = CK_VOID;
                return;
            case ExprKind::TArray: index(e); return;
            case ExprKind::TArrayDecl: {
                for (auto& x : e.list) expr(*x);
                // One Float among the elements makes the whole array Float: in [1, 2.5] the 1
                // becomes 1.0, while [1, 2] stays an Int array. All elements must be typed before
                // this can be decided.
                bool anyFloat = false;
                for (auto& x : e.list) anyFloat = anyFloat || x->t.kind == TypeKind::TFloat;
                if (anyFloat)
                    for (auto& x : e.list) unify(*x, CK_FLOAT);
                // Has to come before the comparison with the first element, which an empty list
                // does not have.
                if (e.list.empty()) fail("An array literal needs elements", e);
                for (auto& x : e.list)
                    if (!(x->t == e.list[0]->t)) fail(typeText(x->t) + " should be " + typeText(e.list[0]->t), *x);
                e.t = Type::array(e.list[0]->t, SizeDecl::sconst(int(e.list.size())));
                return;
            }
            case ExprKind::TSwitch: {
                expr(*e.e1);
                for (auto& c : e.cases) {
                    for (auto& v : c.values) {
                        expr(*v);
                        if (v->kind != ExprKind::TConst) fail("A case value must be a constant", *v);
                        // With a Float selector, Int literals in the cases become Floats, so case
                        // 1 is stored as 1.0.
                        if (e.e1->t.kind == TypeKind::TFloat) unify(*v, CK_FLOAT);
                    }
                    expr(*c.expr);
                }
                if (e.e2) expr(*e.e2);
                e.t = CK_VOID;
                return;
            }
            case ExprKind::TWhile:
                // The condition is typed before the loop is entered, so it does not count as being
                // inside it.
                expr(*e.e1);
                unify(*e.e1, CK_BOOL);
                loops++;
                expr(*e.e2);
                loops--;
                e.t = CK_VOID;
                return;
            case ExprKind::TMeta:
                // The metadata does not affect the type; the node takes over that of the wrapped
                // expression.
                expr(*e.e1);
                e.t = e.e1->t;
                return;
        }
    }

    // Statement by statement, so that one error does not hide those of the next statements.
    void function(ShaderFunction& f) {
        // Set before any statement is checked, because return reads the expected result type from
        // fun.
        fun = &f;
        loops = 0;
        auto& body = *f.expr;
        if (body.kind != ExprKind::TBlock) {
            guarded([&] { expr(body); });
            return;
        }
        for (auto& x : body.list) guarded([&] { expr(*x); });
        // The block node did not pass through expr, as its statements were checked one at a time,
        // so its type is set here by the same rule.
        body.t = body.list.empty() ? CK_VOID : body.list.back()->t;
    }

    template <class F>
    void guarded(F f) {
        // An error ends the checking of the whole piece passed in. Two mistakes in the body of one
        // if therefore give one report, as the if is a single statement.
        try {
            f();
        } catch (const rt::Error& err) {
            auto e = err.value().as<Error>();
            // Errors that do not carry a shader Error are not findings about the source and go on
            // to the caller.
            if (!e) throw;
            errors.push_back(e);
        }
    }
};

// A parameter's initial value: a constant of its type, or vecN(...) of constants for a vector.
void checkInitialValue(CheckerImpl& c, const ShaderVar& v, ShaderExpr& e) {
    c.guarded([&] {
        c.expr(e);
        // Adapts the value before its form is examined, so a Float parameter may start with the
        // literal 1. A wrong type is reported first, and then the constant test does not run.
        CheckerImpl::unify(e, v.type);
        std::function<bool(const ShaderExpr&)> constant = [&](const ShaderExpr& x) {
            switch (x.kind) {
                case ExprKind::TConst: return true;
                case ExprKind::TUnop: return x.uop == Unop::OpNeg && constant(*x.e1);
                case ExprKind::TParenthesis: return constant(*x.e1);
                case ExprKind::TCall:
                    // Comparing enumerators accepts the constructors from Vec2 to BVec4 by their
                    // place in the enum. The arguments may be constructors again, so the test
                    // recurses.
                    if (x.e1->kind != ExprKind::TGlobal || x.e1->g < TGlobal::Vec2 || x.e1->g > TGlobal::BVec4) return false;
                    for (auto& a : x.list)
                        if (!constant(*a)) return false;
                    return true;
                default: return false;
            }
        };
        // vec3(0, -1, 0) passes, since each part is a literal or a negated literal. A sum like 1.0
        // + 2.0 has the right type but is refused, as operators between constants are not
        // evaluated.
        if (!constant(e)) CheckerImpl::fail("The initial value of " + v.name.utf8() + " must be a constant", e);
    });
}

}  // namespace

std::vector<rt::Ref<Error>> Checker::checkAll(ShaderTree& t) {
    // One checker serves all functions, so their errors collect in a single list, in function
    // order and unsorted.
    CheckerImpl c;
    for (auto& f : t.funs) c.function(*f);
    // The explicit move is needed because errors is a member of a local object; returning it
    // directly would copy the vector.
    return std::move(c.errors);
}

std::vector<rt::Ref<Error>> Checker::checkAll(ShaderSource& s) {
    // ownFuns is the index of the first function that belongs to this source itself; checking
    // starts there.
    CheckerImpl c;
    // A base's functions were checked with the base.
    for (size_t i = size_t(s.ownFuns); i < s.tree->funs.size(); i++) c.function(*s.tree->funs[i]);
    for (auto& [v, e] : s.defaults) checkInitialValue(c, *v, *e);
    // Initial values are checked after the functions but may stand before them in the source, so
    // the errors are put in order of position.
    std::sort(c.errors.begin(), c.errors.end(), [](const rt::Ref<Error>& a, const rt::Ref<Error>& b) {
        return a->pos.min < b->pos.min;
    });
    return std::move(c.errors);
}

void Checker::check(ShaderSource& s) {
    auto errors = checkAll(s);
    // Raises the error that stands first in the source and drops the others; callers that want the
    // full list use checkAll. Without errors it returns with the types filled in.
    if (!errors.empty()) rt::throwError(rt::Value(errors[0]));
}

}  // namespace hxsl
