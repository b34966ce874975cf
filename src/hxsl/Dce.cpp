/*
 * Builds a dependency graph from both stages with check and link, floods it from the kept
 * variables with markRec, and has mapExpr make pruned copies of the function bodies. checkBranches
 * then searches those copies for conditions that survived; if one makes another variable a root,
 * marking and pruning run again. The passes share `used`, keyed by variable id, and `channelVars`,
 * indexed by channel number, so both must be filled by check before mapExpr consults them. The
 * trees themselves change only at the end of dce, when the bodies are replaced and unused
 * variables dropped.
 */
#include "hxsl/Dce.h"

#include <algorithm>

#include "hxsl/Tools.h"

namespace hxsl {

using dce::VarDeps;
using ExprRef = rt::Ref<ShaderExpr>;

namespace {

// Tracking is per variable, not per component: a write to `v.xy` counts as a write to `v`. Null
// for any other target, which callers then treat as an ordinary expression.
ShaderVar* dceTarget(const ShaderExpr& x) {
    if (x.kind == ExprKind::TVar) return x.v.get();
    if (x.kind == ExprKind::TSwiz && x.e1->kind == ExprKind::TVar) return x.e1->v.get();
    return nullptr;
}

bool dceIsAssign(const ShaderExpr& e) {
    return e.kind == ExprKind::TBinop && (e.op.kind == BinopKind::OpAssign || e.op.kind == BinopKind::OpAssignOp);
}

bool dceIsChannelRead(const ShaderExpr& e) {
    return e.kind == ExprKind::TCall && e.e1->kind == ExprKind::TGlobal && e.e1->g == TGlobal::ChannelRead &&
           e.list.size() == 3;
}

void dcePushUnique(Dce::Deps& l, VarDeps* d) {
    if (std::find(l.begin(), l.end(), d) == l.end()) l.push_back(d);
}

// A removed statement: the null constant, typed and placed as given.
ExprRef dceRemoved(const Type& t, const ShaderExpr& at) {
    return placedAt(ShaderExpr::tconst(Const::cnull(), t), at);
}

}  // namespace

VarDeps* Dce::get(const rt::Ref<ShaderVar>& v) {
    // The map owns each record through a unique_ptr, so the raw pointers held in Deps lists and in
    // `deps` stay valid while the map grows, until dce clears it.
    auto& d = used[v->id];
    if (!d) {
        d = std::make_unique<VarDeps>();
        d->v = v;
    }
    return d.get();
}

// Edges run from the written variable to the one read. A null entry in writeTo stands for no
// variable and makes v a root instead.
void Dce::link(const rt::Ref<ShaderVar>& v, const Deps& writeTo) {
    VarDeps* d = get(v);
    for (VarDeps* w : writeTo) {
        if (!w) {
            // markAsKeep is raised only when a flag really changes; this lets the loop in dce end,
            // as each further round needs a new root.
            if (!d->keep) {
                d->keep = true;
                markAsKeep = true;
            }
        } else {
            w->deps[v->id] = d;
        }
    }
}

// writeTo holds the variables that receive the value of e, and isAffected collects those assigned
// inside it. For `a = b * c`, a is pushed on writeTo and the walk of the right side gives a the
// dependencies b and c.
void Dce::check(const ShaderExpr& e, Deps& writeTo, Deps& isAffected) {
    switch (e.kind) {
        case ExprKind::TVar: link(e.v, writeTo); return;
        case ExprKind::TBlock: {
            // Only the last expression is the block's value, so reads in earlier statements matter
            // only through the assignments they feed.
            Deps noWrite;
            for (size_t i = 0; i < e.list.size(); i++) {
                if (i + 1 < e.list.size()) check(*e.list[i], noWrite, isAffected);
                else check(*e.list[i], writeTo, isAffected);
            }
            return;
        }
        case ExprKind::TBinop:
            if (dceIsAssign(e)) {
                if (ShaderVar* t = dceTarget(*e.e1)) {
                    VarDeps* d = get(rt::Ref<ShaderVar>(t));
                    // Outer targets stay on the list during the walk: in `x = (y = z)` both x and
                    // y come to depend on z. Push and pop must stay paired, as the list is shared
                    // with the caller.
                    writeTo.push_back(d);
                    check(*e.e2, writeTo, isAffected);
                    writeTo.pop_back();
                    dcePushUnique(isAffected, d);
                    return;
                }
            }
            break;
        case ExprKind::TVarDecl:
            if (e.e1) {
                writeTo.push_back(get(e.v));
                check(*e.e1, writeTo, isAffected);
                writeTo.pop_back();
            }
            return;
        case ExprKind::TCall:
            if (dceIsChannelRead(e) && e.list[0]->kind == ExprKind::TVar && e.list[2]->kind == ExprKind::TConst) {
                check(*e.list[1], writeTo, isAffected);
                int cid = e.list[2]->c.i;
                if (cid >= 0 && size_t(cid) >= channelVars.size()) channelVars.resize(size_t(cid) + 1);
                // The first variable read under a channel number becomes that channel's variable,
                // and later reads with the same number link to it whatever they name. A first read
                // of channel 2 grows the list to three slots, leaving 0 and 1 null.
                if (cid >= 0 && !channelVars[size_t(cid)]) {
                    channelVars[size_t(cid)] = e.list[0]->v;
                    link(e.list[0]->v, writeTo);
                } else if (cid >= 0) {
                    link(channelVars[size_t(cid)], writeTo);
                }
                return;
            }
            break;
        case ExprKind::TIf: {
            Deps affect;
            check(*e.e2, writeTo, affect);
            if (e.e3) check(*e.e3, writeTo, affect);
            // The branches go first, since whatever they write also depends on the condition: `if
            // (c) x = y` gives x both y and c. Targets waiting for the value of the if are
            // appended after position n, so that only real writes are reported outwards.
            size_t n = affect.size();
            for (VarDeps* w : writeTo)
                if (std::find(affect.begin(), affect.end(), w) == affect.end()) affect.push_back(w);
            check(*e.e1, affect, isAffected);
            for (size_t i = 0; i < n; i++) dcePushUnique(isAffected, affect[i]);
            return;
        }
        case ExprKind::TFor: {
            Deps affect;
            check(*e.e2, writeTo, affect);
            // The iterated expression decides how often the body runs, so each variable the body
            // assigns depends on what it reads.
            check(*e.e1, affect, isAffected);
            for (VarDeps* d : affect) dcePushUnique(isAffected, d);
            return;
        }
        default: break;
    }
    Tools::iter(e, [&](const ExprRef& x) { check(*x, writeTo, isAffected); });
}

void Dce::markRec(VarDeps* d) {
    // Also stops the recursion on cycles, such as `x = y` and `y = x`.
    if (d->used) return;
    d->used = true;
    for (auto& [id, x] : d->deps) markRec(x);
}

// isVar tells whether the value of e is needed. Pruning a body relies on `used` being fully marked
// for this round.
ExprRef Dce::mapExpr(const ExprRef& e, bool isVar) {
    switch (e->kind) {
        case ExprKind::TBlock: {
            std::vector<ExprRef> kept;
            for (size_t i = 0; i < e->list.size(); i++) {
                bool v = isVar && i + 1 == e->list.size();
                auto s = mapExpr(e->list[i], v);
                // An expression whose value is needed stays even without side effects; removed
                // statements are null constants and fall out here.
                if (v || Tools::hasSideEffect(*s)) kept.push_back(s);
            }
            auto r = e->shallowCopy();
            r->list = std::move(kept);
            return r;
        }
        case ExprKind::TBinop:
            if (dceIsAssign(*e))
                if (ShaderVar* t = dceTarget(*e->e1))
                    if (!get(rt::Ref<ShaderVar>(t))->used) return dceRemoved(e->t, *e);
            break;
        case ExprKind::TVarDecl:
            if (!get(e->v)->used) return dceRemoved(e->t, *e);
            break;
        case ExprKind::TCall:
            if (dceIsChannelRead(*e) && e->list[2]->kind == ExprKind::TConst && e->list[2]->c.kind == ConstKind::CInt) {
                int cid = e->list[2]->c.i;
                if (cid >= 0 && size_t(cid) < channelVars.size() && channelVars[size_t(cid)]) {
                    auto callee = ShaderExpr::tglobal(TGlobal::Texture2D, Type());
                    // The texture is the variable registered for the channel, not the call's own
                    // first argument, because only the registered one was linked.
                    auto chan = ShaderExpr::tvar(channelVars[size_t(cid)]);
                    auto r = ShaderExpr::call(callee, {chan, e->list[1]}, Type());
                    for (ShaderExpr* x : {callee.get(), chan.get(), r.get()}) {
                        x->hasPos = e->hasPos;
                        x->p = e->p;
                    }
                    return r;
                }
            }
            break;
        case ExprKind::TIf: {
            auto c = mapExpr(e->e1, true);
            auto a = mapExpr(e->e2, isVar);
            ExprRef b = e->e3 ? mapExpr(e->e3, isVar) : nullptr;
            if (isVar || Tools::hasSideEffect(*a) || (b && Tools::hasSideEffect(*b))) {
                auto r = ShaderExpr::tif(c, a, b);
                r->t = c->t;
                r->hasPos = c->hasPos;
                r->p = c->p;
                return r;
            }
            return dceRemoved(c->t, *c);
        }
        case ExprKind::TFor: {
            auto it = mapExpr(e->e1, true);
            auto body = mapExpr(e->e2, false);
            if (!Tools::hasSideEffect(*body)) return dceRemoved(e->t, *e);
            auto r = e->shallowCopy();
            r->e1 = it;
            r->e2 = body;
            return r;
        }
        default: break;
    }
    // Operands of the remaining kinds are mapped as needed values.
    return Tools::map(*e, [this](const ExprRef& x) { return mapExpr(x, true); });
}

void Dce::checkBranches(const ShaderExpr& e) {
    if (e.kind == ExprKind::TIf) {
        // The null marker makes link keep each variable the condition reads, even if no output
        // depends on it.
        Deps marker{nullptr}, none;
        check(*e.e1, marker, none);
    }
    Tools::iter(e, [this](const ExprRef& x) { checkBranches(*x); });
}

Dce::Result Dce::dce(const rt::Ref<ShaderTree>& vertex, const rt::Ref<ShaderTree>& fragment) {
    used.clear();
    channelVars.clear();
    Deps inputs;
    for (auto& v : vertex->vars) {
        // Registering each declared variable, even one no code mentions, lets the final erase find
        // it unused.
        VarDeps* d = get(v);
        if (v->kind == VarKind::Input) inputs.push_back(d);
        if (v->kind == VarKind::Output) d->keep = true;
    }
    for (auto& v : fragment->vars)
        if (v->kind == VarKind::Output) get(v)->keep = true;
        else get(v);
    for (auto* t : {vertex.get(), fragment.get()})
        for (auto& f : t->funs) {
            Deps w, a;
            check(*f->expr, w, a);
        }
    std::vector<ExprRef> bodies;
    for (;;) {
        for (auto& [id, d] : used)
            if (d->keep) markRec(d.get());
        while (inputs.size() > 1 && !inputs.back()->used) inputs.pop_back();
        for (VarDeps* d : inputs) markRec(d);
        bodies.clear();
        // Each round starts from the unpruned f->expr, so code dropped earlier returns once its
        // variable is marked; `used` flags are never reset between rounds.
        for (auto* t : {vertex.get(), fragment.get()})
            for (auto& f : t->funs) bodies.push_back(mapExpr(f->expr, false));
        markAsKeep = false;
        for (auto& b : bodies) checkBranches(*b);
        if (!markAsKeep) break;
    }
    size_t k = 0;
    // Must walk stages and functions in the same order as the loop that filled bodies, since k is
    // the only link between them.
    for (auto* t : {vertex.get(), fragment.get()})
        for (auto& f : t->funs) f->expr = bodies[k++];
    for (auto* t : {vertex.get(), fragment.get()}) {
        auto& vs = t->vars;
        vs.erase(std::remove_if(vs.begin(), vs.end(),
                                [&](const rt::Ref<ShaderVar>& v) {
                                    auto it = used.find(v->id);
                                    return it != used.end() && !it->second->used;
                                }),
                 vs.end());
    }
    return {fragment, vertex};
}

}  // namespace hxsl
