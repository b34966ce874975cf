/*
 * Builds the syntax tree of scripts, writes it as text, and keeps the enumeration records through
 * which its errors are made and recognised. Each factory takes its parts by value, moves them into
 * a few general slots of a node (`e1` to `e3`, `name`, `type`, `list` and others), and sets the
 * kind; what a slot means depends on that kind, so the factories and the text writer must agree on
 * it. The text writer walks a tree recursively and collects UTF-16 text in one buffer. Error
 * values are built from a record by index and told apart by the record's address, so the order of
 * its entries matters.
 */
#include "hscript/Expr.h"

#include <string>
#include <unordered_map>

#include "rt/Reflect.h"
#include "rt/Error.h"
#include "rt/Stack.h"

namespace hscript {

using rt::String;
using rt::Value;

// ---- nodes ----

ExprRef Expr::make(ExprKind k) {
    // The new node goes straight into a counted reference, so it is owned before anything else is
    // done with it.
    ExprRef e(new Expr());
    e->kind = k;
    return e;
}

ExprRef Expr::Const(Value v) {
    auto e = make(ExprKind::EConst);
    e->value = std::move(v);
    return e;
}
ExprRef Expr::Ident(String name) {
    auto e = make(ExprKind::EIdent);
    e->name = std::move(name);
    return e;
}
ExprRef Expr::Var(String name, CTypeRef t, ExprRef init) {
    auto e = make(ExprKind::EVar);
    e->name = std::move(name);
    e->type = std::move(t);
    e->e1 = std::move(init);
    return e;
}
ExprRef Expr::Parent(ExprRef x) {
    auto e = make(ExprKind::EParent);
    e->e1 = std::move(x);
    return e;
}
ExprRef Expr::Block(std::vector<ExprRef> list) {
    auto e = make(ExprKind::EBlock);
    e->list = std::move(list);
    return e;
}
ExprRef Expr::Field(ExprRef x, String name) {
    auto e = make(ExprKind::EField);
    e->e1 = std::move(x);
    e->name = std::move(name);
    return e;
}
// The operator is kept twice: its text in `name`, which the text form prints, and its index in
// `op`, -1 when the table doesn't list it. For "+=" `op` is 21. The index has to be taken before
// `op` is moved into `name`, since the moved-from string could no longer be looked up. The table's
// indices run from 0 to 31, so they and -1 fit in the int8_t.
ExprRef Expr::Binop(String op, ExprRef a, ExprRef b) {
    auto e = make(ExprKind::EBinop);
    e->op = int8_t(stdOpIndex(op));
    e->name = std::move(op);
    e->e1 = std::move(a);
    e->e2 = std::move(b);
    return e;
}
// Unlike a binary operator, a unary one gets no table index here: it is known by its text and by
// whether it stood before its operand.
ExprRef Expr::Unop(String op, bool prefix, ExprRef x) {
    auto e = make(ExprKind::EUnop);
    e->name = std::move(op);
    e->prefix = prefix;
    e->e1 = std::move(x);
    return e;
}
ExprRef Expr::Call(ExprRef callee, std::vector<ExprRef> args) {
    auto e = make(ExprKind::ECall);
    e->e1 = std::move(callee);
    e->list = std::move(args);
    return e;
}
// `b` is the else branch; left null, it shows as "null" in the third place of the text form.
ExprRef Expr::If(ExprRef c, ExprRef a, ExprRef b) {
    auto e = make(ExprKind::EIf);
    e->e1 = std::move(c);
    e->e2 = std::move(a);
    e->e3 = std::move(b);
    return e;
}
ExprRef Expr::While(ExprRef c, ExprRef body) {
    auto e = make(ExprKind::EWhile);
    e->e1 = std::move(c);
    e->e2 = std::move(body);
    return e;
}
// Same slots as `While`: the condition is in `e1` although the body runs first, so code that walks
// the tree must take the order from the kind, not from the slots.
ExprRef Expr::DoWhile(ExprRef c, ExprRef body) {
    auto e = make(ExprKind::EDoWhile);
    e->e1 = std::move(c);
    e->e2 = std::move(body);
    return e;
}
ExprRef Expr::For(String v, ExprRef it, ExprRef body) {
    auto e = make(ExprKind::EFor);
    e->name = std::move(v);
    e->e1 = std::move(it);
    e->e2 = std::move(body);
    return e;
}
// The body sits in `e1`, and `type` holds the return type; the arguments' own types are in `args`.
ExprRef Expr::Function(std::vector<FunctionArg> args, ExprRef body, String name, CTypeRef ret) {
    auto e = make(ExprKind::EFunction);
    e->args = std::move(args);
    e->e1 = std::move(body);
    e->name = std::move(name);
    e->type = std::move(ret);
    return e;
}
ExprRef Expr::Return(ExprRef x) {
    auto e = make(ExprKind::EReturn);
    e->e1 = std::move(x);
    return e;
}
ExprRef Expr::Array(ExprRef x, ExprRef index) {
    auto e = make(ExprKind::EArray);
    e->e1 = std::move(x);
    e->e2 = std::move(index);
    return e;
}
ExprRef Expr::ArrayDecl(std::vector<ExprRef> list) {
    auto e = make(ExprKind::EArrayDecl);
    e->list = std::move(list);
    return e;
}
ExprRef Expr::New(String path, std::vector<ExprRef> args) {
    auto e = make(ExprKind::ENew);
    e->name = std::move(path);
    e->list = std::move(args);
    return e;
}
ExprRef Expr::Throw(ExprRef x) {
    auto e = make(ExprKind::EThrow);
    e->e1 = std::move(x);
    return e;
}
// `e1` is the guarded expression and `e2` the handler; `name` and `type` describe the variable the
// handler catches into.
ExprRef Expr::Try(ExprRef x, String v, CTypeRef t, ExprRef handler) {
    auto e = make(ExprKind::ETry);
    e->e1 = std::move(x);
    e->name = std::move(v);
    e->type = std::move(t);
    e->e2 = std::move(handler);
    return e;
}
ExprRef Expr::Object(std::vector<ObjectField> fields) {
    auto e = make(ExprKind::EObject);
    e->fields = std::move(fields);
    return e;
}
ExprRef Expr::Ternary(ExprRef c, ExprRef a, ExprRef b) {
    auto e = make(ExprKind::ETernary);
    e->e1 = std::move(c);
    e->e2 = std::move(a);
    e->e3 = std::move(b);
    return e;
}
// The default branch goes into `e2`, right after the subject in `e1`; `e3` is not used.
ExprRef Expr::Switch(ExprRef x, std::vector<SwitchCase> cases, ExprRef def) {
    auto e = make(ExprKind::ESwitch);
    e->e1 = std::move(x);
    e->cases = std::move(cases);
    e->e2 = std::move(def);
    return e;
}
// `hasArgs` keeps an entry written without an argument list apart from one with an empty list: the
// text form gives "null" for the first and "[]" for the second.
ExprRef Expr::Meta(String name, std::vector<ExprRef> args, bool hasArgs, ExprRef x) {
    auto e = make(ExprKind::EMeta);
    e->name = std::move(name);
    e->list = std::move(args);
    e->hasList = hasArgs;
    e->e1 = std::move(x);
    return e;
}
ExprRef Expr::CheckType(ExprRef x, CTypeRef t) {
    auto e = make(ExprKind::ECheckType);
    e->e1 = std::move(x);
    e->type = std::move(t);
    return e;
}

// Indexed by the numeric value of ExprKind, so the order must be that of the enumeration.
// `EDoWhile` stands after `ESwitch`, not beside `EWhile`. The record in `exprEnum` lists the same
// names in the same order; a new kind has to go into both at the same place.
static const char* const kKindNames[] = {
    "EConst", "EIdent", "EVar", "EParent", "EBlock", "EField", "EBinop", "EUnop", "ECall",
    "EIf", "EWhile", "EFor", "EBreak", "EContinue", "EFunction", "EReturn", "EArray",
    "EArrayDecl", "ENew", "EThrow", "ETry", "EObject", "ETernary", "ESwitch", "EDoWhile",
    "EMeta", "ECheckType",
};

// No range check: `k` must be a declared kind.
const char* kindName(ExprKind k) { return kKindNames[int(k)]; }

// A name's place here is the index that `stdOpIndex` returns and that binary nodes store, so
// moving an entry changes the meaning of every index after it.
const char* const kStdOpNames[kStdOps] = {
    "+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", ">>>", "==", "!=", ">=", "<=", ">",
    "<", "||", "&&", "=", "...", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", ">>>=",
};

int stdOpIndex(const String& op) {
    // Filled from the table on the first call and only read afterwards. The language makes the
    // initialisation of a local static happen once, even with several threads calling.
    static const std::unordered_map<String, int> index = [] {
        std::unordered_map<String, int> m;
        for (int i = 0; i < kStdOps; i++) m.emplace(String(kStdOpNames[i]), i);
        return m;
    }();
    auto it = index.find(op);
    return it == index.end() ? -1 : it->second;
}

// ---- text form ----

namespace {

// One writer serves one text: everything is appended to `out`, and nested nodes write into the
// same buffer, so the order of the calls is the order of the text.
struct TextWriter {
    std::u16string out;

