// The shader language's syntax tree: value types, variables, expressions, constants and functions,
// as every stage of the shader pipeline reads and writes them. Typed C++ records; the registered
// enumeration records below give the stored (by-index) form its names and constructor orders.
#pragma once

#include <cstdint>
#include <vector>

#include "rt/Class.h"

namespace hxsl {

class ShaderVar;
class ShaderExpr;
struct TypeExt;
struct FunType;
struct SizeDecl;

// Enumerations without parameters: the C++ value is the stored constructor index.
enum class VecType : uint8_t { VInt, VFloat, VBool };
enum class VarKind : uint8_t { Global, Input, Param, Var, Local, Output, Function };
enum class Prec : uint8_t { Low, Medium, High };
enum class FunctionKind : uint8_t { Vertex, Fragment, Init, Helper };
enum class Component : uint8_t { X, Y, Z, W };
enum class Channel : uint8_t { Unknown, R, G, B, A, PackedFloat, PackedNormal };
enum class Unop : uint8_t { OpIncrement, OpDecrement, OpNot, OpNeg, OpNegBits };
enum class TGlobal : uint8_t {
    Radians, Degrees, Sin, Cos, Tan, Asin, Acos, Atan, Pow, Exp, Log, Exp2, Log2, Sqrt, Inversesqrt, Abs,
    Sign, Floor, Ceil, Fract, Mod, Min, Max, Clamp, Mix, Step, Smoothstep, Length, Distance, Dot, Cross,
    Normalize, LReflect, Texture2D, TextureCube, ToInt, ToFloat, ToBool, Vec2, Vec3, Vec4, IVec2, IVec3,
    IVec4, BVec2, BVec3, BVec4, Mat2, Mat3, Mat4, Mat3x4, Saturate, Pack, Unpack, PackNormal, UnpackNormal,
    DFdx, DFdy, Fwidth, TextureCubeLod, Texture2DLod, ChannelRead, Trace
};
constexpr int TGLOBAL_COUNT = int(TGlobal::Trace) + 1;

// Constructor tags of the enumerations with parameters.
enum class TypeKind : uint8_t {
    TVoid, TInt, TBool, TFloat, TString, TVec, TMat3, TMat4, TMat3x4, TBytes, TSampler2D, TSamplerCube,
    TStruct, TFun, TArray, TChannel
};
enum class BinopKind : uint8_t {
    OpAdd, OpMult, OpDiv, OpSub, OpAssign, OpEq, OpNotEq, OpGt, OpGte, OpLt, OpLte, OpAnd, OpOr, OpXor,
    OpBoolAnd, OpBoolOr, OpShl, OpShr, OpUShr, OpMod, OpAssignOp, OpInterval, OpArrow, OpIn
};
enum class ConstKind : uint8_t { CNull, CBool, CInt, CFloat, CString };
enum class QualKind : uint8_t { Const, Private, Nullable, PerObject, Name, Shared, Precision, Range, Ignore };
enum class ExprKind : uint8_t {
    TConst, TVar, TGlobal, TParenthesis, TBlock, TBinop, TUnop, TVarDecl, TCall, TSwiz, TIf, TDiscard,
    TReturn, TFor, TContinue, TBreak, TArray, TArrayDecl, TSwitch, TWhile, TMeta
};

// A value type. Simple types are the tag alone; TVec, TBytes and TChannel carry their size in n;
// TStruct, TFun and TArray keep their operands in a shared, immutable TypeExt.
struct Type {
    TypeKind kind = TypeKind::TVoid;
    VecType vec = VecType::VInt;  // TVec's element
    int n = 0;                    // TVec, TBytes, TChannel: the size

    Type() = default;
    Type(TypeKind k) : kind(k) {}  // NOLINT: a bare tag reads as its type
    static Type tvec(int size, VecType t);
    static Type bytes(int size);
    static Type channel(int size);
    static Type tstruct(std::vector<rt::Ref<ShaderVar>> fields);
    static Type tfun(std::vector<FunType> sigs);
    static Type array(const Type& elem, const SizeDecl& size);

    // Operands of TStruct, TFun, TArray (empty or void for the other kinds).
    const std::vector<rt::Ref<ShaderVar>>& fields() const;
    const std::vector<FunType>& sigs() const;
    const Type& elem() const;
    const SizeDecl& arraySize() const;

    // Structural equality: operands compared by value, structure fields by name and type, size
    // variables by identity.
    bool operator==(const Type& o) const;

