// The continuation rewrite of the script runner: every script function becomes a waiting function
// "a_" + name whose first parameter "_onEnd" is its continuation, and every call in it a call of a
// waiting operation given the rest of the function as a continuation. The output is built anew
// (input trees are shared and never changed); every call of a continuation is a returned call, so
// that a chain of steps that do not wait (a loop that never waits) runs in constant native stack.
#include <algorithm>
#include <string>

#include "hscript/Tools.h"
#include "logic/Script.h"
#include "rt/Error.h"

namespace logic {

using hscript::Expr;
using hscript::ExprKind;
using hscript::ExprRef;
using rt::String;
using rt::Value;

namespace script_rewrite {
namespace {

bool startsWith(const String& s, const char* p) {
    std::u16string_view v = s.view();
    size_t i = 0;
    for (; p[i]; i++)
        if (i >= v.size() || v[i] != char16_t(p[i])) return false;
    return !s.isNull();
}

bool isAssignOp(const String& op) {
    for (const char* a : {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="})
        if (hscript::eqAscii(op, a)) return true;
    return false;
}

[[noreturn]] void fail(const String& text) { rt::throwError(Value(text)); }

// The variables declared under e and its loops' variables, not inside the functions it holds.
void scanLocals(const ExprRef& e, std::vector<String>& out) {
    if (!e || e->kind == ExprKind::EFunction) return;
    if (e->kind == ExprKind::EFor || e->kind == ExprKind::EVar) out.push_back(e->name);
    hscript::Tools::map(e, [&](const ExprRef& c) {
        scanLocals(c, out);
        return c;
    });
}

bool has(const std::vector<String>& l, const String& n) { return std::find(l.begin(), l.end(), n) != l.end(); }

// A callee as the script wrote it, for the failures that name it: "a[0]", "maker(...)".
String shown(const Expr* e) {
    if (!e) return String("...");
    switch (e->kind) {
        case ExprKind::EIdent: return e->name;
        case ExprKind::EConst: return e->value.isString() ? String("'") + e->value.toString() + String("'") : e->value.toString();
        case ExprKind::EField: return shown(e->e1.get()) + String(".") + e->name;
        case ExprKind::EArray: return shown(e->e1.get()) + String("[") + shown(e->e2.get()) + String("]");
        case ExprKind::ECall: return shown(e->e1.get()) + String("(...)");
        case ExprKind::EParent: return String("(") + shown(e->e1.get()) + String(")");
        case ExprKind::EFunction: return String("function(...)");
        default: return String("...");
    }
}

// The same node kind with the returned call pushed to where the value is made: the last element
// of a block, both branches of an if, each case of a switch.
ExprRef tail(const ExprRef& e) {
    if (!e) return e;
    ExprRef n;
    switch (e->kind) {
        case ExprKind::ECall: n = Expr::Return(e); break;
        case ExprKind::EBlock: {
            if (e->list.empty()) return e;
            std::vector<ExprRef> l = e->list;
            l.back() = tail(l.back());
            n = Expr::Block(std::move(l));
            break;
        }
        case ExprKind::EIf: n = Expr::If(e->e1, tail(e->e2), tail(e->e3)); break;
        case ExprKind::ESwitch: {
            std::vector<hscript::SwitchCase> cases = e->cases;
            for (auto& c : cases) c.expr = tail(c.expr);
            n = Expr::Switch(e->e1, std::move(cases), tail(e->e2));
            break;
        }
        default: return e;
    }
    n->line = e->line;
    return n;
}

}  // namespace
}  // namespace script_rewrite

// Every node the rewrite makes carries the line of the source it stands for, so that a failure
// tells where it happened.
ExprRef Script::at(ExprRef e) const {
    e->line = line_;
    return e;
}

String Script::newName(const char* prefix) { return String(prefix + std::to_string(uid++)); }

namespace script_rewrite {
namespace {

struct Build {
    const Script& s;
    ExprRef id(const String& n) const { return s.at(Expr::Ident(n)); }
    ExprRef id(const char* n) const { return id(String(n)); }
    ExprRef call(const ExprRef& f, std::vector<ExprRef> args) const { return s.at(Expr::Call(f, std::move(args))); }
    ExprRef call1(const ExprRef& f, const ExprRef& a) const { return call(f, {a}); }
    // A block whose last statement is a block takes that one's statements in its place: what
    // runs in place one statement after the other makes one block, not blocks nested in blocks
    // (the last one's variables are seen by nothing after them either way).
    ExprRef block(std::vector<ExprRef> l) const {
        while (!l.empty() && l.back() && l.back()->kind == ExprKind::EBlock) {
            ExprRef last = l.back();
            l.pop_back();
            l.insert(l.end(), last->list.begin(), last->list.end());
        }
        return s.at(Expr::Block(std::move(l)));
    }
    ExprRef binop(const char* op, const ExprRef& a, const ExprRef& b) const {
        return s.at(Expr::Binop(String(op), a, b));
    }
    ExprRef binop(const String& op, const ExprRef& a, const ExprRef& b) const { return s.at(Expr::Binop(op, a, b)); }
    ExprRef cnst(const String& v) const { return s.at(Expr::Const(Value(v))); }
};

}  // namespace
}  // namespace script_rewrite

// fun p: body, its body a block (a statement sets the line) whose value is a returned call.
ExprRef Script::fun(const String& param, const ExprRef& body) {
    hscript::FunctionArg a;
    a.name = param;
    ExprRef b = script_rewrite::tail(body);
    if (b->kind != ExprKind::EBlock) b = at(Expr::Block({b}));
    return at(Expr::Function({a}, b, String(), nullptr));
}

ExprRef Script::ignore(const ExprRef& e) { return fun(String("_"), e); }

void Script::shared(const ExprRef& k) {
    if (k->kind == ExprKind::EFunction) sharedConts_.insert(k.get());
}

ExprRef Script::cont(const ExprRef& k, const ExprRef& v) {
    script_rewrite::Build b{*this};
    if (k->kind != ExprKind::EFunction || !k->name.isNull() || k->args.size() != 1 || sharedConts_.count(k.get()))
        return b.call1(k, v);
    // A continuation the rewrite made for this one place runs in place: its parameter a variable
    // given the value (a value it drops is still worked out), then its body.
    std::vector<ExprRef> l;
    if (!hscript::eqAscii(k->args[0].name, "_")) l.push_back(at(Expr::Var(k->args[0].name, nullptr, v)));
    else if (v->kind != ExprKind::EConst && v->kind != ExprKind::EIdent) l.push_back(v);
    if (l.empty()) return k->e1;
    l.push_back(k->e1);
    return b.block(std::move(l));
}

bool Script::isSync(const Expr* e) const {
    if (!e) return true;
    switch (e->kind) {
        case ExprKind::EConst: return true;
        case ExprKind::EIdent: return !funNames.count(e->name);
        case ExprKind::EParent:
        case ExprKind::EField:
        case ExprKind::EUnop: return isSync(e->e1.get());
        case ExprKind::EBlock:
        case ExprKind::EArrayDecl:
            for (auto& x : e->list)
                if (!isSync(x.get())) return false;
            return true;
        case ExprKind::EBinop: return isSync(e->e1.get()) && isSync(e->e2.get());
        case ExprKind::EIf:
        case ExprKind::ETernary: return isSync(e->e1.get()) && isSync(e->e2.get()) && isSync(e->e3.get());
        case ExprKind::EObject:
            for (auto& f : e->fields)
                if (!isSync(f.e.get())) return false;
            return true;
        default: return false;
    }
}

ExprRef Script::buildAsync(const ExprRef& e) {
    if (!e) return e;
    if (!rewriting_) {
        // The whole program: its top level's variables are seen by the code after them, its
        // functions' too.
        rewriting_ = true;
        topLevelVars.clear();
        script_rewrite::scanLocals(e, topLevelVars);
        localNames = topLevelVars;
        struct Done {
            Script& s;
            ~Done() {
                s.rewriting_ = false;
                s.localNames.clear();
                s.sharedConts_.clear();
            }
        } done{*this};
        return buildAsync(e);
    }
    script_rewrite::Build b{*this};
    int32_t outerLine = line_;
    if (e->line) line_ = e->line;
    struct LineBack {
        int32_t& l;
        int32_t v;
        ~LineBack() { l = v; }
    } back{line_, outerLine};
    auto self = [this](const ExprRef& c) { return buildAsync(c); };
    switch (e->kind) {
        case ExprKind::EIdent:
            return funNames.count(e->name) ? b.id(String("a_") + e->name) : e;
        case ExprKind::EBlock: {
            // The block's functions may call each other in any order.
            for (auto& x : e->list)
                if (x->kind == ExprKind::EFunction && !x->name.isNull() && !script_rewrite::startsWith(x->name, "init"))
                    funNames[x->name] = true;
            std::vector<ExprRef> l;
            l.reserve(e->list.size());
            for (auto& x : e->list) l.push_back(buildAsync(x));
            ExprRef n = Expr::Block(std::move(l));
            n->line = e->line;
            return n;
        }
        case ExprKind::EFunction: {
            const String& n = e->name;
            size_t argsBefore = argNames.size(), localsBefore = localNames.size();
            if (!n.isNull() && script_rewrite::startsWith(n, "init")) {
                String outer = initFun;
                initFun = n;
                for (auto& a : e->args) localNames.push_back(a.name);
                script_rewrite::scanLocals(e->e1, localNames);
                ExprRef out = hscript::Tools::map(e, self);
                initFun = outer;
                localNames.resize(localsBefore);
                return out;
            }
            if (!n.isNull()) funNames[n] = true;
            for (auto& a : e->args) argNames.push_back(a.name);
            script_rewrite::scanLocals(e->e1, localNames);
            std::vector<hscript::FunctionArg> args;
            hscript::FunctionArg k;
            k.name = String("_onEnd");
            args.push_back(k);
            for (auto& a : e->args) args.push_back(a);
            bool oldResume = hasResume;
            String oldFun = currentFun;
            hasResume = false;
            currentFun = n;
            ExprRef body = toCps(e->e1, b.id("_onEnd"), b.id("_onEnd"));
            // A function that calls "resume" is what the developer fast-forward runs up to.
            if (hasResume) body = b.call(b.id("a_resume"), {fun(String("_"), body), b.id("true")});
            // "_enter" records the function for the diagnostics stack; the run that entered it
            // ends its stay there (see ScriptInterp), so that the body itself is a returned call.
            ExprRef full = b.block({b.call1(b.id("_enter"), b.cnst(n.isNull() ? String("<local>") : n)),
                                    script_rewrite::tail(body)});
            hasResume = oldResume;
            currentFun = oldFun;
            argNames.resize(argsBefore);
            localNames.resize(localsBefore);
            ExprRef f = Expr::Function(std::move(args), full, n.isNull() ? n : String("a_") + n, e->type);
            f->line = e->line;
            return f;
        }
        case ExprKind::ECall: {
            // Plain code: the top level and the init functions, which run at once.
            const ExprRef& f = e->e1;
            bool named = f->kind == ExprKind::EIdent;
            bool value = named && script_rewrite::has(localNames, f->name);
            // An init's call of a waiting function by its name could never go on.
            if (named && !value && !initFun.isNull() && funNames.count(f->name))
                return b.call(b.id("_initWaits"), {b.cnst(initFun), b.cnst(f->name)});
            if (named && !value) return hscript::Tools::map(e, self);
            // What a value or a field holds is known as the call runs: a waiting function of the
            // script runs at once with a continuation of its own. The arguments come first, then
            // the callee, as the interpreter evaluates them.
            String where = initFun.isNull() ? String("the top level") : initFun;
            bool field = f->kind == ExprKind::EField;
            std::vector<ExprRef> args{b.cnst(where), b.cnst(field ? f->name : script_rewrite::shown(f.get()))};
            for (auto& a : e->list) args.push_back(buildAsync(a));
            args.push_back(buildAsync(field ? f->e1 : f));
            return b.call(b.id(field ? "_nowMember" : "_now"), std::move(args));
        }
        case ExprKind::ENew: {
            std::vector<ExprRef> args{b.cnst(e->name)};
            for (auto& a : e->list) args.push_back(a);
            return b.call(b.id("__new__"), std::move(args));
        }
        default: return hscript::Tools::map(e, self);
    }
}

ExprRef Script::makeCall(const ExprRef& callee, const std::vector<ExprRef>& args, const ExprRef& k, const ExprRef& x,
                         bool sync, std::vector<ExprRef> lead) {
    script_rewrite::Build b{*this};
    std::vector<String> names;
    std::vector<ExprRef> ids;
    for (size_t i = 0; i < args.size(); i++) {
        names.push_back(newName("_a"));
        ids.push_back(b.id(names.back()));
    }
    ExprRef c;
    if (sync) {
        c = cont(k, b.call(callee, ids));
    } else {
        std::vector<ExprRef> all = std::move(lead);
        all.push_back(k);
        all.insert(all.end(), ids.begin(), ids.end());
        c = b.call(callee, std::move(all));
    }
    // Arguments from the left, each possibly waiting; the call comes last.
    for (size_t i = args.size(); i-- > 0;) c = toCps(args[i], fun(names[i], c), x);
    return c;
}

ExprRef Script::loop(const ExprRef& e, const ExprRef& k, const ExprRef& x) {
    script_rewrite::Build b{*this};
    int32_t n = uid++;
    String loopName = String("_loop" + std::to_string(n));
    ExprRef l = b.id(loopName);
    ExprRef oldLoop = currentLoop, oldBreak = currentBreak;
    shared(k);  // called at every break and at the end
    currentLoop = l;
    // The loop's function holds itself through its captured name: its end lets go of it, else the
    // two keep each other, and the runner they point to, alive after the level.
    currentBreak = b.block({at(Expr::Binop(String("="), l, b.id("null"))), at(Expr::Return(cont(k, b.id("null"))))});
    std::vector<ExprRef> out;
    ExprRef body, iterated;
    hscript::FunctionArg p;
    if (e->kind == ExprKind::EWhile) {
        p.name = String("_r");
        body = toCps(e->e1, fun(String("_c"), at(Expr::If(b.id("_c"), toCps(e->e2, l, x), cont(k, b.id("null"))))), x);
        body = script_rewrite::tail(body);
        if (body->kind != ExprKind::EBlock) body = b.block({body});
    } else {
        String it = String("_i" + std::to_string(n));
        // The iterated expression may wait (a call, functions the script writes in an array):
        // its value goes to the loop.
        iterated = isSync(e->e1.get()) ? e->e1 : b.id(newName("_r"));
        out.push_back(at(Expr::Var(it, nullptr, b.call1(b.id("makeIterator"), iterated))));
        p.name = String("_");
        ExprRef more = b.call(at(Expr::Field(b.id(it), String("hasNext"))), {});
        body = b.block({at(Expr::If(at(Expr::Unop(String("!"), true, more)), currentBreak, nullptr)),
                        at(Expr::Var(e->name, nullptr, b.call(at(Expr::Field(b.id(it), String("next"))), {}))),
                        script_rewrite::tail(toCps(e->e2, l, x))});
    }
    out.push_back(at(Expr::Function({p}, body, loopName, nullptr)));
    out.push_back(b.call1(l, b.id("null")));
    currentLoop = oldLoop;
    currentBreak = oldBreak;
    if (!iterated || iterated == e->e1) return b.block(std::move(out));
    return toCps(e->e1, fun(iterated->name, b.block(std::move(out))), x);
}

ExprRef Script::toCps(const ExprRef& e, const ExprRef& k, const ExprRef& x) {
    script_rewrite::Build b{*this};
    int32_t outerLine = line_;
    if (e && e->line) line_ = e->line;
    struct LineBack {
        int32_t& l;
        int32_t v;
        ~LineBack() { l = v; }
    } back{line_, outerLine};
    if (!e) return cont(k, b.id("null"));
    if (isSync(e.get())) return cont(k, e);
    switch (e->kind) {
        case ExprKind::EConst:
        case ExprKind::EField: return cont(k, e);
        case ExprKind::EIdent: return cont(k, b.id(String("a_") + e->name));
        case ExprKind::EVar: {
            if (!e->e1) return b.block({e, cont(k, b.id("null"))});
            ExprRef decl = at(Expr::Var(e->name, e->type, nullptr));
            ExprRef set = b.binop("=", b.id(e->name), b.id("_r"));
            return b.block({decl, toCps(e->e1, fun(String("_r"), b.block({set, cont(k, b.id("null"))})), x)});
        }
        case ExprKind::EParent: return at(Expr::Parent(toCps(e->e1, k, x)));
        case ExprKind::EBlock: {
            if (e->list.empty()) return cont(k, b.id("null"));
            // The last statement's value goes on; each one before runs the rest once it is done
            // (in place, when it does not wait).
            ExprRef c = toCps(e->list.back(), k, x);
            for (size_t i = e->list.size() - 1; i-- > 0;) c = toCps(e->list[i], ignore(c), x);
            return c;
        }
        case ExprKind::EBinop: {
            const String& op = e->name;
            if (script_rewrite::isAssignOp(op)) {
                const ExprRef& t = e->e1;
                if (t->kind == ExprKind::EIdent) {
                    String a = newName("_r");
                    return toCps(e->e2, fun(a, cont(k, b.binop(op, t, b.id(a)))), x);
                }
                if (t->kind == ExprKind::EField) {
                    String a = newName("_r"), c = newName("_r");
                    ExprRef inner = fun(c, cont(k, b.binop(op, at(Expr::Field(b.id(a), t->name)), b.id(c))));
                    return toCps(t->e1, fun(a, toCps(e->e2, inner, x)), x);
                }
                if (t->kind == ExprKind::EArray) {
                    String a = newName("_r"), i = newName("_r"), c = newName("_r");
                    ExprRef inner = fun(c, cont(k, b.binop(op, at(Expr::Array(b.id(a), b.id(i))), b.id(c))));
                    return toCps(t->e1, fun(a, toCps(t->e2, fun(i, toCps(e->e2, inner, x)), x)), x);
                }
                script_rewrite::fail(String("assert ") + hscript::toText(t.get()));
            }
            if (hscript::eqAscii(op, "&&") || hscript::eqAscii(op, "||")) {
                // Only the value true passes: anything else counts as false.
                bool isAnd = hscript::eqAscii(op, "&&");
                shared(k);
                String a = newName("_r");
                ExprRef test = b.binop(isAnd ? "!=" : "==", b.id(a), b.id("true"));
                ExprRef shortCut = cont(k, b.id(isAnd ? "false" : "true"));
                return toCps(e->e1, fun(a, at(Expr::If(test, shortCut, toCps(e->e2, k, x)))), x);
            }
            String a = newName("_r"), c = newName("_r");
            return toCps(e->e1, fun(a, toCps(e->e2, fun(c, cont(k, b.binop(op, b.id(a), b.id(c)))), x)), x);
        }
        case ExprKind::EUnop:
            if (hscript::eqAscii(e->name, "!"))
                return toCps(e->e1, fun(String("_r"), cont(k, at(Expr::Unop(e->name, e->prefix, b.id("_r"))))), x);
            return cont(k, e);
        case ExprKind::ECall: {
            const ExprRef& f = e->e1;
            if (f->kind == ExprKind::EIdent) {
                const String& n = f->name;
                if (hscript::eqAscii(n, "async") || hscript::eqAscii(n, "split")) {
                    std::vector<ExprRef> branches;
                    for (auto& a : e->list)
                        branches.push_back(fun(String("_rest"), toCps(at(Expr::Block({a})), b.id("_rest"), x)));
                    return b.call(b.id(n), {k, at(Expr::ArrayDecl(std::move(branches)))});
                }
                if (hscript::eqAscii(n, "resume")) hasResume = true;
                // A parameter or a variable holds a value, whose kind is known as the call runs:
                // "_callValue" gives a waiting function of the script the continuation, and
                // anything else (a native, a method taken as a value) the arguments, and hands
                // its result on.
                if (script_rewrite::has(argNames, n) || script_rewrite::has(localNames, n))
                    return makeCall(b.id("_callValue"), e->list, k, x, false, {b.cnst(n), b.id(n)});
                bool sync = script_rewrite::startsWith(n, "init");
                if (!sync) calledAs[String("a_") + n] = n;
                return makeCall(b.id(sync ? n : String("a_") + n), e->list, k, x, sync);
            }
            if (f->kind == ExprKind::EField)
                return makeCall(at(Expr::Field(f->e1, String("a_") + f->name)), e->list, k, x, false);
            // Anything else (an element, a call's result) is refused as the script loads, saying
            // what to write.
            String c = script_rewrite::shown(f.get());
            const char* what = f->kind == ExprKind::EArray ? "an element" : f->kind == ExprKind::ECall ? "a call's result" : "a value";
            const char* keep = f->kind == ExprKind::EArray ? "the element" : f->kind == ExprKind::ECall ? "the result" : "it";
            rethrowWithPosition(rt::Error(Value(c + String("(...) calls ") + String(what) +
                                                String(": a function that waits calls a name or a field; keep ") + String(keep) +
                                                String(" in a variable first (var f = ") + c + String("; f(...))"))),
                                line_);
        }
        case ExprKind::EIf:
        case ExprKind::ETernary: {
            shared(k);
            ExprRef otherwise = e->e3 ? toCps(e->e3, k, x) : cont(k, b.id("null"));
            return toCps(e->e1, fun(String("_c"), at(Expr::If(b.id("_c"), toCps(e->e2, k, x), otherwise))), x);
        }
        case ExprKind::EWhile:
        case ExprKind::EFor: return loop(e, k, x);
        case ExprKind::EBreak:
            if (!currentBreak) script_rewrite::fail(String("Break outside loop"));
            return currentBreak;
        case ExprKind::EContinue:
            if (!currentLoop) script_rewrite::fail(String("Continue outside loop"));
            return at(Expr::Return(b.call1(currentLoop, b.id("null"))));
        case ExprKind::EFunction: return cont(k, buildAsync(e));
        case ExprKind::EReturn:
            // The value goes to the function's exit; the rest of the function is not run.
            return e->e1 ? toCps(e->e1, x, x) : b.call1(x, b.id("null"));
        case ExprKind::EArray: {
            String p = newName("_r"), q = newName("_r");
            ExprRef inner = fun(q, cont(k, at(Expr::Array(b.id(p), b.id(q)))));
            return toCps(e->e1, fun(p, toCps(e->e2, inner, x)), x);
        }
        case ExprKind::EArrayDecl: {
            String a = newName("_a");
            ExprRef c = cont(k, b.id(a));
            for (size_t i = e->list.size(); i-- > 0;) {
                ExprRef set = b.binop("=", at(Expr::Array(b.id(a), at(Expr::Const(Value(int32_t(i)))))), b.id("_r"));
                c = toCps(e->list[i], fun(String("_r"), b.block({set, c})), x);
            }
            return b.block({at(Expr::Var(a, nullptr, at(Expr::ArrayDecl({})))), c});
        }
        case ExprKind::EObject: {
            String o = newName("_o");
            ExprRef c = cont(k, b.id(o));
            for (size_t i = e->fields.size(); i-- > 0;) {
                ExprRef set = b.binop("=", at(Expr::Field(b.id(o), e->fields[i].name)), b.id("_r"));
                c = toCps(e->fields[i].e, fun(String("_r"), b.block({set, c})), x);
            }
            return b.block({at(Expr::Var(o, nullptr, at(Expr::Object({})))), c});
        }
        case ExprKind::ENew: {
            std::vector<ExprRef> args{b.cnst(e->name)};
            for (auto& a : e->list) args.push_back(a);
            return toCps(b.call(b.id("__new__"), std::move(args)), k, x);
        }
        case ExprKind::EThrow:
            return toCps(e->e1, fun(String("_v"), at(Expr::Throw(b.id("_v")))), x);
        case ExprKind::ESwitch: {
            shared(k);
            std::vector<hscript::SwitchCase> cases = e->cases;
            for (auto& c : cases) c.expr = toCps(c.expr, k, x);
            ExprRef def = e->e2 ? toCps(e->e2, k, x) : cont(k, b.id("null"));
            return toCps(e->e1, fun(String("_c"), at(Expr::Switch(b.id("_c"), std::move(cases), def))), x);
        }
        default: script_rewrite::fail(String("Unsupported ") + hscript::toText(e.get()));
    }
    return nullptr;
}

}  // namespace logic
