/*
 * Links several shader trees into one tree with a vertex and a fragment function. link merges the
 * variables of the trees through allocVar, then cuts the functions into segments, whose bodies
 * mapExprVar rewrites to the merged variables while it notes what they read and write. Working
 * back from the outputs, buildDependency and initDependencies join a segment to the writers of
 * what it reads, and collect puts the segments in running order for each stage. Segments that
 * aren't reached are left out. The maps and lists serve one link call and are emptied at its
 * start.
 */
#include "hxsl/Linker.h"

#include <algorithm>
#include <functional>

#include "hxsl/SharedShader.h"
#include "hxsl/Tools.h"
#include "rt/Error.h"

namespace hxsl {

using linker::AllocatedVar;
using linker::ShaderInfos;
using ExprRef = rt::Ref<ShaderExpr>;

int Linker::UID = 0;

namespace {

rt::String linkerKindName(VarKind k) { return rt::EnumLink<VarKind>::info().ctor(int(k)).name; }

const ShaderPos* linkerPos(const ShaderExpr* e) { return e && e->hasPos ? &e->p : nullptr; }

bool linkerKeptApart(const ShaderVar& v) {
    return (v.kind == VarKind::Param && !Tools::hasQualifier(v, VarQualifier(QualKind::Shared))) ||
           v.kind == VarKind::Function || (v.kind == VarKind::Var && Tools::hasQualifier(v, VarQualifier(QualKind::Private)));
}

bool linkerHas(const std::vector<rt::Ref<ShaderVar>>& l, const ShaderVar* v) {
    for (auto& x : l)
        if (x.get() == v) return true;
    return false;
}

void linkerAddDep(ShaderInfos* s, ShaderInfos* d) {
    if (std::find(s->deps.begin(), s->deps.end(), d) == s->deps.end()) s->deps.push_back(d);
}

}  // namespace

void Linker::error(const rt::String& msg, const ShaderPos* pos) { Error::t(msg, pos); }

// Returns the merged variable for v, making it on first sight. The key is the path of names, such
// as output.color; a second variable with the same key either joins the entry or gets a numbered
// key. Calling it again with the same v gives the same result, which link and mapExprVar rely on.
AllocatedVar* Linker::allocVar(const rt::Ref<ShaderVar>& v, const ShaderPos* p, rt::String path, AllocatedVar* parent) {
    // A field met on its own has its structure allocated first. The path is then rebuilt from the
    // merged parents, so a renamed structure passes its new name on to its fields.
    if (!parent && v->parent) {
        parent = allocVar(rt::Ref<ShaderVar>(v->parent), p);
        path = rt::String();
        for (AllocatedVar* a = parent; a; a = a->parent) path = path.isNull() ? a->v->name : a->v->name + "." + path;
    }
    rt::String key = path.isNull() ? v->name : path + "." + v->name;
    if (v->hasQualifiers)
        for (auto& q : v->qualifiers)
            if (q.kind == QualKind::Name) key = q.name;
    rt::String name = v->name;
    auto found = varMap.find(key);
    if (found != varMap.end()) {
        AllocatedVar* a = found->second;
        if (linkerHas(a->merged, v.get())) return a;
        const ShaderVar& av = *a->v;
        if (linkerKeptApart(*v) || linkerKeptApart(av) || (v->kind == VarKind::Param && av.kind == VarKind::Param)) {
            // Tries key2, key3 and so on. A taken key is the answer if this very v is in it from
            // an earlier call; otherwise the search goes on. With "color" and "color2" held by
            // others, v becomes color3 in both key and name.
            for (int k = 2;; k++) {
                rt::String k2 = key + rt::String(std::to_string(k));
                auto it = varMap.find(k2);
                if (it != varMap.end()) {
                    if (linkerHas(it->second->merged, v.get())) return it->second;
                    continue;
                }
                key = k2;
                name = name + rt::String(std::to_string(k));
                break;
            }
        } else {
            // Recorded before mergeVar runs: mergeVar may allocate a missing field of v, which
            // comes back here for the parent v and must find it already merged, or the two would
            // call each other without end.
            a->merged.push_back(v);
            owner_[v.get()] = a;
            mergeVar(key, v, a->v, p);
            return a;
        }
    }
    auto nv = ShaderVar::make(int(allVars.size()) + 1, name, v->type, v->kind);
    nv->hasQualifiers = v->hasQualifiers;
    nv->qualifiers = v->qualifiers;
    nv->parent = parent ? parent->v.get() : nullptr;
    auto a = std::make_unique<AllocatedVar>();
    a->id = nv->id;
    a->v = nv;
    a->merged = {v};
    a->path = key;
    a->parent = parent;
    a->instanceIndex = curInstance;
    AllocatedVar* r = a.get();
    allVars.push_back(std::move(a));
    varMap[key] = r;
    owner_[v.get()] = r;
    if (v->type.kind == TypeKind::TStruct) {
        std::vector<rt::Ref<ShaderVar>> fields;
        for (auto& f : v->type.fields()) fields.push_back(allocVar(f, p, key, r)->v);
        nv->type = Type::tstruct(std::move(fields));
    }
    return r;
}

// Checks that v agrees with target and adds to target what it lacks. Structures are merged field
// by field, matched by name; other types must be equal. Kinds aren't compared when either side is
// Local.
void Linker::mergeVar(const rt::String& path, const rt::Ref<ShaderVar>& v, const rt::Ref<ShaderVar>& target,
                      const ShaderPos* p) {
    if (v->kind == VarKind::Param || v->kind == VarKind::Function) rt::throwError("assert");
    if (v->kind != target->kind && v->kind != VarKind::Local && target->kind != VarKind::Local)
        error("'" + path + "' kind does not match : " + linkerKindName(v->kind) + " should be " +
                  linkerKindName(target->kind),
              p);
    if (v->type.kind == TypeKind::TStruct && target->type.kind == TypeKind::TStruct) {
        for (auto& f : v->type.fields()) {
            rt::Ref<ShaderVar> match;
            for (auto& tf : target->type.fields())
                if (tf->name == f->name) match = tf;
            if (!match) {
                auto fields = target->type.fields();
                fields.push_back(allocVar(f, p)->v);
                target->type = Type::tstruct(std::move(fields));
            } else {
                mergeVar(path + "." + match->name, f, match, p);
            }
        }
    } else if (!(v->type == target->type)) {
        error("'" + path + "' type does not match : " + Tools::toString(v->type) + " should be " +
                  Tools::toString(target->type),
              p);
    }
}

// One copy is kept per id, so a declaration and its reads share one object, and a rename in
// uniqueLocals reaches them together.
rt::Ref<ShaderVar> Linker::localCopy(const rt::Ref<ShaderVar>& v) {
    // Locals are this link's own copies (same id), so renaming them leaves the instances' trees alone.
    auto it = localCopies_.find(v->id);
    if (it != localCopies_.end()) return it->second;
    auto c = ShaderVar::make(v->id, v->name, v->type, v->kind);
    c->hasQualifiers = v->hasQualifiers;
    c->qualifiers = v->qualifiers;
    localCopies_[v->id] = c;
    return c;
}

ExprRef Linker::mapExprVar(const ExprRef& e) {
    auto isVarTarget = [&](const ShaderExpr& x) -> ShaderVar* {
        if (x.kind == ExprKind::TVar) return x.v.get();
        if (x.kind == ExprKind::TSwiz && x.e1->kind == ExprKind::TVar) return x.e1->v.get();
        return nullptr;
    };
    switch (e->kind) {
        case ExprKind::TVar: {
            if (locals.count(e->v->id)) {
                auto r = e->shallowCopy();
                r->v = localCopy(e->v);
                return r;
            }
            AllocatedVar* a = allocVar(e->v, linkerPos(e.get()));
            // A variable the segment has already written isn't noted as a read, since its value
            // comes from the segment itself; the order in which the tree is walked therefore
            // matters. Reading a Var from elsewhere fixes a segment without a stage to the
            // fragment stage.
            if (curShader && !curShader->write.count(a->id)) {
                curShader->read[a->id] = a;
                if (!curShader->vertex.has_value() && a->v->kind == VarKind::Var) curShader->vertex = false;
            }
            return placedAt(ShaderExpr::tvar(a->v), *e);
        }
        case ExprKind::TBinop: {
            bool assign = e->op.kind == BinopKind::OpAssign, assignOp = e->op.kind == BinopKind::OpAssignOp;
            if (!assign && !assignOp) break;
            ShaderVar* tv = isVarTarget(*e->e1);
            if (!tv || locals.count(tv->id)) break;
            rt::Ref<ShaderVar> target(tv);
            // A plain write to a whole variable needs no old value, so the left side isn't mapped
            // as a read. The right side goes first, so in a = a + 1 the a on the right is still
            // noted as read.
            if (assign && e->e1->kind == ExprKind::TVar) {
                auto rhs = mapExprVar(e->e2);
                AllocatedVar* a = allocVar(target, linkerPos(e->e1.get()));
                if (curShader) curShader->write[a->id] = a;
                auto lhs = placedAt(ShaderExpr::tvar(a->v), *e);
                return placedAt(ShaderExpr::binop(e->op, lhs, rhs, e->t), *e);
            }
            // c.x = 1 keeps the other components and c += 1 uses the old value, so the left side
            // is mapped as an ordinary expression and counts as a read.
            auto lhs = mapExprVar(e->e1);
            auto rhs = mapExprVar(e->e2);
            AllocatedVar* a = allocVar(target, linkerPos(lhs.get()));
            if (curShader) curShader->write[a->id] = a;
            return placedAt(ShaderExpr::binop(e->op, lhs, rhs, e->t), *e);
        }
        case ExprKind::TDiscard:
            if (curShader) {
                // Discard exists in the fragment stage alone. hasDiscard keeps the segment in the
                // program even when nothing reads what it writes.
                curShader->vertex = false;
                curShader->hasDiscard = true;
            }
            break;
        case ExprKind::TVarDecl:
        case ExprKind::TFor: {
            // Entered before the children are mapped, so that reads of a loop variable in the
            // loop's body are taken as local.
            locals.insert(e->v->id);
            auto r = Tools::map(*e, [this](const ExprRef& x) { return mapExprVar(x); });
            r->v = localCopy(e->v);
            return r;
        }
        default: break;
    }
    return Tools::map(*e, [this](const ExprRef& x) { return mapExprVar(x); });
}

ShaderInfos* Linker::addShader(const rt::String& name, std::optional<bool> vertex, const ExprRef& body, int priority) {
    auto s = std::make_unique<ShaderInfos>();
    s->uid = UID++;
    s->name = name;
    s->vertex = vertex;
    s->priority = priority;
    curShader = s.get();
    s->body = mapExprVar(body);
    curShader = nullptr;
    ShaderInfos* r = s.get();
    shaders.push_back(std::move(s));
    return r;
}

// Negative when s1 goes first: the higher priority leads, and on a tie the older segment. Low
// priorities run early, so the sorted list goes from the last code to the first.
int Linker::sortByPriorityDesc(const ShaderInfos* s1, const ShaderInfos* s2) {
    if (s1->priority == s2->priority) return s1->uid - s2->uid;
    return s2->priority - s1->priority;
}

// Adds the segments that supply r to s. The list is sorted from late to early code, so if s also
// writes r, only writers behind s count. The walk ends at the first writer that doesn't read r
// itself: for c = t followed by c *= 2, the second is added first, then the first, and there it
// stops.
void Linker::buildDependency(ShaderInfos* s, AllocatedVar* r, bool isWritten) {
    bool found = !isWritten;
    for (auto& up : shaders) {
        ShaderInfos* w = up.get();
        if (w == s) {
            found = true;
            continue;
        }
        if (!found || !w->write.count(r->id)) continue;
        if (s->vertex == true) {
            if (w->vertex == false) continue;
            if (!w->vertex.has_value()) w->vertex = true;
        }
        linkerAddDep(s, w);
        initDependencies(w);
        if (!w->read.count(r->id)) return;
    }
    // Reached when no writer set r without reading it. Other kinds may get their value from
    // outside the code, but a Var has no other source.
    if (r->v->kind == VarKind::Var)
        error("Variable " + r->path + " required by " + s->name + " is missing initializer", nullptr);
}

void Linker::initDependencies(ShaderInfos* s) {
    if (s->hasDeps) return;
    // Set before the recursion, so that segments which need each other don't recurse for ever;
    // collect reports such a loop.
    s->hasDeps = true;
    for (auto& [id, r] : s->read) buildDependency(s, r, s->write.count(id) > 0);
    if (!s->vertex.has_value()) {
        for (ShaderInfos* d : s->deps)
            if (d->vertex == false) {
                s->vertex = false;
                break;
            }
    }
    if (s->vertex == true)
        for (ShaderInfos* d : s->deps)
            if (!d->vertex.has_value()) d->vertex = true;
}

// Depth first: what a segment needs is put out before the segment. link calls this for the vertex
// stage and then for the fragment stage; marked holds the last pass that came by, so a pass
// handles a segment once. If onStack is still set when a segment is met, it was reached from
// itself, which is a loop.
void Linker::collect(ShaderInfos* cur, std::vector<ShaderInfos*>& out, bool vertex) {
    if (cur->onStack) error("Loop in shader dependencies (" + cur->name + ")", nullptr);
    if (cur->marked == vertex) return;
    cur->marked = vertex;
    cur->onStack = true;
    std::vector<ShaderInfos*> deps = cur->deps;
    std::stable_sort(deps.begin(), deps.end(),
                     [](const ShaderInfos* a, const ShaderInfos* b) { return sortByPriorityDesc(a, b) < 0; });
    for (ShaderInfos* d : deps) collect(d, out, vertex);
    if (!cur->vertex.has_value()) cur->vertex = vertex;
    if (cur->vertex == vertex) out.push_back(cur);
    cur->onStack = false;
}

void Linker::uniqueLocals(const ShaderExpr& e, std::unordered_set<rt::String>& names) {
    switch (e.kind) {
        case ExprKind::TBlock: {
            std::unordered_set<rt::String> inner = names;
            for (auto& x : e.list) uniqueLocals(*x, inner);
            return;
        }
        case ExprKind::TVarDecl: {
            ShaderVar& v = *e.v;
            if (names.count(v.name)) {
                int k = 2;
                while (names.count(v.name + rt::String(std::to_string(k)))) k++;
                // Changes the shared copy made by localCopy, so the reads follow. With i and i2
                // taken, i becomes i3.
                v.name = v.name + rt::String(std::to_string(k));
            }
            names.insert(v.name);
            return;
        }
        default: Tools::iter(e, [&](const ExprRef& x) { uniqueLocals(*x, names); });
    }
}

rt::Ref<ShaderTree> Linker::link(const std::vector<rt::Ref<ShaderTree>>& shadersData) {
    varMap.clear();
    allVars.clear();
    shaders.clear();
    locals.clear();
    owner_.clear();
    localCopies_.clear();
    curShader = nullptr;

    // The same tree twice: the later occurrences are copies with variables of their own.
    std::vector<rt::Ref<ShaderTree>> trees;
    std::vector<std::pair<rt::Ref<ShaderTree>, rt::Ref<ShaderTree>>> copies;  // copy, source
    std::unordered_set<const ShaderTree*> seen;
    for (auto& s : shadersData) {
        if (seen.insert(s.get()).second) {
            trees.push_back(s);
        } else {
            auto c = Clone::shaderData(*s);
            copies.emplace_back(c, s);
            trees.push_back(c);
        }
    }

    std::vector<AllocatedVar*> outputs;
    curInstance = 0;
    for (auto& s : trees) {
        for (auto& v : s->vars) {
            AllocatedVar* a = allocVar(v, nullptr);
            if (v->kind == VarKind::Output) outputs.push_back(a);
        }
        for (auto& f : s->funs) {
            AllocatedVar* a = allocVar(f->ref, linkerPos(f->expr.get()));
            a->kind = f->kind;
        }
        curInstance++;
    }

    // Initialisation runs before the main functions, whose priorities count up from 0: general
    // code from -3000, vertex from -2000, fragment from -1000. The counters run on across trees,
    // and each range holds 1000 statements before it meets the next.
    int priority = 0, initOther = -3000, initVertex = -2000, initFragment = -1000;
    for (auto& s : trees) {
        for (auto& f : s->funs) {
            AllocatedVar* a = allocVar(f->ref, linkerPos(f->expr.get()));
            if (!a->kind) rt::throwError("assert");
            switch (*a->kind) {
                case FunctionKind::Vertex:
                case FunctionKind::Fragment: {
                    bool v = *a->kind == FunctionKind::Vertex;
                    addShader(s->name + (v ? "." "vertex" : "." "fragment"), v, f->expr, priority);
                    break;
                }
                case FunctionKind::Init: {
                    rt::String fname = f->ref->name;
                    std::optional<bool> stage;
                    int* counter = &initOther;
                    if (fname == "__init__vertex") stage = true, counter = &initVertex;
                    else if (fname == "__init__fragment") stage = false, counter = &initFragment;
                    if (f->expr->kind == ExprKind::TBlock) {
                        // Each statement is a segment of its own, so one that isn't needed can be
                        // dropped without the others.
                        int k = 0;
                        for (auto& x : f->expr->list)
                            addShader(s->name + "." + fname + rt::String(std::to_string(k++)), stage, x, (*counter)++);
                    } else {
                        addShader(s->name + "." + fname, stage, f->expr, (*counter)++);
                    }
                    break;
                }
                case FunctionKind::Helper:
                    rt::throwError(rt::Value("Unexpected helper function in linker " + f->ref->name));
            }
        }
        priority++;
    }

    std::stable_sort(shaders.begin(), shaders.end(), [](const std::unique_ptr<ShaderInfos>& a, const std::unique_ptr<ShaderInfos>& b) {
        return sortByPriorityDesc(a.get(), b.get()) < 0;
    });

    // An extra last segment without a body, standing for the use of the outputs. It is fragment
    // code, and hasDeps is set so that initDependencies leaves the list built here alone.
    entry_ = std::make_unique<ShaderInfos>();
    ShaderInfos* entry = entry_.get();
    entry->uid = UID++;
    entry->name = "<entry>";
    entry->vertex = false;
    entry->hasDeps = true;
    for (AllocatedVar* o : outputs) buildDependency(entry, o, false);
    for (auto& s : shaders)
        if (s->hasDiscard) {
            initDependencies(s.get());
            linkerAddDep(entry, s.get());
        }
    for (auto& s : shaders) {
        if (s->vertex.has_value()) continue;
        // Code that reads nothing but parameters, or nothing at all, has no stage forced on it. It
        // is fixed to the fragment stage here, before the vertex pass would claim it.
        bool onlyParams = true;
        for (auto& [id, r] : s->read)
            if (r->v->kind != VarKind::Param) onlyParams = false;
        if (onlyParams) s->vertex = false;
    }

    std::vector<ShaderInfos*> v, f;
    collect(entry, v, true);
    collect(entry, f, false);
    // The entry depends on the rest, so it comes out last. It has no body and must be gone before
    // build.
    if (f.empty() || f.back() != entry) rt::throwError("assert");
    f.pop_back();

    // The marks are used again, now meaning "already placed": a segment whose supplier hasn't come
    // before it in the final order is an error.
    for (auto& s : shaders) s->marked.reset();
    std::vector<ShaderInfos*> all = v;
    all.insert(all.end(), f.begin(), f.end());
    for (ShaderInfos* s : all) {
        for (ShaderInfos* d : s->deps)
            if (!d->marked.has_value()) error(d->name + " needed by " + s->name + " is unreachable", nullptr);
        s->marked = true;
    }

    auto out = rt::create<ShaderTree>();
    out->name = "out";
    std::unordered_set<int> added;
    // A field brings its outermost structure into vars, not itself; the ids gathered in added tell
    // clean which fields to keep.
    std::function<void(AllocatedVar*)> addVar = [&](AllocatedVar* a) {
        if (!added.insert(a->id).second) return;
        if (a->parent) addVar(a->parent);
        else out->vars.push_back(a->v);
    };
    for (ShaderInfos* s : all) {
        for (auto& [id, a] : s->read) addVar(a);
        for (auto& [id, a] : s->write) addVar(a);
    }
    std::function<void(ShaderVar&)> clean = [&](ShaderVar& x) {
        if (x.type.kind != TypeKind::TStruct) return;
        std::vector<rt::Ref<ShaderVar>> fields;
        for (auto& fl : x.type.fields()) {
            if (x.kind != VarKind::Input && !added.count(fl->id)) continue;
            clean(*fl);
            fields.push_back(fl);
        }
        x.type = Type::tstruct(std::move(fields));
    };
    for (auto& x : out->vars) clean(*x);

    // Blocks are opened up, so the statements of the joined segments share one scope. Locals of
    // different segments can then clash, which uniqueLocals settles.
    auto build = [&](FunctionKind kind, const char* name, const std::vector<ShaderInfos*>& segs) {
        auto ref = ShaderVar::make(Tools::allocVarId(), name, Type::tfun({FunType{Type(), {}}}), VarKind::Function);
        out->vars.push_back(ref);
        std::vector<ExprRef> stmts;
        for (ShaderInfos* s : segs) {
            if (s->body->kind == ExprKind::TBlock)
                for (auto& x : s->body->list) stmts.push_back(x);
            else
                stmts.push_back(s->body);
        }
        auto body = ShaderExpr::block(stmts, Type());
        if (!stmts.empty()) placedAt(body, *stmts[0]);
        std::unordered_set<rt::String> names;
        uniqueLocals(*body, names);
        auto fn = rt::create<ShaderFunction>();
        fn->kind = kind;
        fn->ref = ref;
        fn->ret = Type();
        fn->expr = body;
        return fn;
    };
    auto vf = build(FunctionKind::Vertex, "vertex", v);
    auto ff = build(FunctionKind::Fragment, "fragment", f);

    // A copied tree's merged variables name the source tree's variables first: those are the ones
    // the shader instance numbers its parameters by.
    std::function<void(const rt::Ref<ShaderVar>&, const rt::Ref<ShaderVar>&)> front = [&](const rt::Ref<ShaderVar>& c,
                                                                                         const rt::Ref<ShaderVar>& src) {
        auto it = owner_.find(c.get());
        if (it != owner_.end()) it->second->merged.insert(it->second->merged.begin(), src);
        if (c->type.kind == TypeKind::TStruct && src->type.kind == TypeKind::TStruct)
            for (size_t i = 0; i < c->type.fields().size() && i < src->type.fields().size(); i++)
                front(c->type.fields()[i], src->type.fields()[i]);
    };
    for (auto& [c, src] : copies)
        for (size_t i = 0; i < c->vars.size() && i < src->vars.size(); i++) front(c->vars[i], src->vars[i]);

    out->funs = {vf, ff};
    return out;
}

}  // namespace hxsl