    rt::Ref<TypeExt> ext;
};

// Size of an array type: SConst (n) or SVar (v).
struct SizeDecl {
    bool isVar = false;
    int n = 0;
    rt::Ref<ShaderVar> v;
    static SizeDecl sconst(int n) { return {false, n, nullptr}; }
    static SizeDecl svar(rt::Ref<ShaderVar> v) { return {true, 0, std::move(v)}; }
};

struct FunArg {
    rt::String name;
    Type type;
};

// The signature held by TFun.
struct FunType {
    Type ret;
    std::vector<FunArg> args;
};

struct TypeExt : rt::Object {
    std::vector<rt::Ref<ShaderVar>> fields;
    std::vector<FunType> sigs;
    Type elem;
    SizeDecl size;
};

// A binary operator; OpAssignOp carries the operator of its compound assignment in `assign`.
struct Binop {
    BinopKind kind = BinopKind::OpAdd;
    BinopKind assign = BinopKind::OpAdd;
    Binop() = default;
    Binop(BinopKind k) : kind(k) {}  // NOLINT
    static Binop assignOp(BinopKind op) {
        Binop b(BinopKind::OpAssignOp);
        b.assign = op;
        return b;
    }
    bool operator==(const Binop& o) const { return kind == o.kind && (kind != BinopKind::OpAssignOp || assign == o.assign); }
};

struct Const {
    ConstKind kind = ConstKind::CNull;
    bool b = false;
    int32_t i = 0;
    double f = 0;
    rt::String s;
    static Const cnull() { return {}; }
    static Const cbool(bool v) { Const c; c.kind = ConstKind::CBool; c.b = v; return c; }
    static Const cint(int32_t v) { Const c; c.kind = ConstKind::CInt; c.i = v; return c; }
    static Const cfloat(double v) { Const c; c.kind = ConstKind::CFloat; c.f = v; return c; }
    static Const cstring(rt::String v) { Const c; c.kind = ConstKind::CString; c.s = std::move(v); return c; }
    bool operator==(const Const& o) const;
};

struct VarQualifier {
    QualKind kind = QualKind::Private;
    bool hasMax = false;  // Const: whether a maximum was given
    int max = 0;          // Const
    rt::String name;      // Name
    Prec prec = Prec::Low;  // Precision
    double rmin = 0, rmax = 0;  // Range
    VarQualifier() = default;
    VarQualifier(QualKind k) : kind(k) {}  // NOLINT
    static VarQualifier constMax(int m) { VarQualifier q(QualKind::Const); q.hasMax = true; q.max = m; return q; }
    static VarQualifier named(rt::String n) { VarQualifier q(QualKind::Name); q.name = std::move(n); return q; }
    static VarQualifier precision(Prec p) { VarQualifier q(QualKind::Precision); q.prec = p; return q; }
    static VarQualifier range(double a, double b) { VarQualifier q(QualKind::Range); q.rmin = a; q.rmax = b; return q; }
    bool operator==(const VarQualifier& o) const;
};

// Source position of an expression: character offsets in a file.
struct ShaderPos {
    int min = 0;
    int max = 0;
    rt::String file;
    bool operator==(const ShaderPos& o) const { return min == o.min && max == o.max && file == o.file; }
};

// One variable: every declaration, read and structure field list shares this one object, so a
// pass may key a map by it. `parent` is a non-owning back-pointer: the structure variable owns
// its fields through its type.
class ShaderVar : public rt::Object {
    QV_CLASS(ShaderVar, rt::Object)
public:
    int id = 0;
    rt::String name;
    Type type;
    VarKind kind = VarKind::Global;
    ShaderVar* parent = nullptr;
    bool hasQualifiers = false;  // false stands for a null qualifier list
    std::vector<VarQualifier> qualifiers;

    static rt::Ref<ShaderVar> make(int id, rt::String name, Type type, VarKind kind);
    rt::String toString() const override { return name; }
};

struct ShaderCase;

// One expression node. The operands used depend on the form (see the table in Ast.cpp's header
// comment); the others stay empty.
class ShaderExpr : public rt::Object {
    QV_CLASS(ShaderExpr, rt::Object)
public:
    ExprKind kind = ExprKind::TConst;
    Type t;
    bool hasPos = false;
    ShaderPos p;

    Const c;                                // TConst
    rt::Ref<ShaderVar> v;                   // TVar, TVarDecl, TFor
    TGlobal g = TGlobal::Radians;           // TGlobal
    Binop op;                               // TBinop
    Unop uop = Unop::OpIncrement;           // TUnop
    rt::Ref<ShaderExpr> e1, e2, e3;         // first, second and third expression operands
    std::vector<rt::Ref<ShaderExpr>> list;  // TBlock, TArrayDecl elements; TCall arguments
    std::vector<Component> regs;            // TSwiz
    std::vector<ShaderCase> cases;          // TSwitch
    rt::String name;                        // TMeta
    std::vector<Const> metaArgs;            // TMeta
    bool normalWhile = false;               // TWhile: true when the condition is tested first