    // Widens byte by byte, which is right only for ASCII; it is meant for the literals of this
    // writer. Script text goes through the other overload.
    void put(const char* s) {
        while (*s) out.push_back(char16_t(*s++));
    }
    void put(const String& s) {
        // A null string, such as the name of an unnamed function, is written as the word null.
        if (s.isNull()) put("null");
        else out.append(s.view());
    }
    // Writes a comma before each item except the first: for a, b and c the calls give "a,b,c", and
    // an empty list gets none.
    void sep(bool& first) {
        if (!first) out.push_back(u',');
        first = false;
    }

    // Whatever is neither an int nor a float is written as CString. The text goes out without
    // quotes or escapes, so a comma or bracket inside a string looks like one of the form's own.
    void constant(const Value& v) {
        if (v.isInt()) put("CInt(");
        else if (v.isFloat()) put("CFloat(");
        else put("CString(");
        put(v.toString());
        put(")");
    }

    // "[" + each item written by f, separated by "," + "]".
    template <class L, class F>
    void bracketed(const L& l, F&& f) {
        put("[");
        bool first = true;
        for (auto& x : l) {
            sep(first);
            f(x);
        }
        put("]");
    }

    void list(const std::vector<ExprRef>& l) {
        bracketed(l, [&](const ExprRef& x) { expr(x.get()); });
    }

