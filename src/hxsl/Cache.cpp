/*
 * Turns lists of shaders into run-time programs and builds the shader that writes their outputs,
 * keeping results so that a repeated request finds them. Both link functions walk a trie by
 * instance id and, at a node without a program, pass the list to compileRuntimeShader. That merges
 * the trees, splits them by stage, runs Dce over both stages and lets buildRuntimeShader flatten
 * them. The parameter table ties these steps together: it is made from the linker's variables and
 * the sorted entries, and flattenShader reads it by variable id. The tables live in one Cache
 * object, which get creates on demand and reset destroys.
 */
#include "hxsl/Cache.h"

#include <algorithm>
#include <functional>

#include "hxsl/Dce.h"
#include "hxsl/Flatten.h"
#include "hxsl/Linker.h"
#include "hxsl/Printer.h"
#include "hxsl/Shader.h"
#include "hxsl/ShaderList.h"
#include "hxsl/Splitter.h"
#include "hxsl/Tools.h"
#include "rt/Digest.h"
#include "rt/Error.h"

namespace hxsl {

using ExprRef = rt::Ref<ShaderExpr>;

// ---- Output ----

Output Output::constant(double v) {
    Output o;
    o.kind = Kind::Const;
    o.value = v;
    return o;
}
Output Output::val(const rt::String& name, std::optional<int> size) {
    Output o;
    o.kind = Kind::Value;
    o.name = name;
    o.size = size;
    return o;
}
Output Output::packNormal(Output v) {
    Output o;
    o.kind = Kind::PackNormal;
    o.args = {std::move(v)};
    return o;
}
Output Output::packFloat(Output v) {
    Output o;
    o.kind = Kind::PackFloat;
    o.args = {std::move(v)};
    return o;
}
Output Output::vec(int n, std::vector<Output> args) {
    Output o;
    // An n other than 2 or 3 falls through to Vec4, and the number of args is not compared with n
    // here.
    o.kind = n == 2 ? Kind::Vec2 : n == 3 ? Kind::Vec3 : Kind::Vec4;
    o.args = std::move(args);
    return o;
}
Output Output::swiz(Output v, std::vector<Component> comps) {
    Output o;
    o.kind = Kind::Swiz;
    o.args = {std::move(v)};
    o.components = std::move(comps);
    return o;
}

// getLinkShader uses this text as its cache key, so whatever changes the generated code has to
// show up in it. That is why the size is printed: Value(a,1) and Value(a,3) must not share a
// shader.
rt::String Output::toString() const {
    auto list = [&] {
        std::vector<rt::String> parts;
        for (auto& a : args) parts.push_back(a.toString());
        return "[" + rt::String::join(parts, ",") + "]";
    };
    switch (kind) {
        case Kind::Const: return "Const(" + rt::Value(value).toString() + ")";
        case Kind::Value: return "Value(" + name + (size ? "," + rt::String(std::to_string(*size)) : rt::String()) + ")";
        case Kind::PackNormal: return "PackNormal(" + args[0].toString() + ")";
        case Kind::PackFloat: return "PackFloat(" + args[0].toString() + ")";
        case Kind::Vec2: return "Vec2(" + list() + ")";
        case Kind::Vec3: return "Vec3(" + list() + ")";
        case Kind::Vec4: return "Vec4(" + list() + ")";
        case Kind::Swiz: {
            std::string c;
            // The enumerator's number is the index into the letters, so Component has to keep the
            // order X, Y, Z, W.
            for (Component x : components) c += "XYZW"[int(x)];
            return "Swiz(" + args[0].toString() + ",[" + rt::String(c) + "])";
        }
    }
    return rt::String();
}

// ---- Cache ----

std::unique_ptr<Cache>& Cache::inst() {
    // Holds null until the first get and again after reset.
    static std::unique_ptr<Cache> c;
    return c;
}

Cache::Cache() {
    // The count outlives the caches: the first one gets 1, the one made after a reset gets 2. A
    // link memo that still carries 1 then no longer matches.
    static int serials = 0;
    serial = ++serials;
}

Cache& Cache::get() {
    auto& c = inst();
    if (!c) c = std::make_unique<Cache>();
    return *c;
}

void Cache::reset() { inst().reset(); }

// Climbs to the outermost parent first, so a variable c inside b inside a gives "a.b.c".
rt::String Cache::getPath(const ShaderVar& v) { return v.parent ? getPath(*v.parent) + "." + v.name : v.name; }

rt::Ref<Shader> Cache::getLinkShader(const std::vector<Output>& outputs) {
    std::vector<rt::String> texts;
    for (auto& o : outputs) texts.push_back(o.toString());
    rt::String key = rt::String::join(texts, ",");
    auto found = linkShaders.find(key);
    if (found != linkShaders.end()) return found->second;

    auto s = rt::create<SharedShader>(rt::String(""));
    auto tree = rt::create<ShaderTree>();
    // The name depends on the output texts alone, so equal outputs get the same name in every run.
    tree->name = rt::String("shaderLinker_" + rt::md5Hex(rt::String::join(texts, ":").utf8()).substr(0, 8));
    s->data = tree;
    std::unordered_map<rt::String, rt::Ref<ShaderVar>> outVars;
    int outputCount = 0;
    const Type tvec4 = Type::tvec(4, VecType::VFloat);

    auto makeVar = [&](const rt::String& name, const Type& type, const rt::Ref<ShaderVar>& parent) {
        // Variables are registered under their full path, so two outputs below the same struct
        // share one parent instead of declaring it twice.
        rt::String path = parent ? Tools::getName(*parent) + "." + name : name;
        auto it = outVars.find(path);
        if (it != outVars.end()) return it->second;
        auto v = ShaderVar::make(Tools::allocVarId(), name, type, VarKind::Var);
        v->parent = parent.get();
        if (parent) {
            // Just a struct can take fields. If "a.b" was already made as a plain value, a later
            // "a.b.c" finds it as its parent and ends here.
            if (parent->type.kind != TypeKind::TStruct) rt::throwError("assert");
            auto fields = parent->type.fields();
            fields.push_back(v);
            // The parent gets a new struct type with the longer field list, so the type has to be
            // read from the variable again after each added field.
            parent->type = Type::tstruct(std::move(fields));
        } else {
            tree->vars.push_back(v);
        }
        outVars[path] = v;
        return v;
    };
    auto callOf = [](TGlobal g, std::vector<ExprRef> args, const Type& t) {
        return ShaderExpr::call(ShaderExpr::tglobal(g, Type()), std::move(args), t);
    };
    std::function<ExprRef(const Output&, int)> makeOutExpr = [&](const Output& o, int rem) -> ExprRef {
        switch (o.kind) {
            case Output::Kind::Const: return ShaderExpr::tconst(Const::cfloat(o.value), Type(TypeKind::TFloat));
            case Output::Kind::Value: {
                // A variable that exists already keeps its type; neither the requested size nor
                // rem is looked at.
                auto it = outVars.find(o.name);
                if (it != outVars.end()) return ShaderExpr::tvar(it->second);
                auto parts = o.name.split(".");
                rt::Ref<ShaderVar> parent;
                // Creates or finds the enclosing structs from the outside in. For "output.color"
                // this loop handles "output", and the last part becomes the value itself.
                for (size_t i = 0; i + 1 < parts.size(); i++) parent = makeVar(parts[i], Type::tstruct({}), parent);
                // Without an explicit size the value fills the room its surroundings leave: 4 for
                // a whole output, 3 below PackNormal, 1 below PackFloat.
                int size = o.size ? *o.size : rem;
                auto v = makeVar(parts.back(), size == 1 ? Type(TypeKind::TFloat) : Type::tvec(size, VecType::VFloat), parent);
                return ShaderExpr::tvar(v);
            }
            case Output::Kind::PackNormal: return callOf(TGlobal::PackNormal, {makeOutExpr(o.args[0], 3)}, tvec4);
            case Output::Kind::PackFloat: return callOf(TGlobal::Pack, {makeOutExpr(o.args[0], 1)}, tvec4);
            case Output::Kind::Vec2:
            case Output::Kind::Vec3:
            case Output::Kind::Vec4: {
                int n = o.kind == Output::Kind::Vec2 ? 2 : o.kind == Output::Kind::Vec3 ? 3 : 4;
                TGlobal g = n == 2 ? TGlobal::Vec2 : n == 3 ? TGlobal::Vec3 : TGlobal::Vec4;
                int len = int(o.args.size()), remain = n;
                std::vector<ExprRef> built;
                // Goes from the last argument to the first, keeping one component free for each
                // argument still to come. For Vec4 of an unsized value and a constant, the
                // constant comes first with room 4 - 1 = 3 and uses 1; the value then gets 3 - 0 =
                // 3 and becomes a three-component vector.
                for (int k = 0; k < len; k++) {
                    auto e = makeOutExpr(o.args[size_t(len - 1 - k)], remain - (len - 1 - k));
                    remain -= Tools::size(e->t);
                    // Inserting at the front restores the written order after the backward walk.
                    built.insert(built.begin(), e);
                }
                return callOf(g, std::move(built), Type::tvec(n, VecType::VFloat));
            }
            case Output::Kind::Swiz:
                // The source is not limited by the number of components picked: an unsized value
                // below a swizzle is made with four.
                return ShaderExpr::swiz(makeOutExpr(o.args[0], 4), o.components,
                                        Type::tvec(int(o.components.size()), VecType::VFloat));
        }
        rt::throwError("assert");
    };
    auto defineFun = [&](FunctionKind kind, const std::vector<Output>& list) {
        auto ref = ShaderVar::make(Tools::allocVarId(), kind == FunctionKind::Vertex ? "vertex" : "fragment",
                                   Type::tfun({}), VarKind::Function);
        std::vector<ExprRef> stmts;
        for (auto& o : list) {
            // The counter runs on across both functions. The vertex position takes OUTPUT0, so the
            // fragment outputs start at OUTPUT1.
            auto out = ShaderVar::make(Tools::allocVarId(), rt::String("OUTPUT" + std::to_string(outputCount++)), tvec4,
                                       VarKind::Output);
            tree->vars.push_back(out);
            stmts.push_back(ShaderExpr::binop(BinopKind::OpAssign, ShaderExpr::tvar(out), makeOutExpr(o, 4), Type()));
        }
        auto f = rt::create<ShaderFunction>();
        f->kind = kind;
        f->ref = ref;
        f->ret = Type();
        f->expr = ShaderExpr::block(std::move(stmts), Type());
        tree->funs.push_back(f);
    };
    // The vertex function has to come first: it creates the "output" struct with its position
    // field, which the fragment outputs then extend.
    defineFun(FunctionKind::Vertex, {Output::val("output.position")});
    defineFun(FunctionKind::Fragment, outputs);

    // A shader object without a class of its own: its shared shader is the one made here.
    rt::Ref<Shader> shader(new Shader());
    shader->shader = s;
    linkShaders[key] = shader;
    Globals none;
    shader->updateConstantsFinal(none);
    return shader;
}

RuntimeShader* Cache::link(const ShaderList* shaders) {
    SearchMap* node = &linkCache;
    // Each instance id leads one level down, so the order of the list matters: ids 5, 7 and ids 7,
    // 5 end at different nodes.
    for (const ShaderList* l = shaders; l; l = l->next.get()) {
        int key = l->s->instance->id;
        if (!node->next) node->next = std::make_unique<std::unordered_map<int, std::unique_ptr<SearchMap>>>();
        auto it = node->next->find(key);
        if (it != node->next->end()) {
            node = it->second.get();
        } else {
            auto child = std::make_unique<SearchMap>();
            SearchMap* c = child.get();
            node->next->emplace(key, std::move(child));
            node = c;
        }
    }
    // Inner nodes can hold programs as well, since one list may be the beginning of a longer one.
    // If compiling throws, linked stays empty and the next call tries again. The raw pointer
    // returned is owned by the node.
    if (!node->linked) node->linked = compileRuntimeShader(shaders);
    return node->linked.get();
}

namespace {

SearchMap* searchChild(SearchMap* node, int key) {
    if (!node->next) node->next = std::make_unique<std::unordered_map<int, std::unique_ptr<SearchMap>>>();
    auto it = node->next->find(key);
    if (it != node->next->end()) return it->second.get();
    auto child = std::make_unique<SearchMap>();
    SearchMap* c = child.get();
    node->next->emplace(key, std::move(child));
    return c;
}

}  // namespace

RuntimeShader* Cache::linkBehind(const Shader& output, ShaderList* shaders) {
    int outputId = output.instance->id;
    if (shaders) {
        const ShaderList::LinkMemo& m = shaders->linkMemo;
        // The serial is compared because the memo holds a raw pointer into the trie of the cache
        // that filled it, which a reset destroys.
        if (m.linked && m.cache == serial && m.output == outputId) {
            size_t i = 0, n = m.instances.size();
            const ShaderList* l = shaders;
            for (; l && i < n && l->s->instance->id == m.instances[i]; l = l->next.get()) i++;
            // Both sequences must end together. With remembered ids 5, 7, a list of 5 alone stops
            // at i = 1 and a list of 5, 7, 9 still has a node left; both go on to the trie.
            if (!l && i == n) return m.linked;
        }
    }
    // The output's id is the first level, which makes this the same path that link walks for a
    // list with the output in front.
    SearchMap* node = searchChild(&linkCache, outputId);
    for (const ShaderList* l = shaders; l; l = l->next.get()) node = searchChild(node, l->s->instance->id);
    if (!node->linked) {
        // The list as link would see it: the output shader's node in front.
        auto head = rt::create<ShaderList>(rt::Ref<Shader>(const_cast<Shader*>(&output)), rt::Ref<ShaderList>(shaders));
        // With the output in front, it gets list position 0 and the first shader of the list
        // position 1. ParamVar.instance counts this way.
        node->linked = compileRuntimeShader(head.get());
    }
    if (shaders) {
        // Filled after compiling, so a compile that throws leaves the former memo as it was.
        ShaderList::LinkMemo& m = shaders->linkMemo;
        m.linked = node->linked.get();
        m.cache = serial;
        m.output = outputId;
        m.instances.clear();
        for (const ShaderList* l = shaders; l; l = l->next.get()) m.instances.push_back(l->s->instance->id);
    }
    return node->linked.get();
}

namespace {

struct CacheShaderEntry {
    ShaderInstance* inst;
    int p;
    int index;
};

// Appends "\n\nin\n\n" and the texts to the message of a shader error, then raises it again.
[[noreturn]] void cacheRethrowWith(const rt::Error& e, const rt::String& texts) {
    // The bare throw raises the exception being handled, so this has to be called from inside a
    // catch block. The longer message travels along because err points to the Error object that
    // the exception carries.
    if (auto err = e.as<Error>()) err->msg = err->msg + "\n\nin\n\n" + texts;
    throw;
}

}  // namespace

rt::Ref<RuntimeShader> Cache::compileRuntimeShader(const ShaderList* shaders) {
    std::vector<CacheShaderEntry> entries;
    int i = 0;
    // index records the position in the list before sorting, because parameters are later assigned
    // by list position and not by sorted position.
    for (const ShaderList* l = shaders; l; l = l->next.get()) entries.push_back({l->s->instance.get(), l->s->priority, i++});
    std::reverse(entries.begin(), entries.end());
    // Higher priority comes first, and shaders of equal priority keep the reversed list order,
    // which needs a stable sort. Priorities 0, 0, 10 at positions 0, 1, 2 give the order 2, 1, 0.
    std::stable_sort(entries.begin(), entries.end(), [](const CacheShaderEntry& a, const CacheShaderEntry& b) { return a.p > b.p; });

    Linker linker;
    std::vector<rt::Ref<ShaderTree>> trees;
    // trees runs parallel to entries, which is what lets a linker instanceIndex select an entry
    // further down.
    for (auto& e : entries) trees.push_back(e.inst->shader);
    rt::Ref<ShaderTree> linked;
    try {
        linked = linker.link(trees);
    } catch (const rt::Error& e) {
        // Other kinds of errors pass through unchanged; just shader errors get the source texts
        // added.
        if (!e.as<Error>()) throw;
        std::vector<rt::String> texts;
        for (auto& t : trees) texts.push_back(Printer::shaderToString(*t));
        cacheRethrowWith(e, rt::String::join(texts, "\n-----\n"));
    }
    Splitter splitter;
    Splitter::Result split;
    try {
        split = splitter.split(*linked);
    } catch (const rt::Error& e) {
        if (!e.as<Error>()) throw;
        cacheRethrowWith(e, Printer::shaderToString(*linked));
    }

    std::unordered_map<int, ParamVar> paramVars;
    for (auto& a : linker.allVars) {
        if (a->v->kind != VarKind::Param || a->v->type.kind == TypeKind::TStruct) continue;
        // instanceIndex counts in the sorted order, and e.index leads back to the position in the
        // list.
        const CacheShaderEntry& e = entries[size_t(a->instanceIndex)];
        ParamVar p;
        p.instance = e.index;
        auto it = e.inst->params.find(a->merged[0]->id);
        // Without an entry in the instance, index keeps its -1.
        if (it != e.inst->params.end()) p.index = it->second;
        paramVars[a->id] = p;
    }

    Dce dce;
    auto cleaned = dce.dce(split.vertex, split.fragment);
    auto r = buildRuntimeShader(*cleaned.vertex, *cleaned.fragment, paramVars);
    // The signature covers the flattened code of both stages, so a difference in either one gives
    // another program id.
    std::string printed = Printer::shaderToString(*r->vertex->data).utf8() + Printer::shaderToString(*r->fragment->data).utf8();
    r->signature = rt::String(rt::md5Hex(printed));
    auto prev = byID.find(r->signature);
    // Only the id is taken over. The new object stays separate, as its parameters may come from
    // other list positions than those of the program with the same code.
    if (prev != byID.end()) r->id = prev->second->id;
    else byID[r->signature] = r;
    return r;
}

rt::Ref<RuntimeShader> Cache::buildRuntimeShader(const ShaderTree& vertex, const ShaderTree& fragment,
                                                 const std::unordered_map<int, ParamVar>& paramVars) {
    auto r = rt::create<RuntimeShader>();
    r->vertex = flattenShader(vertex, FunctionKind::Vertex, paramVars);
    r->vertex->vertex = true;
    r->fragment = flattenShader(fragment, FunctionKind::Fragment, paramVars);
    // Cleared once, then filled from both stages, so globals ends up as the union of the two.
    r->globals.clear();
    initGlobals(*r, *r->vertex);
    initGlobals(*r, *r->fragment);
    return r;
}

rt::Ref<RuntimeShaderData> Cache::flattenShader(const ShaderTree& s, FunctionKind kind,
                                                const std::unordered_map<int, ParamVar>& params) {
    Flatten flat;
    auto c = rt::create<RuntimeShaderData>();
    auto data = flat.flatten(s, kind, constsToGlobal);
    c->consts = flat.consts;
    for (auto& [g, list] : flat.allocData) {
        // Each allocation group is an array variable whose kind and element type decide which list
        // it becomes. A group that fits none of the cases throws.
        if (g->kind == VarKind::Param) {
            rt::Ref<AllocParam> head, tail;
            int count = 0;
            for (auto& a : list) {
                // Entries without a variable get no parameter and are not counted, though the
                // array size used further down still includes their space.
                if (!a->v) continue;
                const ShaderVar& v = *a->v;
                rt::Ref<AllocParam> p;
                auto it = params.find(v.id);
                if (it != params.end()) {
                    p = rt::create<AllocParam>(v.name, a->pos, it->second.instance, it->second.index, v.type);
                } else {
                    // A parameter that no shader instance supplies is marked with -1, -1 and read
                    // from a global found by its path instead.
                    p = rt::create<AllocParam>(v.name, a->pos, -1, -1, v.type);
                    p->perObjectGlobal = rt::create<AllocGlobal>(-1, getPath(v), v.type);
                }
                // Appends at the tail to keep the allocation order; head stays null if nothing was
                // added.
                if (tail) tail->next = p;
                else head = p;
                tail = p;
                count++;
            }
            const Type& gt = g->type;
            if (gt.kind != TypeKind::TArray) rt::throwError("assert");
            TypeKind ek = gt.elem().kind;
            if (ek == TypeKind::TSampler2D) {
                c->textures2D = head;
                c->textures2DCount = count;
            } else if (ek == TypeKind::TSamplerCube) {
                c->texturesCube = head;
                c->texturesCubeCount = count;
            } else if (ek == TypeKind::TVec && gt.elem().n == 4 && !gt.arraySize().isVar) {
                c->params = head;
                // The size is the length of the vec4 array, not the number of parameters: four
                // floats packed into one vec4 give 1.
                c->paramsSize = gt.arraySize().n;
            } else {
                rt::throwError("assert");
            }
        } else if (g->kind == VarKind::Global) {
            rt::Ref<AllocGlobal> head, tail;
            for (auto& a : list) {
                if (!a->v) continue;
                auto p = rt::create<AllocGlobal>(a->pos, getPath(*a->v), a->v->type);
                if (tail) tail->next = p;
                else head = p;
                tail = p;
            }
            const Type& gt = g->type;
            if (gt.kind != TypeKind::TArray || gt.elem().kind != TypeKind::TVec || gt.elem().n != 4 || gt.arraySize().isVar)
                rt::throwError("assert");
            c->globals = head;
            c->globalsSize = gt.arraySize().n;
        } else {
            rt::throwError("assert");
        }
    }
    // A kind whose list stayed empty ends with size 0, even if its array consisted of entries
    // without variables.
    if (!c->globals) c->globalsSize = 0;
    if (!c->params) c->paramsSize = 0;
    if (!c->textures2D) c->textures2DCount = 0;
    if (!c->texturesCube) c->texturesCubeCount = 0;
    c->data = data;
    return c;
}

void Cache::initGlobals(RuntimeShader& r, const RuntimeShaderData& s) {
    // Collects the ids as keys with the value true, so a global used by both stages appears once.
    // Parameters count when they are fed from a global.
    for (AllocGlobal* g = s.globals.get(); g; g = g->next.get()) r.globals[g->gid] = true;
    for (AllocParam* p = s.params.get(); p; p = p->next.get())
        if (p->perObjectGlobal) r.globals[p->perObjectGlobal->gid] = true;
}

}  // namespace hxsl
