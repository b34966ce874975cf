// Stored shader descriptions: typed tree <-> anonymous records and enumeration values.
#include "hxsl/Serial.h"

#include <unordered_map>

#include "global/Serializer.h"
#include "global/Unserializer.h"
#include "rt/Error.h"
#include "rt/Stack.h"

namespace hxsl {

using rt::Value;
using ExprRef = rt::Ref<ShaderExpr>;

namespace {

// The single failure for malformed records. It does not return, so a caller can use a value right
// after its check and a function may end on this call.
[[noreturn]] void bad() { rt::throwError("Invalid shader description"); }

// Builds a runtime enum value from an index. An enumerator without parameters uses the enum's
// constant and ignores `params`; one with parameters gets a new value holding them, in the order
// the Reader will ask for them.
Value ev(rt::EnumInfo& e, int index, std::vector<Value> params = {}) {
    if (e.ctor(index).params == 0) return Value(e.constant(index));
    return Value(e.createIndex(index, params));
}
template <class E>
Value ev(E x) {
    // The C++ enumerator's integer is used as the runtime index, so the two enums must list their
    // values in the same order.
    return Value(rt::EnumLink<E>::info().constant(int(x)));
}

Value arrayOf(std::vector<Value> items) { return Value(rt::Array::of(std::move(items))); }

// Turns one tree into records. `vars` holds one record per ShaderVar address for the whole
// conversion, so a variable used in several places is the same record everywhere. The Reader
// depends on that to restore shared variables.
struct Writer {
    std::unordered_map<const ShaderVar*, rt::Ref<rt::Anon>> vars;