    // Builders of each form: operands, then the type.
    static rt::Ref<ShaderExpr> make(ExprKind k, const Type& t);
    // A new node with the same form, operands, type and position (operands shared).
    rt::Ref<ShaderExpr> shallowCopy() const;
    static rt::Ref<ShaderExpr> tconst(const Const& c, const Type& t);
    static rt::Ref<ShaderExpr> tvar(const rt::Ref<ShaderVar>& v);
    static rt::Ref<ShaderExpr> tglobal(TGlobal g, const Type& t);
    static rt::Ref<ShaderExpr> paren(rt::Ref<ShaderExpr> e);
    static rt::Ref<ShaderExpr> block(std::vector<rt::Ref<ShaderExpr>> el, const Type& t = Type());
    static rt::Ref<ShaderExpr> binop(Binop op, rt::Ref<ShaderExpr> a, rt::Ref<ShaderExpr> b, const Type& t);
    static rt::Ref<ShaderExpr> unop(Unop op, rt::Ref<ShaderExpr> e, const Type& t);
    static rt::Ref<ShaderExpr> varDecl(rt::Ref<ShaderVar> v, rt::Ref<ShaderExpr> init);
    static rt::Ref<ShaderExpr> call(rt::Ref<ShaderExpr> f, std::vector<rt::Ref<ShaderExpr>> args, const Type& t);
    static rt::Ref<ShaderExpr> swiz(rt::Ref<ShaderExpr> e, std::vector<Component> regs, const Type& t);
    static rt::Ref<ShaderExpr> tif(rt::Ref<ShaderExpr> c, rt::Ref<ShaderExpr> a, rt::Ref<ShaderExpr> b);
    static rt::Ref<ShaderExpr> ret(rt::Ref<ShaderExpr> e);
    static rt::Ref<ShaderExpr> tfor(rt::Ref<ShaderVar> v, rt::Ref<ShaderExpr> it, rt::Ref<ShaderExpr> loop);
    static rt::Ref<ShaderExpr> array(rt::Ref<ShaderExpr> e, rt::Ref<ShaderExpr> index, const Type& t);
    static rt::Ref<ShaderExpr> arrayDecl(std::vector<rt::Ref<ShaderExpr>> el, const Type& t);
    static rt::Ref<ShaderExpr> tswitch(rt::Ref<ShaderExpr> e, std::vector<ShaderCase> cases, rt::Ref<ShaderExpr> def);
    static rt::Ref<ShaderExpr> twhile(rt::Ref<ShaderExpr> c, rt::Ref<ShaderExpr> loop, bool normal);
    static rt::Ref<ShaderExpr> meta(rt::String name, std::vector<Const> args, rt::Ref<ShaderExpr> e);
};

struct ShaderCase {
    std::vector<rt::Ref<ShaderExpr>> values;
    rt::Ref<ShaderExpr> expr;
};

class ShaderFunction : public rt::Object {
    QV_CLASS(ShaderFunction, rt::Object)
public:
    Type ret;
    FunctionKind kind = FunctionKind::Vertex;
    rt::Ref<ShaderVar> ref;
    rt::Ref<ShaderExpr> expr;
    std::vector<rt::Ref<ShaderVar>> args;
};

class ShaderTree : public rt::Object {
    QV_CLASS(ShaderTree, rt::Object)
public:
    rt::String name;
    std::vector<rt::Ref<ShaderFunction>> funs;
    std::vector<rt::Ref<ShaderVar>> vars;
};

// The error of the shader system that points into a shader's source.
class Error : public rt::Object {
    QV_CLASS(Error, rt::Object)
public:
    rt::String msg;
    bool hasPos = false;
    ShaderPos pos;

    void construct(const rt::String& msg, const ShaderPos* pos);
    // Raises a new error.
    [[noreturn]] static void t(const rt::String& msg, const ShaderPos* pos);
    // "Error(" + msg + ")@" + the position.
    rt::String toString() const override;
};

// Registered records of the enumerations with parameters ("hxsl.Type", "hxsl.TExprDef", ...).
namespace enums {
rt::EnumInfo& type();
rt::EnumInfo& sizeDecl();
rt::EnumInfo& varQualifier();
rt::EnumInfo& exprDef();
rt::EnumInfo& constant();
rt::EnumInfo& binop();
}  // namespace enums

// Gives e the source position of `from` (a rewritten node keeps the place of what it replaces).
inline rt::Ref<ShaderExpr> placedAt(rt::Ref<ShaderExpr> e, const ShaderExpr& from) {
    e->hasPos = from.hasPos;
    e->p = from.p;
    return e;
}

}  // namespace hxsl

QV_ENUM(hxsl::VecType)
QV_ENUM(hxsl::VarKind)
QV_ENUM(hxsl::Prec)
QV_ENUM(hxsl::FunctionKind)
QV_ENUM(hxsl::Component)
QV_ENUM(hxsl::Channel)
QV_ENUM(hxsl::Unop)
QV_ENUM(hxsl::TGlobal)
