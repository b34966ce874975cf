// The syntax tree of the script language: one node class for every expression kind, the type
// annotations, and the enumeration records (hscript.Expr, Const, CType, Error, Token) that give the
// kinds their dotted names and the error values their text form.
#pragma once

#include <cstdint>
#include <vector>

#include "rt/Enum.h"
#include "rt/Value.h"

namespace hscript {

// True when s holds exactly the ASCII text a (no String is built).
inline bool eqAscii(const rt::String& s, const char* a) {
    std::u16string_view v = s.view();
    size_t i = 0;
    for (; a[i]; i++)
        if (i >= v.size() || v[i] != char16_t(a[i])) return false;
    return i == v.size() && !s.isNull();
}

// Node kinds, in the order of the hscript.Expr constructors.
enum class ExprKind : uint8_t {
    EConst, EIdent, EVar, EParent, EBlock, EField, EBinop, EUnop, ECall, EIf, EWhile, EFor, EBreak,
    EContinue, EFunction, EReturn, EArray, EArrayDecl, ENew, EThrow, ETry, EObject, ETernary, ESwitch,
    EDoWhile, EMeta, ECheckType,
};

enum class CTypeKind : uint8_t { CTPath, CTFun, CTAnon, CTParent, CTOpt, CTNamed };

class Expr;
class CType;
class Interp;
struct Num;
using ExprRef = rt::Ref<Expr>;
using CTypeRef = rt::Ref<CType>;

// Evaluates any node by its kind (Interp.cpp): the handler of a node none was chosen for.
rt::Value evalGeneric(Interp& in, const Expr& e);

struct MetaEntry {
    rt::String name;
    std::vector<ExprRef> params;
    bool hasParams = false;  // false when the metadata had no parentheses
};

struct AnonTypeField {
    rt::String name;
    CTypeRef t;
    std::vector<MetaEntry> meta;
    bool hasMeta = false;
};

// A type annotation. Kept in the tree, never checked.
//   CTPath(path, params)  CTFun(args, ret)  CTAnon(fields)  CTParent(t)  CTOpt(t)  CTNamed(name, t)
class CType : public rt::Object {
public:
    CTypeKind kind = CTypeKind::CTPath;
    std::vector<rt::String> path;   // CTPath
    std::vector<CTypeRef> params;   // CTPath parameters (hasParams), CTFun argument types
    bool hasParams = false;         // CTPath: a "<" followed the path
    CTypeRef t;                     // CTFun return type; CTParent, CTOpt, CTNamed inner type
    rt::String name;                // CTNamed
    std::vector<AnonTypeField> fields;  // CTAnon

