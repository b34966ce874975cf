/*
 * Turns one tree holding a vertex and a fragment function into two trees, one for each stage. Both
 * bodies are walked first, counting the reads and writes of each variable in one record set per
 * stage; vars points at the set being filled and must be switched before checkExpr or get runs.
 * The counts then decide which variables need a copy, the checks run on the completed records, and
 * the fragment body is rebuilt with the replacements gathered in varMap. The given vertex function
 * and the variables are changed in place, while the fragment function is replaced by a new one.
 */
#include "hxsl/Splitter.h"

#include <algorithm>
#include <string>

#include "hxsl/Tools.h"
#include "rt/Error.h"

namespace hxsl {

using splitter::VarProps;
using ExprRef = rt::Ref<ShaderExpr>;

namespace {

// `to = from`, every node typed as the variable and placed at `at`.
ExprRef splitterAssign(const rt::Ref<ShaderVar>& to, const rt::Ref<ShaderVar>& from, const ShaderExpr& at) {
    auto a = placedAt(ShaderExpr::tvar(to), at);
    auto b = placedAt(ShaderExpr::tvar(from), at);
    return placedAt(ShaderExpr::binop(BinopKind::OpAssign, a, b, to->type), at);
}

// The variable an assignment writes: `v = e` and `v.xy = e` both give v, so a partial write counts
// as a write of the variable. Other left-hand sides give null.
ShaderVar* splitterTarget(const ShaderExpr& x) {
    if (x.kind == ExprKind::TVar) return x.v.get();
    if (x.kind == ExprKind::TSwiz && x.e1->kind == ExprKind::TVar) return x.e1->v.get();
    return nullptr;
}

// Adds one to a number in decimal digits. Names are numbered in text, so a name ending in more
// digits than a machine integer holds still gets the next number.
void splitterIncrement(std::string& digits) {
    // Turns trailing nines into zeros, then raises the digit before them: "199" becomes "200".
    // "99" runs out of digits and gets a leading one, "100".
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) digits.insert(digits.begin(), '1');
    else digits[i - 1]++;
}

}  // namespace

// Finds the record of v in the current stage or makes it. Making it also settles the name, so v
// may be renamed here. The returned reference survives later insertions, because std::map does not
// move its elements.
VarProps& Splitter::get(const rt::Ref<ShaderVar>& v) {
    auto it = vars->find(v->id);
    if (it != vars->end()) return it->second;
    VarProps& p = (*vars)[v->id];
    p.v = v;
    uniqueName(*v);
    return p;
}

// The existing body node is never edited: a copied or new block takes its place, so a holder of
// the old body sees it unchanged.
void Splitter::addExpr(ShaderFunction& f, const ExprRef& e) {
    if (f.expr->kind == ExprKind::TBlock) {
        auto b = f.expr->shallowCopy();
        b->list.push_back(e);
        f.expr = b;
    } else {
        auto b = ShaderExpr::block({f.expr, e}, Type());
        f.expr = placedAt(b, *f.expr);
    }
}

// varNames serves both stages, so a name taken in one is taken in the other. Globals, inputs and
// outputs keep their names and are not entered.
void Splitter::uniqueName(ShaderVar& v) {
    if (v.kind == VarKind::Global || v.kind == VarKind::Output || v.kind == VarKind::Input) return;
    v.parent = nullptr;
    auto it = varNames.find(v.name);
    if (it != varNames.end() && it->second != &v) {
        std::u16string_view s = v.name.view();
        size_t end = s.size();
        while (end > 0 && s[end - 1] >= u'0' && s[end - 1] <= u'9') end--;
        rt::String prefix = v.name.substr(0, int(end));
        // The value of the trailing digits (without leading zeros), or 2 when there are none.
        std::string num = "2";
        if (end < s.size()) {
            num = v.name.substr(int(end)).utf8();
            // "a007" gives the prefix "a" and the number "7", so "a7" is tried first and then
            // "a8". For "a00" one zero is kept, as the number must not be empty.
            size_t zeros = num.find_first_not_of('0');
            num.erase(0, zeros == std::string::npos ? num.size() - 1 : zeros);
        }
        while (varNames.count(prefix + rt::String(num))) splitterIncrement(num);
        v.name = prefix + rt::String(num);
    }
    varNames[v.name] = &v;
}