    Value pos(const ShaderExpr& e) {
        // A null stands for "no position", and the Reader then leaves `hasPos` unset.
        if (!e.hasPos) return Value();
        rt::Ref<rt::Anon> o(new rt::Anon());
        o->set("min", e.p.min);
        o->set("max", e.p.max);
        o->set("file", e.p.file);
        return Value(o);
    }
    Value constant(const Const& c) {
        // The indices 0 to 4 are written by hand and must agree with the switch in
        // Reader::constant.
        auto& E = enums::constant();
        switch (c.kind) {
            case ConstKind::CNull: return ev(E, 0);
            case ConstKind::CBool: return ev(E, 1, {Value(c.b)});
            case ConstKind::CInt: return ev(E, 2, {Value(c.i)});
            case ConstKind::CFloat: return ev(E, 3, {Value(c.f)});
            case ConstKind::CString: return ev(E, 4, {Value(c.s)});
        }
        bad();
    }
    Value binop(const Binop& b) {
        // The inner operator travels as the parameter of the compound one: "+=" is stored as
        // OpAssignOp holding the value for "+".
        if (b.kind == BinopKind::OpAssignOp) return ev(enums::binop(), int(b.kind), {ev(enums::binop(), int(b.assign))});
        return ev(enums::binop(), int(b.kind));
    }
    // The kind's integer doubles as the enum index. Structure fields and variable array sizes go
    // through var(), so they share their records with the expressions that use them.
    Value type(const Type& t) {
        auto& E = enums::type();
        int k = int(t.kind);
        switch (t.kind) {
            case TypeKind::TVec: return ev(E, k, {Value(t.n), ev(t.vec)});
            case TypeKind::TBytes:
            case TypeKind::TChannel: return ev(E, k, {Value(t.n)});
            case TypeKind::TStruct: {
                std::vector<Value> fs;
                for (auto& f : t.fields()) fs.push_back(var(*f));
                return ev(E, k, {arrayOf(fs)});
            }
            case TypeKind::TFun: {
                std::vector<Value> sigs;
                for (auto& s : t.sigs()) sigs.push_back(funType(s));
                return ev(E, k, {arrayOf(sigs)});
            }
            case TypeKind::TArray: {
                auto& s = t.arraySize();
                // Index 0 is a constant size and index 1 a variable one: an array of 4 stores
                // index 0 with the parameter 4.
                Value size = s.isVar ? ev(enums::sizeDecl(), 1, {var(*s.v)}) : ev(enums::sizeDecl(), 0, {Value(s.n)});
                return ev(E, k, {type(t.elem()), size});
            }
            default: return ev(E, k);
        }
    }
    Value funType(const FunType& s) {
        rt::Ref<rt::Anon> o(new rt::Anon());
        o->set("ret", type(s.ret));
        std::vector<Value> args;
        for (auto& a : s.args) {
            rt::Ref<rt::Anon> x(new rt::Anon());
            x->set("name", a.name);
            x->set("type", type(a.type));
            args.push_back(Value(x));
        }
        o->set("args", arrayOf(args));
        return Value(o);
    }
    Value qualifier(const VarQualifier& q) {
        auto& E = enums::varQualifier();
        int k = int(q.kind);
        switch (q.kind) {
            // The parameter is present even without a maximum, as a null, because the Reader looks
            // at it to tell the two forms apart.
            case QualKind::Const: return ev(E, k, {q.hasMax ? Value(q.max) : Value()});
            case QualKind::Name: return ev(E, k, {Value(q.name)});
            case QualKind::Precision: return ev(E, k, {ev(q.prec)});
            case QualKind::Range: return ev(E, k, {Value(q.rmin), Value(q.rmax)});
            default: return ev(E, k);
        }
    }
    // Returns the record already made for this variable, or builds it. Asking for a field first
    // also works: its parent is then written from here, and the parent's field list finds the
    // field's record in the map.
    Value var(const ShaderVar& v) {
        auto it = vars.find(&v);
        if (it != vars.end()) return Value(it->second);
        rt::Ref<rt::Anon> o(new rt::Anon());
        // Registered before the type and parent are filled in. A structure's type lists its fields
        // and each field names the structure, so a later registration would recurse without end.
        vars.emplace(&v, o);
        o->set("name", v.name);
        o->set("id", v.id);
        o->set("kind", ev(v.kind));
        o->set("type", type(v.type));
        // An absent list and an empty one are kept apart: the entry is set only when
        // `hasQualifiers` is, even if there is nothing in it.
        if (v.hasQualifiers) {
            std::vector<Value> qs;
            for (auto& q : v.qualifiers) qs.push_back(qualifier(q));
            o->set("qualifiers", arrayOf(qs));
        }
        if (v.parent) o->set("parent", var(*v.parent));
        return Value(o);
    }
    Value opt(const ExprRef& e) { return e ? expr(*e) : Value(); }
    // Entries must not be null here; only single optional children go through opt().
    Value list(const std::vector<ExprRef>& l) {
        std::vector<Value> items;
        for (auto& x : l) items.push_back(expr(*x));
        return arrayOf(items);
    }
    // Each expression becomes a record with its position "p", type "t" and definition "e". The
    // parameters of "e" are positional, so their order here and in Reader::expr has to change
    // together. Children the form requires are dereferenced without a test and must be present.
    Value expr(const ShaderExpr& e) {
        rt::checkStack();
        auto& E = enums::exprDef();
        int k = int(e.kind);
        Value d;
        switch (e.kind) {
            case ExprKind::TConst: d = ev(E, k, {constant(e.c)}); break;
            case ExprKind::TVar: d = ev(E, k, {var(*e.v)}); break;
            case ExprKind::TGlobal: d = ev(E, k, {ev(e.g)}); break;
            case ExprKind::TParenthesis: d = ev(E, k, {expr(*e.e1)}); break;
            case ExprKind::TBlock:
            case ExprKind::TArrayDecl: d = ev(E, k, {list(e.list)}); break;
            case ExprKind::TBinop: d = ev(E, k, {binop(e.op), expr(*e.e1), expr(*e.e2)}); break;
            case ExprKind::TUnop: d = ev(E, k, {ev(e.uop), expr(*e.e1)}); break;
            case ExprKind::TVarDecl: d = ev(E, k, {var(*e.v), opt(e.e1)}); break;
            case ExprKind::TCall: d = ev(E, k, {expr(*e.e1), list(e.list)}); break;
            case ExprKind::TSwiz: {
                std::vector<Value> regs;
                for (auto c : e.regs) regs.push_back(ev(c));
                d = ev(E, k, {expr(*e.e1), arrayOf(regs)});
                break;
            }
            case ExprKind::TIf: d = ev(E, k, {expr(*e.e1), expr(*e.e2), opt(e.e3)}); break;
            case ExprKind::TReturn: d = ev(E, k, {opt(e.e1)}); break;
            case ExprKind::TFor: d = ev(E, k, {var(*e.v), expr(*e.e1), expr(*e.e2)}); break;
            case ExprKind::TArray: d = ev(E, k, {expr(*e.e1), expr(*e.e2)}); break;
            case ExprKind::TSwitch: {
                std::vector<Value> cases;
                for (auto& c : e.cases) {
                    rt::Ref<rt::Anon> o(new rt::Anon());
                    o->set("values", list(c.values));
                    o->set("expr", expr(*c.expr));
                    cases.push_back(Value(o));
                }
                // The default branch lives in `e2` but is stored third, after the cases, as a null
                // when there is none.
                d = ev(E, k, {expr(*e.e1), arrayOf(cases), opt(e.e2)});
                break;
            }
            case ExprKind::TWhile: d = ev(E, k, {expr(*e.e1), expr(*e.e2), Value(e.normalWhile)}); break;
            case ExprKind::TMeta: {
                std::vector<Value> args;
                for (auto& c : e.metaArgs) args.push_back(constant(c));
                d = ev(E, k, {Value(e.name), arrayOf(args), expr(*e.e1)});
                break;
            }
            // Forms without a payload, such as discard, continue and break, are stored as the bare
            // enumerator.
            default: d = ev(E, k); break;
        }
        rt::Ref<rt::Anon> o(new rt::Anon());
        o->set("p", pos(e));
        o->set("t", type(e.t));
        o->set("e", d);
        return Value(o);
    }
    // Functions and variables are converted with the same map, so a variable listed in the tree
    // and used in a function body is one record. Every function needs its `ref` and `expr` set.
    Value tree(const ShaderTree& t) {
        rt::Ref<rt::Anon> o(new rt::Anon());
        o->set("name", t.name);
        std::vector<Value> funs;
        for (auto& f : t.funs) {
            rt::Ref<rt::Anon> x(new rt::Anon());
            x->set("ret", type(f->ret));
            x->set("kind", ev(f->kind));
            x->set("ref", var(*f->ref));
            x->set("expr", expr(*f->expr));
            std::vector<Value> args;
            for (auto& a : f->args) args.push_back(var(*a));
            x->set("args", arrayOf(args));
            funs.push_back(Value(x));
        }
        o->set("funs", arrayOf(funs));
        std::vector<Value> vs;
        for (auto& v : t.vars) vs.push_back(var(*v));
        o->set("vars", arrayOf(vs));
        return Value(o);
    }
    // Drops the parent links, the only cycles of the records.
    void breakCycles() {
        // A structure's record leads to its fields and theirs lead back through "parent". Removing
        // that entry opens the loop so that the records can be released. It also removes data the
        // Reader needs, so it must wait until the records have been serialised.
        for (auto& [v, o] : vars) o->remove("parent");
    }
};

// Rebuilds the typed tree, checking each value's type before using it. `vars` is keyed by the
// address of the record: two references to one record give one ShaderVar, while two equal but
// separate records give two.
struct Reader {
    std::unordered_map<const rt::Object*, rt::Ref<ShaderVar>> vars;

