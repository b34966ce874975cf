// Shader syntax tree: builders, equality, the error value and the registered enumeration records.
//
// Operands of ShaderExpr by form: TConst c; TVar v; TGlobal g; TParenthesis e1; TBlock list;
// TBinop op, e1, e2; TUnop uop, e1; TVarDecl v, e1 (init or null); TCall e1 (callee), list (args);
// TSwiz e1, regs; TIf e1 (cond), e2, e3 (else or null); TReturn e1 or null; TFor v, e1 (range),
// e2 (loop); TArray e1, e2 (index); TArrayDecl list; TSwitch e1, cases, e2 (default or null);
// TWhile e1 (cond), e2 (loop), normalWhile; TMeta name, metaArgs, e1.
#include "hxsl/Ast.h"
#include "rt/Reflect.h"
#include "rt/Error.h"

namespace hxsl {

namespace {
// Builds, copies and compares the records of the shader tree. Type factories put larger operands
// into a TypeExt that copies of the type share, and the accessors fall back on the empty constants
// here when there is none. Expression builders go through make and then fill the operands of their
// form; they do not check that operands and type agree. Error carries a message and position to
// whoever catches it. The enumeration records at the end tie constructor names to the indices of
// the C++ enumerations, so both orders have to change together.
const std::vector<rt::Ref<ShaderVar>> NO_FIELDS;
const std::vector<FunType> NO_SIGS;
const Type VOID_TYPE;
const SizeDecl NO_SIZE;

rt::Ref<TypeExt> newExt() { return rt::Ref<TypeExt>(new TypeExt()); }
}  // namespace

Type Type::tvec(int size, VecType t) {
    Type r(TypeKind::TVec);
    r.n = size;
    r.vec = t;
    return r;
}
Type Type::bytes(int size) {
    Type r(TypeKind::TBytes);
    r.n = size;
    return r;
}
Type Type::channel(int size) {
    Type r(TypeKind::TChannel);
    r.n = size;
    return r;
}
// Each call makes a new TypeExt, but the fields stay the caller's ShaderVar objects. Copies of the
// type share that TypeExt, so changing it after this point would change them too.
Type Type::tstruct(std::vector<rt::Ref<ShaderVar>> fields) {
    Type r(TypeKind::TStruct);
    r.ext = newExt();
    r.ext->fields = std::move(fields);
    return r;
}
Type Type::tfun(std::vector<FunType> sigs) {
    Type r(TypeKind::TFun);
    r.ext = newExt();
    r.ext->sigs = std::move(sigs);
    return r;
}
// Copying elem copies its reference to its own TypeExt, so arrays nest: three rows of four floats
// are array(array(TFloat, sconst(4)), sconst(3)).
Type Type::array(const Type& elem, const SizeDecl& size) {
    Type r(TypeKind::TArray);
    r.ext = newExt();
    r.ext->elem = elem;
    r.ext->size = size;
    return r;
}

// These four return references into the TypeExt, or to a shared empty value, so callers can loop
// without testing the kind. Do not keep such a reference longer than a Type that holds the
// TypeExt.
const std::vector<rt::Ref<ShaderVar>>& Type::fields() const { return ext ? ext->fields : NO_FIELDS; }
const std::vector<FunType>& Type::sigs() const { return ext ? ext->sigs : NO_SIGS; }
const Type& Type::elem() const { return ext ? ext->elem : VOID_TYPE; }
const SizeDecl& Type::arraySize() const { return ext ? ext->size : NO_SIZE; }

// The kinds are compared first, so that each case below can read the same operands on both sides.
// Nested types recurse through this operator.
bool Type::operator==(const Type& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case TypeKind::TVec: return n == o.n && vec == o.vec;
        case TypeKind::TBytes:
        case TypeKind::TChannel: return n == o.n;
        case TypeKind::TStruct: {
            auto &a = fields(), &b = o.fields();
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); i++) {
                // The same variable object, or null on both sides, needs no further look.
                if (a[i] == b[i]) continue;
                // The null tests have to come before the member reads. Ids, kinds and qualifiers
                // of the fields are not compared, but their order is.
                if (!a[i] || !b[i] || a[i]->name != b[i]->name || !(a[i]->type == b[i]->type)) return false;
            }
            return true;
        }
        // Signatures are compared in order, argument names included: the same overloads listed in
        // another order make a different type.
        case TypeKind::TFun: {
            auto &a = sigs(), &b = o.sigs();
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); i++) {
                // The argument counts have to match before the loop below indexes both lists.
                if (!(a[i].ret == b[i].ret) || a[i].args.size() != b[i].args.size()) return false;
                for (size_t j = 0; j < a[i].args.size(); j++)
                    if (a[i].args[j].name != b[i].args[j].name || !(a[i].args[j].type == b[i].args[j].type)) return false;
            }
            return true;
        }
        case TypeKind::TArray: {
            auto &sa = arraySize(), &sb = o.arraySize();
            // A constant size does not equal a variable one, whatever value the variable may take.
            if (!(elem() == o.elem()) || sa.isVar != sb.isVar) return false;
            return sa.isVar ? sa.v == sb.v : sa.n == sb.n;
        }
        // The remaining kinds have no operands, so equal tags are enough.
        default: return true;
    }
}