    static CTypeRef make(CTypeKind k) {
        CTypeRef c(new CType());
        c->kind = k;
        return c;
    }
};

// A function argument record: opt is true when written with a leading "?" (absent otherwise).
struct FunctionArg {
    rt::String name;
    CTypeRef t;
    bool opt = false;
    ExprRef value;
};

struct ObjectField {
    rt::String name;
    ExprRef e;
};

struct SwitchCase {
    std::vector<ExprRef> values;
    ExprRef expr;
};

// Where a closure takes one captured cell from when it is made: the making frame's slot `index`
// (outer false), or the making closure's own captured cell `index` (outer true).
struct Capture {
    bool outer = false;
    int32_t index = 0;
};

// Where an argument goes in the frame; `cell` when a closure captures it.
struct ArgSlot {
    int32_t slot = 0;
    bool cell = false;
};

// The frame layout of one script function.
class FunctionInfo : public rt::Object {
public:
    int32_t frameSize = 0;
    int32_t required = 0;  // arguments without "?"
    std::vector<ArgSlot> args;
    std::vector<Capture> captures;
    bool argsInPlace = false;  // argument i is in slot i, none in a cell (set by the interpreter)
};

// Where a variable lives, as the resolver (Resolve.h) found it. A parsed tree holds None everywhere.
enum class VarAccess : uint8_t {
    None,      // not resolved: read as a global
    Global,    // Interp::variables
    Local,     // slot of the running function's frame
    LocalCell, // slot of the frame holding a cell, because a closure captures the variable
    Captured,  // cell captured by the running closure, by index
};

// One node. Nodes are immutable once built and shared between trees: a rewrite builds new nodes and
// may reuse old subtrees. Which fields a kind uses (absent children are null):
//   EConst(value)  EIdent(name)  EVar(name, type, e1 = initial value)  EParent(e1)  EBlock(list)
//   EField(e1, name)  EBinop(name = operator, e1, e2)  EUnop(name = operator, prefix, e1)
//   ECall(e1 = callee, list = arguments)  EIf(e1 = condition, e2 = then, e3 = else)
//   EWhile(e1 = condition, e2 = body)  EFor(name = variable, e1 = iterated, e2 = body)
//   EBreak  EContinue  EFunction(args, e1 = body, name = null when anonymous, type = return type)
//   EReturn(e1)  EArray(e1 = indexed, e2 = index)  EArrayDecl(list)  ENew(name = class path, list)
//   EThrow(e1)  ETry(e1, name = catch variable, type, e2 = catch expression)  EObject(fields)
//   ETernary(e1, e2, e3)  ESwitch(e1 = subject, cases, e2 = default)
//   EDoWhile(e1 = condition, e2 = body)  EMeta(name, list when hasList, e1)  ECheckType(e1, type)
class Expr : public rt::Object {
public:
    ExprKind kind = ExprKind::EConst;
    bool prefix = false;   // EUnop
    bool hasList = false;  // EMeta: the metadata had parentheses
    // EBinop: index of the operator among the standard ones, -1 for others. Set by the interpreter
    // on its resolved copy: ECall, a member of the runtime's kinds it runs in place; EObject,
    // whether the names are distinct plain ones; EField, whether it names "length".
    int8_t op = -1;
    int32_t line = 0;      // line where the expression began in its text; 0 for built nodes
    int32_t elseLine = 0;  // EIf made of a returning if and the statement after it: that statement's line
    // Filled in by the resolver on its own copy of a tree, never on a parsed one:
    VarAccess access = VarAccess::None;  // EIdent, EVar, EFor, ETry, named local EFunction
    bool tail = false;                   // ECall: its value is returned, so it reuses the frame
    bool stdOp = false;                  // EBinop: the standard operator was installed when resolved
    int32_t slot = -1;                   // with access: frame slot or captured cell index
    rt::Ref<FunctionInfo> fn;            // EFunction: frame layout and captures
    // EIdent of a global: where its value was found, good while the table's epoch is the same.
    mutable rt::Value* global = nullptr;
    mutable uint32_t globalEpoch = 0;
    // EField: where the field was found in the last anonymous object read or written here.
    mutable uint32_t fieldHint = 0;
    // How the interpreter evaluates the node, chosen once for its resolved copy (generically
    // until then).
    rt::Value (*eval)(Interp&, const Expr&) = evalGeneric;
    // A numeric node (an operator on ints and floats read from constants, frame slots and fields
    // of objects in frame slots): works its number out without making a value, with no effect, or
    // tells that an operand was no number (Interp.cpp). Null for other nodes.
    Num (*num)(Interp&, const Expr&) = nullptr;
    // The handler that `eval` falls back on when it tries the numeric way first and finds no number.
    rt::Value (*slow)(Interp&, const Expr&) = nullptr;
    // A place node (a constant, a variable, a field of a plain object in a place, a string map's
    // entry or an array's element in a place): where its value is, found without running
    // anything and good until a script runs or a container changes; null when it is not found so
    // (a missing global, an object of another kind), and the node is then evaluated as it is.
    // Null for other nodes.
    const rt::Value* (*place)(Interp&, const Expr&) = nullptr;
    uint8_t numDepth = 0;  // height of a numeric node's tree of numeric nodes
    uint8_t placeDepth = 0;  // height of a place node's tree of place nodes
    rt::Value value;       // EConst: an Int, a Float or a String
    rt::String name;
    ExprRef e1, e2, e3;
    std::vector<ExprRef> list;
    CTypeRef type;
    std::vector<FunctionArg> args;
    std::vector<ObjectField> fields;
    std::vector<SwitchCase> cases;