    static rt::Ref<rt::Anon> anon(const Value& v) {
        auto o = v.as<rt::Anon>();
        if (!o) bad();
        return o;
    }
    static rt::Ref<rt::Array> arr(const Value& v) {
        auto a = v.as<rt::Array>();
        if (!a) bad();
        return a;
    }
    static const rt::EnumValue& en(const Value& v, rt::EnumInfo& e) {
        auto x = v.as<rt::EnumValue>();
        // The enum itself is compared, not only the index, so a value of a different enum is
        // refused even if its index would fit.
        if (!x || x->info != &e) bad();
        return *x;
    }
    template <class E>
    static E small(const Value& v) {
        // The reverse of the Writer's cast: the index of the checked runtime value becomes the C++
        // enumerator.
        return E(en(v, rt::EnumLink<E>::info()).index);
    }
    static int num(const Value& v) {
        if (!v.isInt()) bad();
        return v.asInt();
    }
    // Null is accepted and stays a null string, since names and file names may be absent; other
    // non-string values fail.
    static rt::String str(const Value& v) {
        if (!v.isString() && !v.isNull()) bad();
        return v.isNull() ? rt::String() : v.asString();
    }
    // Guards against an enum value with too few parameters, so the positional reads below cannot
    // run past its end.
    static const Value& p(const rt::EnumValue& x, size_t i) {
        if (i >= x.params.size()) bad();
        return x.params[i];
    }