bool Const::operator==(const Const& o) const {
    // No conversion between kinds: cint(1) and cfloat(1.0) differ.
    if (kind != o.kind) return false;
    switch (kind) {
        case ConstKind::CBool: return b == o.b;
        case ConstKind::CInt: return i == o.i;
        // NaN differs from itself under ==, so two NaN constants are matched explicitly; otherwise
        // a constant holding NaN would not equal its own copy.
        case ConstKind::CFloat: return f == o.f || (f != f && o.f != o.f);
        case ConstKind::CString: return s == o.s;
        default: return true;
    }
}

bool VarQualifier::operator==(const VarQualifier& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        // A maximum counts only where one was given, so leftover values in max do not matter.
        case QualKind::Const: return hasMax == o.hasMax && (!hasMax || max == o.max);
        case QualKind::Name: return name == o.name;
        case QualKind::Precision: return prec == o.prec;
        case QualKind::Range: return rmin == o.rmin && rmax == o.rmax;
        default: return true;
    }
}

// The id comes from the caller and is not checked for duplicates. The parent stays null and the
// qualifier list absent until the caller sets them.
rt::Ref<ShaderVar> ShaderVar::make(int id, rt::String name, Type type, VarKind kind) {
    rt::Ref<ShaderVar> v(new ShaderVar());
    v->id = id;
    v->name = std::move(name);
    v->type = std::move(type);
    v->kind = kind;
    return v;
}

using ExprRef = rt::Ref<ShaderExpr>;

// The node starts without a position; placedAt can give it one afterwards.
ExprRef ShaderExpr::make(ExprKind k, const Type& t) {
    ExprRef e(new ShaderExpr());
    e->kind = k;
    e->t = t;
    return e;
}
// Copies field by field, so a field added to ShaderExpr has to be added here or copies lose it.
// The vectors are separate, so replacing an entry of list in the copy leaves the original alone;
// the child nodes are shared, so a change inside a child shows in both.
ExprRef ShaderExpr::shallowCopy() const {
    auto r = make(kind, t);
    r->hasPos = hasPos;
    r->p = p;
    r->c = c;
    r->v = v;
    r->g = g;
    r->op = op;
    r->uop = uop;
    r->e1 = e1;
    r->e2 = e2;
    r->e3 = e3;
    r->list = list;
    r->regs = regs;
    r->cases = cases;
    r->name = name;
    r->metaArgs = metaArgs;
    r->normalWhile = normalWhile;
    return r;
}