    void type(const CType* t) {
        // Types nest as deeply as the script wrote them and each level is a native call, so the
        // stack is checked at each level before going further.
        rt::checkStack();
        if (!t) return put("null");
        switch (t->kind) {
            case CTypeKind::CTPath: {
                put("CTPath(");
                bracketed(t->path, [&](const rt::String& p) { put(p); });
                put(",");
                // A path without parameters has "null" in second place, not "[]": a plain Int
                // gives "CTPath([Int],null)".
                if (t->hasParams) types(t->params);
                else put("null");
                put(")");
                break;
            }
            case CTypeKind::CTFun:
                put("CTFun(");
                types(t->params);
                put(",");
                type(t->t.get());
                put(")");
                break;
            case CTypeKind::CTAnon: {
                put("CTAnon(");
                bracketed(t->fields, [&](const AnonTypeField& f) {
                    put("{name : ");
                    put(f.name);
                    put(", t : ");
                    type(f.t.get());
                    // The meta part is left out altogether when the field has none, whereas an
                    // entry's missing parameters are written as "null".
                    if (f.hasMeta) {
                        put(", meta : ");
                        bracketed(f.meta, [&](const MetaEntry& m) {
                            put("{name : ");
                            put(m.name);
                            put(", params : ");
                            if (m.hasParams) list(m.params);
                            else put("null");
                            put("}");
                        });
                    }
                    put("}");
                });
                put(")");
                break;
            }
            case CTypeKind::CTParent: put("CTParent("); type(t->t.get()); put(")"); break;
            case CTypeKind::CTOpt: put("CTOpt("); type(t->t.get()); put(")"); break;
            case CTypeKind::CTNamed: put("CTNamed("); put(t->name); put(","); type(t->t.get()); put(")"); break;
        }
    }
    void types(const std::vector<CTypeRef>& l) {
        bracketed(l, [&](const CTypeRef& t) { type(t.get()); });
    }