void Splitter::checkExpr(const ShaderExpr& e) {
    switch (e.kind) {
        case ExprKind::TVar: {
            VarProps& r = get(e.v);
            // No write has been met so far in walk order, so the value read must come from
            // elsewhere; checkVar rejects this for locals.
            if (r.write == 0) r.requireInit = true;
            r.read++;
            return;
        }
        case ExprKind::TBinop: {
            ShaderVar* t = splitterTarget(*e.e1);
            if (!t) break;
            if (e.op.kind == BinopKind::OpAssign) {
                get(rt::Ref<ShaderVar>(t)).write++;
                checkExpr(*e.e2);
                return;
            }
            // A compound assignment uses the old value, so it counts as a read as well as a write.
            if (e.op.kind == BinopKind::OpAssignOp) {
                VarProps& r = get(rt::Ref<ShaderVar>(t));
                if (r.write == 0) r.requireInit = true;
                r.read++;
                r.write++;
                checkExpr(*e.e2);
                return;
            }
            break;
        }
        case ExprKind::TVarDecl: {
            get(e.v).local = true;
            // The initialiser is walked before its write is counted. A declaration without one
            // counts no write, so a read that follows sets requireInit.
            if (e.e1) {
                checkExpr(*e.e1);
                get(e.v).write++;
            }
            return;
        }
        case ExprKind::TFor: {
            // The iterated expression comes first, as the loop variable has no value there; the
            // write is counted before the body, which may read it.
            checkExpr(*e.e1);
            VarProps& r = get(e.v);
            r.local = true;
            r.write++;
            checkExpr(*e.e2);
            return;
        }
        default: break;
    }
    Tools::iter(e, [this](const ExprRef& x) { checkExpr(*x); });
}

void Splitter::checkVar(const VarProps& inf, bool vertex, const Records& vvars, const ShaderPos* p) {
    const ShaderVar& v = *inf.v;
    if (v.kind == VarKind::Local && inf.requireInit)
        Error::t("Variable " + v.name + " is used without being initialized", p);
    if (!vertex && v.kind == VarKind::Var) {
        auto it = vvars.find(v.id);
        if (it == vvars.end() || it->second.write == 0) Error::t("Varying " + v.name + " is not written by vertex shader", p);
    }
}

ExprRef Splitter::mapVars(const ExprRef& e) {
    if (e->kind == ExprKind::TVar) {
        auto it = varMap.find(e->v.get());
        if (it != varMap.end()) {
            auto r = ShaderExpr::tvar(it->second);
            r->t = e->t;
            return placedAt(r, *e);
        }
    }
    // Tools::map builds new nodes, so the fragment function given to split is not altered.
    return Tools::map(*e, [this](const ExprRef& x) { return mapVars(x); });
}

