// Shader printer: one text per tree, the same every time.
#include "hxsl/Printer.h"

#include <cstdio>

#include "hxsl/Tools.h"
#include "rt/Stack.h"
#include "rt/StaticInit.h"

namespace hxsl {

// Indexed by a component's integer value when a swizzle is printed, so components 0, 1 and 3 come
// out as "xyw".
std::vector<rt::String> Printer::SWIZ;

// The vector is empty until this block runs, so nothing may print a swizzle during an earlier
// static initialiser.
QV_STATIC_INIT("hxsl.Printer") { Printer::SWIZ = {"x", "y", "z", "w"}; }

namespace {
// These tables are indexed by the integer value of the enumerators in Ast.h. Their order has to
// follow the enums exactly: a value inserted in the middle of an enum would shift the texts after
// it without a compile error.
const char* const OP_TEXT[] = {"+",  "*",  "/",  "-",  "=",  "==", "!=", ">",  ">=",  "<",   "<=", "&",
                               "|",  "^",  "&&", "||", "<<", ">>", ">>>", "%", "",   "...", "=>", " in "};
const char* const UNOP_TEXT[] = {"++", "--", "!", "-", "~"};
// The trailing space belongs to the entry, so addVar can leave out a kind as a whole without
// leaving a stray blank.
const char* const KIND_TEXT[] = {"@global ", "@input ", "@param ", "@var ", "@local ", "@output ", "@function "};
const char* const PREC_TEXT[] = {"lowp", "mediump", "highp"};
}  // namespace

void Printer::add(const rt::String& s) {
    // A null string becomes the word null, which keeps the text defined for a variable or function
    // without a name.
    if (s.isNull()) {
        add("null");
        return;
    }
    buffer.append(s.view());
}

void Printer::addInt(int n) { add(std::to_string(n).c_str()); }

// The digits are those rt::Value gives a double. They end up in texts that are hashed into
// signatures, so another number format here would change those signatures.
void Printer::addFloat(double f) { add(rt::Value(f).toString()); }

// Clearing first lets one Printer serve several calls. Var is passed as the expected kind, so a
// plain variable shows no "@var" while a parameter starts with "@param var".
rt::String Printer::shaderString(const ShaderTree& s) {
    buffer.clear();
    for (auto& v : s.vars) {
        addVar(*v, VarKind::Var, u"", nullptr);
        add(";\n");
    }
    // The blank line only separates variables from functions; a tree without variables starts
    // directly with its first function.
    if (!s.vars.empty()) add("\n");
    for (auto& f : s.funs) {
        addFun(*f);
        add("\n\n");
    }
    return rt::String(buffer);
}

rt::String Printer::exprString(const ShaderExpr& e) {
    buffer.clear();
    addExpr(e, u"");
    return rt::String(buffer);
}

rt::String Printer::shaderToString(const ShaderTree& s, bool varId) { return Printer(varId).shaderString(s); }

rt::String Printer::toString(const ShaderExpr& e, bool varId) { return Printer(varId).exprString(e); }

rt::String Printer::opStr(const Binop& op) {
    // A compound assignment has no text of its own: the inner operator's entry is taken and "="
    // added, so "+" gives "+=".
    if (op.kind == BinopKind::OpAssignOp) return rt::String(OP_TEXT[int(op.assign)]) + "=";
    return rt::String(OP_TEXT[int(op.kind)]);
}

// `defKind` is the kind the surrounding text already implies, and `parent` is the structure being
// expanded, null outside one. Both decide only what can be left out: the kind when it equals
// `defKind`, the path when the variable belongs directly to `parent`.
void Printer::addVar(const ShaderVar& v, VarKind defKind, const std::u16string& tabs, const ShaderVar* parent) {
    for (auto& q : v.qualifiers) {
        add("@");
        switch (q.kind) {
            case QualKind::Const:
                add("const");
                // The limit is optional: with a maximum of 4 the text is "@const(4)", without one
                // it is just "@const".
                if (q.hasMax) {
                    add("(");
                    addInt(q.max);
                    add(")");
                }
                break;
            case QualKind::Private: add("private"); break;
            case QualKind::Nullable: add("nullable"); break;
            case QualKind::PerObject: add("perObject"); break;
            case QualKind::Name:
                add("name('");
                add(q.name);
                add("')");
                break;
            case QualKind::Shared: add("shared"); break;
            case QualKind::Precision: add(PREC_TEXT[int(q.prec)]); break;
            case QualKind::Range:
                add("range(");
                addFloat(q.rmin);
                add(",");
                addFloat(q.rmax);
                add(")");
                break;
            case QualKind::Ignore: add("ignore"); break;
        }
        add(" ");
    }
    if (v.kind != defKind) add(KIND_TEXT[int(v.kind)]);
    add("var ");
    // Compared by address. Inside its own structure a field prints its bare name; a variable met
    // outside its parent prints the full dotted path through addVarName.
    if (v.parent == parent) {
        add(v.name);
        if (varId) {
            add("@");
            addInt(v.id);
        }
    } else {
        addVarName(v);
    }
    add(" : ");
    if (v.type.kind == TypeKind::TStruct) {
        add("{");
        bool first = true;
        for (auto& f : v.type.fields()) {
            if (!first) add(", ");
            first = false;
            // Passing the field's own kind as the expected one means no kind is printed between
            // the braces, and passing `&v` as the parent keeps the field names short, at deeper
            // levels too.
            addVar(*f, f->kind, tabs, &v);
        }
        add("}");
    } else {
        add(Tools::toString(v.type));
    }
}

void Printer::addFun(const ShaderFunction& f) {
    add("function ");
    add(f.ref ? f.ref->name : rt::String());
    add("(");
    bool first = true;
    for (auto& a : f.args) {
        // The first argument brings the space after "(" and the check after the loop adds the one
        // before ")", so the list reads "( a, b )" with arguments and "()" without.
        add(first ? " " : ", ");
        first = false;
        // Arguments are expected to be Local, so only one of another kind shows its kind.
        addVar(*a, VarKind::Local, u"", nullptr);
    }
    if (!f.args.empty()) add(" ");
    add(") : ");
    add(Tools::toString(f.ret));
    add(" ");
    if (f.expr) addExpr(*f.expr, u"");
}

void Printer::addVarName(const ShaderVar& v) {
    if (v.parent) {
        addVarName(*v.parent);
        add(".");
    }
    add(v.name);
    if (varId) {
        add("@");
        addInt(v.id);
    }
}

void Printer::addConst(const Const& c) {
    switch (c.kind) {
        case ConstKind::CNull: add("null"); break;
        case ConstKind::CBool: add(c.b ? "true" : "false"); break;
        case ConstKind::CInt: addInt(c.i); break;
        case ConstKind::CFloat: addFloat(c.f); break;
        case ConstKind::CString:
            add("\"");
            add(c.s);
            add("\"");
            break;
    }
}

void Printer::addList(const std::vector<rt::Ref<ShaderExpr>>& l, const std::u16string& tabs) {
    for (size_t i = 0; i < l.size(); i++) {
        if (i > 0) add(", ");
        if (l[i]) addExpr(*l[i], tabs);
        else add("null");
    }
}

// `tabs` is the indentation of the line the expression starts on; only the forms that break lines
// extend it. Parentheses come from TParenthesis nodes alone, so a tree built by code must contain
// them wherever grouping matters, because none are added for precedence.
void Printer::addExpr(const ShaderExpr& e, const std::u16string& tabs) {
    rt::checkStack();
    // For children a form requires: a missing one prints as "null" instead of being dereferenced.
    // Optional children are tested in their own cases, where their absence leaves out the keyword
    // too.
    auto sub = [&](const rt::Ref<ShaderExpr>& x, const std::u16string& t) {
        if (x) addExpr(*x, t);
        else add("null");
    };
    switch (e.kind) {
        case ExprKind::TConst: addConst(e.c); break;
        case ExprKind::TVar:
            if (e.v) addVarName(*e.v);
            else add("null");
            break;
        case ExprKind::TGlobal: add(Tools2::toString(e.g)); break;
        case ExprKind::TParenthesis:
            add("(");
            sub(e.e1, tabs);
            add(")");
            break;
        case ExprKind::TBlock: {
            add("{");
            std::u16string inner = tabs + u"\t";
            for (auto& x : e.list) {
                add("\n");
                buffer += inner;
                sub(x, inner);
                add(";");
            }
            // The closing brace moves to its own line only when there were statements, so an empty
            // block is "{}".
            if (!e.list.empty()) {
                add("\n");
                buffer += tabs;
            }
            add("}");
            break;
        }
        case ExprKind::TBinop:
            sub(e.e1, tabs);
            add(" ");
            add(opStr(e.op));
            add(" ");
            sub(e.e2, tabs);
            break;
        case ExprKind::TUnop:
            add(UNOP_TEXT[int(e.uop)]);
            sub(e.e1, tabs);
            break;
        case ExprKind::TVarDecl:
            if (e.v) addVar(*e.v, VarKind::Local, tabs, nullptr);
            if (e.e1) {
                add(" = ");
                addExpr(*e.e1, tabs);
            }
            break;
        case ExprKind::TCall: {
            sub(e.e1, tabs);
            add("(");
            addList(e.list, tabs);
            add(")");
            break;
        }
        case ExprKind::TSwiz:
            sub(e.e1, tabs);
            add(".");
            for (auto c : e.regs) add(SWIZ[size_t(c)]);
            break;
        case ExprKind::TIf:
            add("if( ");
            sub(e.e1, tabs);
            add(" ) ");
            sub(e.e2, tabs);
            if (e.e3) {
                add(" else ");
                addExpr(*e.e3, tabs);
            }
            break;
        case ExprKind::TDiscard: add("discard"); break;
        case ExprKind::TReturn:
            add("return");
            if (e.e1) {
                add(" ");
                addExpr(*e.e1, tabs);
            }
            break;
        case ExprKind::TFor:
            add("for( ");
            // Only the name is written here, not a declaration, so the loop variable's type does
            // not show in the text.
            if (e.v) addVarName(*e.v);
            add(" in ");
            sub(e.e1, tabs);
            add(" ) ");
            sub(e.e2, tabs);
            break;
        case ExprKind::TContinue: add("continue"); break;
        case ExprKind::TBreak: add("break"); break;
        case ExprKind::TArray:
            sub(e.e1, tabs);
            add("[");
            sub(e.e2, tabs);
            add("]");
            break;
        case ExprKind::TArrayDecl: {
            add("[");
            addList(e.list, tabs);
            add("]");
            break;
        }
        case ExprKind::TSwitch: {
            add("switch( ");
            sub(e.e1, tabs);
            add(") {");
            std::u16string inner = tabs + u"\t";
            // Labels stay at the indentation of the switch and bodies go one tab deeper, so a
            // nested switch remains readable.
            for (auto& c : e.cases) {
                add("\n");
                buffer += tabs;
                add("case ");
                addList(c.values, tabs);
                add(":\n");
                buffer += inner;
                sub(c.expr, inner);
            }
            // For a switch, `e2` holds the default branch, and it is written after the cases.
            if (e.e2) {
                add("\n");
                buffer += tabs;
                add("default:\n");
                buffer += inner;
                addExpr(*e.e2, inner);
            }
            add("\n");
            buffer += tabs;
            add("}");
            break;
        }
        case ExprKind::TWhile: {
            std::u16string inner = tabs + u"\t";
            // Both loop forms keep the condition in `e1` and the body in `e2`; only the printing
            // order differs. The braces are written here whatever the body is, so a body that is
            // itself a block shows a second pair inside them.
            if (e.normalWhile) {
                add("while( ");
                sub(e.e1, tabs);
                add(" ) {\n");
                buffer += inner;
                sub(e.e2, inner);
                add("\n");
                buffer += tabs;
                add("}");
            } else {
                add("do {\n");
                buffer += inner;
                sub(e.e2, inner);
                add("\n");
                buffer += tabs;
                add("} while( ");
                sub(e.e1, tabs);
                add(" )");
            }
            break;
        }
        case ExprKind::TMeta: {
            add(e.name);
            // Without arguments the name stands alone before the expression; with the integers 1
            // and 2 it becomes "name(1, 2) ".
            if (!e.metaArgs.empty()) {
                add("(");
                bool first = true;
                for (auto& c : e.metaArgs) {
                    if (!first) add(", ");
                    first = false;
                    addConst(c);
                }
                add(")");
            }
            add(" ");
            sub(e.e1, tabs);
            break;
        }
    }
}

}  // namespace hxsl