    Const constant(const Value& v) {
        auto& x = en(v, enums::constant());
        switch (x.index) {
            case 0: return Const::cnull();
            case 1:
                if (!p(x, 0).isBool()) bad();
                return Const::cbool(p(x, 0).asBool());
            case 2: return Const::cint(num(p(x, 0)));
            case 3:
                if (!p(x, 0).isNumber()) bad();
                return Const::cfloat(p(x, 0).asNumber());
            // The enum was checked by en(), which leaves only index 4, the string, for this
            // branch.
            default: return Const::cstring(str(p(x, 0)));
        }
    }
    Binop binop(const Value& v) {
        auto& x = en(v, enums::binop());
        if (BinopKind(x.index) != BinopKind::OpAssignOp) return Binop(BinopKind(x.index));
        auto& inner = en(p(x, 0), enums::binop());
        if (BinopKind(inner.index) == BinopKind::OpAssignOp) bad();  // a compound of a compound means nothing
        return Binop::assignOp(BinopKind(inner.index));
    }
    Type type(const Value& v) {
        // Types nest through arrays, structures and function signatures, so depth is checked here
        // as well as in expr().
        rt::checkStack();
        auto& x = en(v, enums::type());
        TypeKind k = TypeKind(x.index);
        switch (k) {
            case TypeKind::TVec: return Type::tvec(num(p(x, 0)), small<VecType>(p(x, 1)));
            case TypeKind::TBytes: return Type::bytes(num(p(x, 0)));
            case TypeKind::TChannel: return Type::channel(num(p(x, 0)));
            case TypeKind::TStruct: {
                // Built before the fields are read, so that they can name it as their parent.
                std::vector<rt::Ref<ShaderVar>> fs;
                for (auto& f : arr(p(x, 0))->items) fs.push_back(var(f));
                return Type::tstruct(std::move(fs));
            }
            case TypeKind::TFun: {
                std::vector<FunType> sigs;
                for (auto& s : arr(p(x, 0))->items) sigs.push_back(funType(s));
                return Type::tfun(std::move(sigs));
            }
            case TypeKind::TArray: {
                auto& s = en(p(x, 1), enums::sizeDecl());
                // Mirrors the Writer: 0 holds the number itself, any other index holds a variable,
                // resolved through the shared map.
                SizeDecl size = s.index == 0 ? SizeDecl::sconst(num(p(s, 0))) : SizeDecl::svar(var(p(s, 0)));
                return Type::array(type(p(x, 0)), size);
            }
            default: return Type(k);
        }
    }
    FunType funType(const Value& v) {
        auto o = anon(v);
        FunType s;
        s.ret = type(o->get("ret"));
        for (auto& a : arr(o->get("args"))->items) {
            auto ao = anon(a);
            s.args.push_back({str(ao->get("name")), type(ao->get("type"))});
        }
        return s;
    }
    VarQualifier qualifier(const Value& v) {
        auto& x = en(v, enums::varQualifier());
        QualKind k = QualKind(x.index);
        switch (k) {
            case QualKind::Const: {
                auto& m = p(x, 0);
                // A null maximum means a plain const; a number gives the bounded form.
                if (m.isNull()) return VarQualifier(QualKind::Const);
                return VarQualifier::constMax(num(m));
            }
            case QualKind::Name: return VarQualifier::named(str(p(x, 0)));
            case QualKind::Precision: return VarQualifier::precision(small<Prec>(p(x, 0)));
            case QualKind::Range:
                if (!p(x, 0).isNumber() || !p(x, 1).isNumber()) bad();
                return VarQualifier::range(p(x, 0).asNumber(), p(x, 1).asNumber());
            default: return VarQualifier(k);
        }
    }
    rt::Ref<ShaderVar> var(const Value& v) {
        auto o = anon(v);
        auto it = vars.find(o.get());
        if (it != vars.end()) return it->second;
        rt::Ref<ShaderVar> r(new ShaderVar());
        // Registered while still empty, because reading the type of a structure reads its fields,
        // and these look up this same record as their parent. They only take its address, so it
        // does not matter that its type is not set yet.
        vars.emplace(o.get(), r);
        r->name = str(o->get("name"));
        r->id = num(o->get("id"));
        r->kind = small<VarKind>(o->get("kind"));
        r->type = type(o->get("type"));
        auto qs = o->get("qualifiers");
        // A missing entry leaves `hasQualifiers` false; an empty list sets it and adds nothing.
        if (!qs.isNull()) {
            r->hasQualifiers = true;
            for (auto& q : arr(qs)->items) r->qualifiers.push_back(qualifier(q));
        }
        auto parent = o->get("parent");
        if (!parent.isNull()) r->parent = var(parent).get();  // owned by the structure that lists it
        return r;
    }
    ExprRef opt(const Value& v) { return v.isNull() ? ExprRef() : expr(v); }
    std::vector<ExprRef> list(const Value& v) {
        std::vector<ExprRef> l;
        for (auto& x : arr(v)->items) l.push_back(expr(x));
        return l;
    }
    // The index of "e" selects the node kind, and its parameters are then read by position as
    // Writer::expr stored them. Required children go through expr(), which fails on null, and
    // optional ones through opt(), which turns null into an empty reference.
    ExprRef expr(const Value& v) {
        rt::checkStack();
        auto o = anon(v);
        auto& x = en(o->get("e"), enums::exprDef());
        auto e = ShaderExpr::make(ExprKind(x.index), type(o->get("t")));
        auto pv = o->get("p");
        if (!pv.isNull()) {
            auto po = anon(pv);
            e->hasPos = true;
            // Both offsets must be integers once a position is present; the file name may still be
            // null.
            e->p = {num(po->get("min")), num(po->get("max")), str(po->get("file"))};
        }
        switch (e->kind) {
            case ExprKind::TConst: e->c = constant(p(x, 0)); break;
            case ExprKind::TVar: e->v = var(p(x, 0)); break;
            case ExprKind::TGlobal: e->g = small<TGlobal>(p(x, 0)); break;
            case ExprKind::TParenthesis: e->e1 = expr(p(x, 0)); break;
            case ExprKind::TBlock:
            case ExprKind::TArrayDecl: e->list = list(p(x, 0)); break;
            case ExprKind::TBinop:
                e->op = binop(p(x, 0));
                e->e1 = expr(p(x, 1));
                e->e2 = expr(p(x, 2));
                break;
            case ExprKind::TUnop:
                e->uop = small<Unop>(p(x, 0));
                e->e1 = expr(p(x, 1));
                break;
            case ExprKind::TVarDecl:
                e->v = var(p(x, 0));
                e->e1 = opt(p(x, 1));
                break;
            case ExprKind::TCall:
                e->e1 = expr(p(x, 0));
                e->list = list(p(x, 1));
                break;
            case ExprKind::TSwiz:
                e->e1 = expr(p(x, 0));
                for (auto& c : arr(p(x, 1))->items) e->regs.push_back(small<Component>(c));
                break;
            case ExprKind::TIf:
                e->e1 = expr(p(x, 0));
                e->e2 = expr(p(x, 1));
                e->e3 = opt(p(x, 2));
                break;
            case ExprKind::TReturn: e->e1 = opt(p(x, 0)); break;
            case ExprKind::TFor:
                e->v = var(p(x, 0));
                e->e1 = expr(p(x, 1));
                e->e2 = expr(p(x, 2));
                break;
            case ExprKind::TArray:
                e->e1 = expr(p(x, 0));
                e->e2 = expr(p(x, 1));
                break;
            case ExprKind::TSwitch:
                e->e1 = expr(p(x, 0));
                for (auto& c : arr(p(x, 1))->items) {
                    auto co = anon(c);
                    e->cases.push_back({list(co->get("values")), expr(co->get("expr"))});
                }
                // The third parameter goes back to `e2`, the place of the default branch.
                e->e2 = opt(p(x, 2));
                break;
            case ExprKind::TWhile:
                e->e1 = expr(p(x, 0));
                e->e2 = expr(p(x, 1));
                // The flag tells a while loop from a do-while loop, so a value that is not a
                // boolean is refused rather than converted.
                if (!p(x, 2).isBool()) bad();
                e->normalWhile = p(x, 2).asBool();
                break;
            case ExprKind::TMeta:
                e->name = str(p(x, 0));
                for (auto& c : arr(p(x, 1))->items) e->metaArgs.push_back(constant(c));
                e->e1 = expr(p(x, 2));
                break;
            // The kind alone describes the remaining forms, and any parameters they might carry
            // are not looked at.
            default: break;
        }
        return e;
    }
    // One map serves the functions and the variable list, so a variable first met in a function
    // body is found again, not copied, when the list is read. The order of both lists is kept.
    rt::Ref<ShaderTree> tree(const Value& v) {
        auto o = anon(v);
        rt::Ref<ShaderTree> t(new ShaderTree());
        t->name = str(o->get("name"));
        for (auto& fv : arr(o->get("funs"))->items) {
            auto fo = anon(fv);
            rt::Ref<ShaderFunction> f(new ShaderFunction());
            f->ret = type(fo->get("ret"));
            f->kind = small<FunctionKind>(fo->get("kind"));
            f->ref = var(fo->get("ref"));
            f->expr = expr(fo->get("expr"));
            for (auto& a : arr(fo->get("args"))->items) f->args.push_back(var(a));
            t->funs.push_back(f);
        }
        for (auto& vv : arr(o->get("vars"))->items) t->vars.push_back(var(vv));
        return t;
    }
};

}  // namespace

Value Serial::toValue(const ShaderTree& t) { return Writer().tree(t); }

rt::Ref<ShaderTree> Serial::fromValue(const Value& v) { return Reader().tree(v); }

rt::String Serial::write(const ShaderTree& t) {
    Writer w;
    Value v = w.tree(t);
    auto s = rt::create<Serializer>();
    // Enumerators are stored by number, which makes their order part of the stored format:
    // reordering an enum would give existing texts another meaning.
    s->useEnumIndex = true;
    // The references are also what lets the serialiser finish, as the records lead back to
    // themselves through "parent".
    s->useCache = true;  // every variable once, then by reference
    // The parent links are removed on both ways out, and a failure is passed on unchanged after
    // that.
    try {
        s->serialize(v);
    } catch (...) {
        w.breakCycles();
        throw;
    }
    // The text is already written at this point, so it still contains the parent links that the
    // Reader restores.
    w.breakCycles();
    return s->toString();
}

rt::Ref<ShaderTree> Serial::read(const rt::String& text) {
    auto u = rt::create<Unserializer>(text);
    // The enums named in the text are looked up through the runtime's registry.
    u->setResolver(Unserializer::registryResolver());
    u->allowOpenReferences = true;  // a structure's fields name it as their parent
    // The records read carry those parent cycles: empty them whatever happens.
    struct Clear {
        Unserializer& u;
        // Runs when read() is left, normally or by an exception, and so after fromValue has built
        // the tree from the records. `u` is declared before the guard and therefore outlives it.
        ~Clear() { u.clearCache(); }
    } clear{*u};
    return fromValue(u->unserialize());
}

}  // namespace hxsl