    // Writes the constructor name and its arguments.
    void expr(const Expr* e) {
        rt::checkStack();
        // Optional children arrive here as null pointers, so callers pass them on unchecked.
        if (!e) return put("null");
        put(kindName(e->kind));
        // These two kinds take no arguments and end at their name, with no parentheses. The others
        // continue to the second switch: `a + 1` gives "EBinop(+,EIdent(a),EConst(CInt(1)))".
        switch (e->kind) {
            case ExprKind::EBreak:
            case ExprKind::EContinue: return;
            default: break;
        }
        put("(");
        switch (e->kind) {
            case ExprKind::EConst: constant(e->value); break;
            case ExprKind::EIdent: put(e->name); break;
            case ExprKind::EVar: put(e->name); put(","); type(e->type.get()); put(","); expr(e->e1.get()); break;
            case ExprKind::EParent:
            case ExprKind::EReturn:
            case ExprKind::EThrow: expr(e->e1.get()); break;
            case ExprKind::EBlock:
            case ExprKind::EArrayDecl: list(e->list); break;
            case ExprKind::EField: expr(e->e1.get()); put(","); put(e->name); break;
            case ExprKind::EBinop: put(e->name); put(","); expr(e->e1.get()); put(","); expr(e->e2.get()); break;
            case ExprKind::EUnop:
                put(e->name);
                put(e->prefix ? ",true," : ",false,");
                expr(e->e1.get());
                break;
            case ExprKind::ECall: expr(e->e1.get()); put(","); list(e->list); break;
            case ExprKind::EIf:
            case ExprKind::ETernary:
                expr(e->e1.get()); put(","); expr(e->e2.get()); put(","); expr(e->e3.get());
                break;
            case ExprKind::EWhile:
            case ExprKind::EDoWhile:
            case ExprKind::EArray: expr(e->e1.get()); put(","); expr(e->e2.get()); break;
            case ExprKind::EFor: put(e->name); put(","); expr(e->e1.get()); put(","); expr(e->e2.get()); break;
            case ExprKind::EFunction: {
                bracketed(e->args, [&](const FunctionArg& a) {
                    put("{name : ");
                    put(a.name);
                    put(", t : ");
                    type(a.t.get());
                    // An argument that isn't optional is written with "opt : null", not "opt :
                    // false".
                    put(a.opt ? ", opt : true, value : " : ", opt : null, value : ");
                    expr(a.value.get());
                    put("}");
                });
                put(",");
                expr(e->e1.get());
                put(",");
                put(e->name);
                put(",");
                type(e->type.get());
                break;
            }
            case ExprKind::ENew: put(e->name); put(","); list(e->list); break;
            case ExprKind::ETry:
                expr(e->e1.get()); put(","); put(e->name); put(","); type(e->type.get()); put(",");
                expr(e->e2.get());
                break;
            case ExprKind::EObject: {
                bracketed(e->fields, [&](const ObjectField& f) {
                    put("{name : ");
                    put(f.name);
                    put(", e : ");
                    expr(f.e.get());
                    put("}");
                });
                break;
            }
            case ExprKind::ESwitch: {
                expr(e->e1.get());
                put(",");
                bracketed(e->cases, [&](const SwitchCase& c) {
                    put("{values : ");
                    list(c.values);
                    put(", expr : ");
                    expr(c.expr.get());
                    put("}");
                });
                put(",");
                // The default branch, "null" when the switch has none.
                expr(e->e2.get());
                break;
            }
            case ExprKind::EMeta:
                put(e->name);
                put(",");
                if (e->hasList) list(e->list);
                else put("null");
                put(",");
                expr(e->e1.get());
                break;
            case ExprKind::ECheckType: expr(e->e1.get()); put(","); type(e->type.get()); break;
            default: break;
        }
        put(")");
    }
};

}  // namespace

String toText(const Expr* e) {
    TextWriter w;
    w.expr(e);
    return String(std::u16string_view(w.out));
}

String toText(const CType* t) {
    TextWriter w;
    w.type(t);
    return String(std::u16string_view(w.out));
}

// ---- enumeration records ----

rt::EnumInfo& exprEnum() {
    // The number beside each name is its count of arguments, the same as the text form writes:
    // `EVar` has 3 (name, type, initial value), and `EBreak` has 0 and no parentheses.
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "hscript.Expr",
        {{"EConst", 1}, {"EIdent", 1}, {"EVar", 3}, {"EParent", 1}, {"EBlock", 1}, {"EField", 2},
         {"EBinop", 3}, {"EUnop", 3}, {"ECall", 2}, {"EIf", 3}, {"EWhile", 2}, {"EFor", 3},
         {"EBreak", 0}, {"EContinue", 0}, {"EFunction", 4}, {"EReturn", 1}, {"EArray", 2},
         {"EArrayDecl", 1}, {"ENew", 2}, {"EThrow", 1}, {"ETry", 4}, {"EObject", 1}, {"ETernary", 3},
         {"ESwitch", 3}, {"EDoWhile", 2}, {"EMeta", 3}, {"ECheckType", 2}});
    return *e;
}