Splitter::Result Splitter::split(const ShaderTree& s) {
    Records vvars, fvars;
    varNames.clear();
    rt::Ref<ShaderFunction> vfun, ffun;
    for (auto& f : s.funs) {
        if (f->kind == FunctionKind::Vertex) {
            vfun = f;
            vars = &vvars;
        } else if (f->kind == FunctionKind::Fragment) {
            ffun = f;
            vars = &fvars;
        } else {
            rt::throwError("assert");
        }
        checkExpr(*f->expr);
    }
    if (!vfun || !ffun) rt::throwError("assert");
    varMap.clear();
    // The vertex body is replaced as statements are appended: keep the original for positions.
    rt::Ref<ShaderExpr> vbody = vfun->expr;
    const ShaderExpr& vpos = *vbody;

    // get(nv) adds records to vvars, so the loop runs over those present now. Their addresses stay
    // valid while the map grows.
    std::vector<VarProps*> snapshot;
    for (auto& [id, inf] : vvars) snapshot.push_back(&inf);
    for (VarProps* inf : snapshot) {
        rt::Ref<ShaderVar> v = inf->v;
        // Use by the fragment code decides the kind: a shared variable is a varying, one seen only
        // by the vertex code is a local.
        if (v->kind == VarKind::Var || v->kind == VarKind::Local) v->kind = fvars.count(v->id) ? VarKind::Var : VarKind::Local;
        if ((v->kind == VarKind::Output || v->kind == VarKind::Var) && (inf->read > 0 || inf->write > 1)) {
            // The vertex code works on a local and hands its final value over once, at the end.
            auto nv = ShaderVar::make(Tools::allocVarId(), v->name, v->type, v->kind);
            vars = &vvars;
            get(nv);
            v->kind = VarKind::Local;
            auto stmt = splitterAssign(nv, v, vpos);
            addExpr(*vfun, stmt);
            vars = &vvars;
            // Counts the appended copy too: nv gets the write that checkVar looks for, and a v
            // that was never written gets requireInit.
            checkExpr(*stmt);
            if (nv->kind == VarKind::Var) {
                varMap[v.get()] = nv;
                auto old = fvars.find(v->id);
                // The fragment's counts move to the record of nv, which it will read from now on;
                // the record of v goes, or the fragment tree would list both.
                VarProps np;
                np.v = nv;
                if (old != fvars.end()) {
                    np.read = old->second.read;
                    np.write = old->second.write;
                    fvars.erase(old);
                }
                fvars[nv->id] = np;
            }
        }
    }

    std::vector<VarProps> aside;
    std::vector<ExprRef> decls;
    rt::Ref<ShaderExpr> fbody = ffun->expr;
    const ShaderExpr& fpos = *fbody;
    for (auto& [id, inf] : fvars) {
        rt::Ref<ShaderVar> v = inf.v;
        if (v->kind == VarKind::Input) {
            // An attribute read by the fragment code travels as a varying.
            auto nv = ShaderVar::make(Tools::allocVarId(), v->name, v->type, VarKind::Var);
            uniqueName(*nv);
            vars = &vvars;
            get(v).read++;
            // The appended copy is not walked by checkExpr, so its read of v and its write of nv
            // are entered by hand.
            VarProps& w = vvars[nv->id];
            w.v = nv;
            w.write = 1;
            VarProps r;
            r.v = nv;
            r.read = 1;
            aside.push_back(r);
            addExpr(*vfun, splitterAssign(nv, v, vpos));
            varMap[v.get()] = nv;
            // Keeps the attribute itself out of the fragment tree's variable list.
            inf.local = true;
        } else if (v->kind == VarKind::Var && inf.write > 0) {
            // A varying the fragment code changes is copied into a local first.
            auto nv = ShaderVar::make(Tools::allocVarId(), v->name, v->type, VarKind::Local);
            uniqueName(*nv);
            auto read = placedAt(ShaderExpr::tvar(v), fpos);
            // This declaration does not pass through mapVars, which would turn its read of the
            // varying into a read of the local being declared.
            decls.push_back(placedAt(ShaderExpr::varDecl(nv, read), fpos));
            varMap[v.get()] = nv;
        }
    }
    for (auto& r : aside) fvars[r.v->id] = r;

    const ShaderPos* vp = vpos.hasPos ? &vpos.p : nullptr;
    const ShaderPos* fp = fpos.hasPos ? &fpos.p : nullptr;
    for (auto& [id, inf] : vvars) checkVar(inf, true, vvars, vp);
    for (auto& [id, inf] : fvars) checkVar(inf, false, vvars, fp);

    // A varying can be replaced twice: v by its vertex copy nv, then nv by a fragment local.
    // mapVars looks up once, so v is pointed straight at the local. Chains are no longer than
    // these two links.
    for (auto& [k, r] : varMap) {
        auto it = varMap.find(r.get());
        if (it != varMap.end()) r = it->second;
    }

    auto nf = rt::create<ShaderFunction>();
    nf->ret = ffun->ret;
    nf->ref = ffun->ref;
    nf->kind = ffun->kind;
    nf->args = ffun->args;
    auto body = mapVars(ffun->expr);
    if (body->kind == ExprKind::TBlock) {
        // Inserting at the front reverses the declarations, which is harmless because each reads
        // only its own varying.
        for (auto& d : decls) body->list.insert(body->list.begin(), d);
    } else {
        std::vector<ExprRef> l = decls;
        l.push_back(body);
        body = placedAt(ShaderExpr::block(l, Type()), *body);
    }
    nf->expr = body;

    // Selects by the local flag, not by kind: a varying that became a Local above has no
    // declaration in the body and must still be listed.
    auto list = [](const Records& recs) {
        std::vector<rt::Ref<ShaderVar>> out;
        for (auto& [id, inf] : recs)
            if (!inf.local) out.push_back(inf.v);
        std::sort(out.begin(), out.end(), [](const rt::Ref<ShaderVar>& a, const rt::Ref<ShaderVar>& b) { return a->id < b->id; });
        return out;
    };
    Result r;
    r.vertex = rt::create<ShaderTree>();
    r.vertex->name = "vertex";
    r.vertex->vars = list(vvars);
    r.vertex->funs = {vfun};
    r.fragment = rt::create<ShaderTree>();
    r.fragment->name = "fragment";
    r.fragment->vars = list(fvars);
    r.fragment->funs = {nf};
    return r;
}

}  // namespace hxsl