ExprRef ShaderExpr::tconst(const Const& c, const Type& t) {
    auto e = make(ExprKind::TConst, t);
    e->c = c;
    return e;
}
// Takes the variable's type as it is now; if v->type changes later, this node keeps the old one. v
// must not be null.
ExprRef ShaderExpr::tvar(const rt::Ref<ShaderVar>& v) {
    auto e = make(ExprKind::TVar, v->type);
    e->v = v;
    return e;
}
ExprRef ShaderExpr::tglobal(TGlobal g, const Type& t) {
    auto e = make(ExprKind::TGlobal, t);
    e->g = g;
    return e;
}
ExprRef ShaderExpr::paren(ExprRef x) {
    // The type is read before x is moved from, so these two steps cannot be swapped.
    auto e = make(ExprKind::TParenthesis, x->t);
    e->e1 = std::move(x);
    return e;
}
ExprRef ShaderExpr::block(std::vector<ExprRef> el, const Type& t) {
    auto e = make(ExprKind::TBlock, t);
    e->list = std::move(el);
    return e;
}
ExprRef ShaderExpr::binop(Binop op, ExprRef a, ExprRef b, const Type& t) {
    auto e = make(ExprKind::TBinop, t);
    e->op = op;
    e->e1 = std::move(a);
    e->e2 = std::move(b);
    return e;
}
ExprRef ShaderExpr::unop(Unop op, ExprRef x, const Type& t) {
    auto e = make(ExprKind::TUnop, t);
    e->uop = op;
    e->e1 = std::move(x);
    return e;
}
// The declaration itself is void; the variable's type stays on v. A null init means no initial
// value.
ExprRef ShaderExpr::varDecl(rt::Ref<ShaderVar> v, ExprRef init) {
    auto e = make(ExprKind::TVarDecl, Type());
    e->v = std::move(v);
    e->e1 = std::move(init);
    return e;
}
ExprRef ShaderExpr::call(ExprRef f, std::vector<ExprRef> args, const Type& t) {
    auto e = make(ExprKind::TCall, t);
    e->e1 = std::move(f);
    e->list = std::move(args);
    return e;
}
// The order of regs is the order of the result: zx on a float vector is {Z, X} with a type of
// tvec(2, VFloat).
ExprRef ShaderExpr::swiz(ExprRef x, std::vector<Component> regs, const Type& t) {
    auto e = make(ExprKind::TSwiz, t);
    e->e1 = std::move(x);
    e->regs = std::move(regs);
    return e;
}
// Typed void, so it stands as a statement rather than a value. Pass null for b when there is no
// else branch.
ExprRef ShaderExpr::tif(ExprRef c, ExprRef a, ExprRef b) {
    auto e = make(ExprKind::TIf, Type());
    e->e1 = std::move(c);
    e->e2 = std::move(a);
    e->e3 = std::move(b);
    return e;
}
// The node is void even when it returns a value; read the returned type from e1, after testing it
// for null.
ExprRef ShaderExpr::ret(ExprRef x) {
    auto e = make(ExprKind::TReturn, Type());
    e->e1 = std::move(x);
    return e;
}
// The loop body has to refer to this same v object, since variables are matched by identity.
ExprRef ShaderExpr::tfor(rt::Ref<ShaderVar> v, ExprRef it, ExprRef loop) {
    auto e = make(ExprKind::TFor, Type());
    e->v = std::move(v);
    e->e1 = std::move(it);
    e->e2 = std::move(loop);
    return e;
}
ExprRef ShaderExpr::array(ExprRef x, ExprRef index, const Type& t) {
    auto e = make(ExprKind::TArray, t);
    e->e1 = std::move(x);
    e->e2 = std::move(index);
    return e;
}
ExprRef ShaderExpr::arrayDecl(std::vector<ExprRef> el, const Type& t) {
    auto e = make(ExprKind::TArrayDecl, t);
    e->list = std::move(el);
    return e;
}
// The default branch goes into e2 and not into cases, so a pass that walks the cases has to visit
// e2 as well.
ExprRef ShaderExpr::tswitch(ExprRef x, std::vector<ShaderCase> cases, ExprRef def) {
    auto e = make(ExprKind::TSwitch, Type());
    e->e1 = std::move(x);
    e->cases = std::move(cases);
    e->e2 = std::move(def);
    return e;
}
// Pass true for normal to test the condition before the first round, false to run the body once
// first.
ExprRef ShaderExpr::twhile(ExprRef c, ExprRef loop, bool normal) {
    auto e = make(ExprKind::TWhile, Type());
    e->e1 = std::move(c);
    e->e2 = std::move(loop);
    e->normalWhile = normal;
    return e;
}
ExprRef ShaderExpr::meta(rt::String name, std::vector<Const> args, ExprRef x) {
    // A wrapped expression keeps its type through the annotation; with none, the node is void. x
    // is read here, before the move below empties it.
    auto e = make(ExprKind::TMeta, x ? x->t : Type());
    e->name = std::move(name);
    e->metaArgs = std::move(args);
    e->e1 = std::move(x);
    return e;
}