    static ExprRef make(ExprKind k);
    static ExprRef Const(rt::Value v);
    static ExprRef Ident(rt::String name);
    static ExprRef Var(rt::String name, CTypeRef t, ExprRef init);
    static ExprRef Parent(ExprRef e);
    static ExprRef Block(std::vector<ExprRef> list);
    static ExprRef Field(ExprRef e, rt::String name);
    static ExprRef Binop(rt::String op, ExprRef a, ExprRef b);
    static ExprRef Unop(rt::String op, bool prefix, ExprRef e);
    static ExprRef Call(ExprRef callee, std::vector<ExprRef> args);
    static ExprRef If(ExprRef cond, ExprRef then, ExprRef otherwise);
    static ExprRef While(ExprRef cond, ExprRef body);
    static ExprRef DoWhile(ExprRef cond, ExprRef body);
    static ExprRef For(rt::String v, ExprRef it, ExprRef body);
    static ExprRef Function(std::vector<FunctionArg> args, ExprRef body, rt::String name, CTypeRef ret);
    static ExprRef Return(ExprRef e);
    static ExprRef Array(ExprRef e, ExprRef index);
    static ExprRef ArrayDecl(std::vector<ExprRef> list);
    static ExprRef New(rt::String path, std::vector<ExprRef> args);
    static ExprRef Throw(ExprRef e);
    static ExprRef Try(ExprRef e, rt::String v, CTypeRef t, ExprRef handler);
    static ExprRef Object(std::vector<ObjectField> fields);
    static ExprRef Ternary(ExprRef c, ExprRef a, ExprRef b);
    static ExprRef Switch(ExprRef e, std::vector<SwitchCase> cases, ExprRef def);
    static ExprRef Meta(rt::String name, std::vector<ExprRef> args, bool hasArgs, ExprRef e);
    static ExprRef CheckType(ExprRef e, CTypeRef t);
    static ExprRef Break() { return make(ExprKind::EBreak); }
    static ExprRef Continue() { return make(ExprKind::EContinue); }
};

// The constructor name of a kind ("EConst", "EBinop", ...).
const char* kindName(ExprKind k);

// The standard binary operators, in the order the interpreter installs them; Expr::op indexes this.
constexpr int kStdOps = 32;
extern const char* const kStdOpNames[kStdOps];
int stdOpIndex(const rt::String& op);

// Text form of a tree in the enumeration style: EBinop(+,EConst(CInt(1)),EIdent(a)); lists as
// [a,b], records as {name : x, e : y}, absent children as null. For tests and diagnostics.
rt::String toText(const Expr* e);
rt::String toText(const CType* t);

// The enumeration records.
rt::EnumInfo& exprEnum();
rt::EnumInfo& errorEnum();
rt::EnumInfo& tokenEnum();
rt::EnumInfo& constEnum();
rt::EnumInfo& ctypeEnum();

// Constructors of hscript.Error, in order.
enum class ErrorKind : uint8_t {
    EInvalidChar, EUnexpected, EUnterminatedString, EUnterminatedComment, EInvalidPreprocessor,
    EUnknownVariable, EInvalidIterator, EInvalidOp, EInvalidAccess, ECustom,
};

// An hscript.Error value; the argument is ignored by the constructors without one.
rt::Value makeError(ErrorKind k, rt::Value arg = rt::Value());
// Raises an rt::Error carrying an hscript.Error value.
[[noreturn]] void raise(ErrorKind k, rt::Value arg = rt::Value());
// The hscript.Error kind carried by a failure, or -1 when it carries something else.
int errorKind(const rt::Value& v);

}  // namespace hscript