rt::EnumInfo& errorEnum() {
    // The places here must follow ErrorKind, because `makeError` uses the kind's number as the
    // index and `errorKind` gives the index back. The record is made once, and its address is what
    // marks a value as a script error.
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "hscript.Error",
        {{"EInvalidChar", 1}, {"EUnexpected", 1}, {"EUnterminatedString", 0}, {"EUnterminatedComment", 0},
         {"EInvalidPreprocessor", 1}, {"EUnknownVariable", 1}, {"EInvalidIterator", 1}, {"EInvalidOp", 1},
         {"EInvalidAccess", 1}, {"ECustom", 1}});
    return *e;
}

rt::EnumInfo& tokenEnum() {
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "hscript.Token",
        {{"TEof", 0}, {"TConst", 1}, {"TId", 1}, {"TOp", 1}, {"TPOpen", 0}, {"TPClose", 0}, {"TBrOpen", 0},
         {"TBrClose", 0}, {"TDot", 0}, {"TComma", 0}, {"TSemicolon", 0}, {"TBkOpen", 0}, {"TBkClose", 0},
         {"TQuestion", 0}, {"TDoubleDot", 0}, {"TMeta", 1}, {"TPrepro", 1}});
    return *e;
}

rt::EnumInfo& constEnum() {
    static rt::EnumInfo* e = rt::makeEnumRecord("hscript.Const", {{"CInt", 1}, {"CFloat", 1}, {"CString", 1}});
    return *e;
}

rt::EnumInfo& ctypeEnum() {
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "hscript.CType",
        {{"CTPath", 2}, {"CTFun", 2}, {"CTAnon", 1}, {"CTParent", 1}, {"CTOpt", 1}, {"CTNamed", 2}});
    return *e;
}

// Calls each accessor so that the records get made even if no other code has asked for them yet;
// later calls return the same records.
static const rt::detail::Registrar registerEnums{[] {
    exprEnum();
    errorEnum();
    tokenEnum();
    constEnum();
    ctypeEnum();
}};

// ---- errors ----

Value makeError(ErrorKind k, Value arg) {
    rt::EnumInfo& info = errorEnum();
    int i = int(k);
    // A kind without parameters uses the record's constant, and `arg` is ignored.
    // `EUnterminatedString`, index 2, takes this path; `ECustom`, index 9, goes on to be created
    // with `arg` as its one parameter.
    if (info.ctor(i).params == 0) return Value(info.constant(i));
    return Value(info.createIndex(i, std::span<const Value>(&arg, 1)));
}

// Never returns: the enumeration value travels inside an rt::Error, and a handler can pass that
// value to `errorKind` to learn which kind it is.
void raise(ErrorKind k, Value arg) { throw rt::Error(makeError(k, std::move(arg))); }

int errorKind(const Value& v) {
    auto ev = v.as<rt::EnumValue>();
    // Gives -1 for a value that is no enumeration value and for one of another enumeration. The
    // records are compared by address, so an equal index in, say, the token record isn't mistaken
    // for an error.
    if (!ev || ev->info != &errorEnum()) return -1;
    return ev->index;
}

}  // namespace hscript