// Copies the position, so p need not outlive the call. A null p leaves pos at its defaults and
// hasPos false.
void Error::construct(const rt::String& m, const ShaderPos* p) {
    msg = m;
    hasPos = p != nullptr;
    if (p) pos = *p;
}

// Throws the Error object itself as the value, so a catcher can read its position and not just its
// text.
void Error::t(const rt::String& m, const ShaderPos* p) {
    auto e = rt::create<Error>(m, p);
    rt::throwError(rt::Value(e));
}

// Message "bad" at 3 to 7 in a.hx gives "Error(bad)@{min : 3, max : 7, file : a.hx}", and without
// a position "Error(bad)@null".
rt::String Error::toString() const {
    rt::String at = hasPos ? rt::String("{min : ") + rt::Value(pos.min).toString() + ", max : " +
                                 rt::Value(pos.max).toString() + ", file : " + pos.file + "}"
                           : rt::String("null");
    return rt::String("Error(") + msg + ")@" + at;
}

namespace enums {
// Made on the first call and returned again on later ones. Each number is the constructor's
// parameter count, so TVec has 2 for its size and element. Entries follow TypeKind, because stored
// values refer to them by index.
rt::EnumInfo& type() {
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "hxsl.Type", {{"TVoid", 0}, {"TInt", 0}, {"TBool", 0}, {"TFloat", 0}, {"TString", 0}, {"TVec", 2},
                      {"TMat3", 0}, {"TMat4", 0}, {"TMat3x4", 0}, {"TBytes", 1}, {"TSampler2D", 0},
                      {"TSamplerCube", 0}, {"TStruct", 1}, {"TFun", 1}, {"TArray", 2}, {"TChannel", 1}});
    return *e;
}
// SConst is 0 and SVar 1, the same order as isVar false and true.
rt::EnumInfo& sizeDecl() {
    static rt::EnumInfo* e = rt::makeEnumRecord("hxsl.SizeDecl", {{"SConst", 1}, {"SVar", 1}});
    return *e;
}
rt::EnumInfo& varQualifier() {
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "hxsl.VarQualifier", {{"Const", 1}, {"Private", 0}, {"Nullable", 0}, {"PerObject", 0}, {"Name", 1},
                              {"Shared", 0}, {"Precision", 1}, {"Range", 2}, {"Ignore", 0}});
    return *e;
}
// Follows ExprKind. The counts cover a form's own operands, not the node's type or position: TFor
// has 3, its variable, range and loop.
rt::EnumInfo& exprDef() {
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "hxsl.TExprDef",
        {{"TConst", 1}, {"TVar", 1}, {"TGlobal", 1}, {"TParenthesis", 1}, {"TBlock", 1}, {"TBinop", 3},
         {"TUnop", 2}, {"TVarDecl", 2}, {"TCall", 2}, {"TSwiz", 2}, {"TIf", 3}, {"TDiscard", 0}, {"TReturn", 1},
         {"TFor", 3}, {"TContinue", 0}, {"TBreak", 0}, {"TArray", 2}, {"TArrayDecl", 1}, {"TSwitch", 3},
         {"TWhile", 3}, {"TMeta", 3}});
    return *e;
}
rt::EnumInfo& constant() {
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "hxsl.Const", {{"CNull", 0}, {"CBool", 1}, {"CInt", 1}, {"CFloat", 1}, {"CString", 1}});
    return *e;
}
// Follows BinopKind. OpAssignOp alone has a parameter, the operator held in Binop::assign.
rt::EnumInfo& binop() {
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "hxsl.Binop", {{"OpAdd", 0},    {"OpMult", 0},    {"OpDiv", 0},      {"OpSub", 0},     {"OpAssign", 0},
                       {"OpEq", 0},     {"OpNotEq", 0},   {"OpGt", 0},       {"OpGte", 0},     {"OpLt", 0},
                       {"OpLte", 0},    {"OpAnd", 0},     {"OpOr", 0},       {"OpXor", 0},     {"OpBoolAnd", 0},
                       {"OpBoolOr", 0}, {"OpShl", 0},     {"OpShr", 0},      {"OpUShr", 0},    {"OpMod", 0},
                       {"OpAssignOp", 1}, {"OpInterval", 0}, {"OpArrow", 0}, {"OpIn", 0}});
    return *e;
}
}  // namespace enums

namespace {
// Calls every accessor, so that the records exist without other code having asked for them first.
const rt::detail::Registrar enumsReg{[] {
    enums::type();
    enums::sizeDecl();
    enums::varQualifier();
    enums::exprDef();
    enums::constant();
    enums::binop();
}};
}  // namespace

}  // namespace hxsl

// In these lists too the position of a name is its stored index, so each has to repeat the order
// of its enum class in Ast.h. Inserting a name in the middle shifts the later ones and changes
// what stored data means.
QV_ENUM_IMPL(hxsl::VecType, "hxsl.VecType", VInt, VFloat, VBool);
QV_ENUM_IMPL(hxsl::VarKind, "hxsl.VarKind", Global, Input, Param, Var, Local, Output, Function);
QV_ENUM_IMPL(hxsl::Prec, "hxsl.Prec", Low, Medium, High);
QV_ENUM_IMPL(hxsl::FunctionKind, "hxsl.FunctionKind", Vertex, Fragment, Init, Helper);
QV_ENUM_IMPL(hxsl::Component, "hxsl.Component", X, Y, Z, W);
QV_ENUM_IMPL(hxsl::Channel, "hxsl.Channel", Unknown, R, G, B, A, PackedFloat, PackedNormal);
QV_ENUM_IMPL(hxsl::Unop, "hxsl.Unop", OpIncrement, OpDecrement, OpNot, OpNeg, OpNegBits);
// TGLOBAL_COUNT is computed from Trace, so Trace has to stay last here and in the header.
QV_ENUM_IMPL(hxsl::TGlobal, "hxsl.TGlobal", Radians, Degrees, Sin, Cos, Tan, Asin, Acos, Atan, Pow, Exp, Log,
             Exp2, Log2, Sqrt, Inversesqrt, Abs, Sign, Floor, Ceil, Fract, Mod, Min, Max, Clamp, Mix, Step,
             Smoothstep, Length, Distance, Dot, Cross, Normalize, LReflect, Texture2D, TextureCube, ToInt,
             ToFloat, ToBool, Vec2, Vec3, Vec4, IVec2, IVec3, IVec4, BVec2, BVec3, BVec4, Mat2, Mat3, Mat4,
             Mat3x4, Saturate, Pack, Unpack, PackNormal, UnpackNormal, DFdx, DFdy, Fwidth, TextureCubeLod,
             Texture2DLod, ChannelRead, Trace);

// Registers id and name for access by name; type, kind, parent and qualifiers are reached from C++
// alone.
QV_REFLECT(hxsl::ShaderVar, "hxsl.ShaderVar") {
    b.constructor<>();
    b.field("id", &hxsl::ShaderVar::id);
    b.field("name", &hxsl::ShaderVar::name);
}
QV_REFLECT(hxsl::ShaderExpr, "hxsl.ShaderExpr") { b.constructor<>(); }
QV_REFLECT(hxsl::ShaderFunction, "hxsl.ShaderFunction") { b.constructor<>(); }
QV_REFLECT(hxsl::ShaderTree, "hxsl.ShaderTree") {
    b.constructor<>();
    b.field("name", &hxsl::ShaderTree::name);
}
// The message is registered as a field, while the position shows up through toString.
QV_REFLECT(hxsl::Error, "hxsl.Error") {
    b.constructor<>();
    b.field("msg", &hxsl::Error::msg);
}
