/*
 * Turns a stored shader description into a shared program and makes its specialised instances on
 * demand. Loading walks the variables once, giving them fresh ids, registering global paths and
 * packing the constants into one 32-bit word. makeInstance unpacks such a word, feeds the
 * constants to a Specialiser, evaluates the tree and caches the result under that word. Global
 * path ids are shared process-wide, while channel numbers belong to one Globals object. Clone
 * copies trees, using a map from source id to copy to keep shared variables shared.
 */
#include "hxsl/SharedShader.h"

#include <string>

#include "h3d/mat/Texture.h"
#include "hxsl/Eval.h"
#include "hxsl/Serial.h"
#include "hxsl/Tools.h"
#include "rt/Reflect.h"
#include "rt/Error.h"

namespace hxsl {

// These classes are registered by name alone, with no fields or methods listed.
QV_REFLECT(ShaderConst, "hxsl.ShaderConst") {}
QV_REFLECT(ShaderGlobal, "hxsl.ShaderGlobal") {}
QV_REFLECT(ShaderInstance, "hxsl.ShaderInstance") {}
QV_REFLECT(ShaderInstanceDesc, "hxsl.ShaderInstanceDesc") {}
QV_REFLECT(Globals, "hxsl.Globals") {}
QV_REFLECT(SharedShader, "hxsl.SharedShader") {}

void ShaderInstance::construct(rt::Ref<ShaderTree> tree) {
    // Instance ids are drawn from the same allocator as variable ids.
    id = Tools::allocVarId();
    shader = std::move(tree);
}

// ---- Globals ----

Globals::Globals() = default;
Globals::~Globals() = default;

std::vector<rt::String>& Globals::ALL() {
    // Id 0 is held back before any path asks: a constant whose globalId is 0 is per-object, so no
    // real global may have it.
    static std::vector<rt::String> all{rt::String("(reserved)")};
    return all;
}

std::unordered_map<rt::String, int>& Globals::MAP() {
    static std::unordered_map<rt::String, int> map;
    return map;
}

int Globals::allocID(const rt::String& path) {
    auto& m = MAP();
    auto it = m.find(path);
    if (it != m.end()) return it->second;
    // Taken before the push, so the id is the path's index in ALL(): the first path finds one
    // reserved entry and gets 1.
    int id = int(ALL().size());
    ALL().push_back(path);
    m.emplace(path, id);
    return id;
}

int Globals::allocChannelID(const rt::Ref<h3d::mat::Texture>& t) {
    // Only the first maxChannels entries count; anything beyond them in the vector is ignored here
    // and overwritten below.
    for (int i = 0; i < maxChannels; i++)
        if (channels[size_t(i)].get() == t.get()) return i;
    if (maxChannels == 1 << Tools::MAX_CHANNELS_BITS) rt::throwError("Too many unique channels");
    if (channels.size() <= size_t(maxChannels)) channels.resize(size_t(maxChannels) + 1);
    channels[size_t(maxChannels)] = t;
    return maxChannels++;
}

// ---- Clone ----

rt::Ref<ShaderTree> Clone::shaderData(const ShaderTree& s) {
    Clone c;
    return c.shader(s);
}

// Variables and functions go through the same varMap, so a function body refers to the very copies
// listed in vars.
rt::Ref<ShaderTree> Clone::shader(const ShaderTree& s) {
    auto t = rt::create<ShaderTree>();
    t->name = s.name;
    for (auto& v : s.vars) t->vars.push_back(tvar(v));
    for (auto& f : s.funs) t->funs.push_back(tfun(*f));
    return t;
}

rt::Ref<ShaderVar> Clone::tvar(const rt::Ref<ShaderVar>& v) {
    if (!v) return nullptr;
    // The map is keyed by id, so two distinct source variables with the same id would collapse
    // into one copy.
    auto it = varMap.find(v->id);
    if (it != varMap.end()) return it->second;
    auto v2 = ShaderVar::make(Tools::allocVarId(), v->name, v->type, v->kind);
    // Recorded before its parent and type are copied: a structure's fields lead back to it.
    varMap[v->id] = v2;
    // Starting from a field also works: the field is recorded, its parent is copied, and the
    // parent's type finds the recorded field again instead of recursing.
    if (v->parent) v2->parent = tvar(rt::Ref<ShaderVar>(v->parent)).get();
    if (v->hasQualifiers) {
        v2->hasQualifiers = true;
        v2->qualifiers = v->qualifiers;
    }
    v2->type = ttype(v->type);
    return v2;
}

Type Clone::ttype(const Type& t) {
    switch (t.kind) {
        case TypeKind::TStruct: {
            std::vector<rt::Ref<ShaderVar>> fields;
            for (auto& f : t.fields()) fields.push_back(tvar(f));
            return Type::tstruct(std::move(fields));
        }
        case TypeKind::TFun: {
            std::vector<FunType> sigs;
            for (auto& s : t.sigs()) {
                FunType n{ttype(s.ret), {}};
                for (auto& a : s.args) n.args.push_back({a.name, ttype(a.type)});
                sigs.push_back(std::move(n));
            }
            return Type::tfun(std::move(sigs));
        }
        case TypeKind::TArray: {
            const SizeDecl& sz = t.arraySize();
            // A size given by a variable must point to that variable's copy; a size that isn't a
            // variable is kept as it is.
            return Type::array(ttype(t.elem()), sz.isVar ? SizeDecl::svar(tvar(sz.v)) : sz);
        }
        default: return t;
    }
}

rt::Ref<ShaderFunction> Clone::tfun(const ShaderFunction& f) {
    auto r = rt::create<ShaderFunction>();
    r->ret = ttype(f.ret);
    r->kind = f.kind;
    r->ref = tvar(f.ref);
    for (auto& a : f.args) r->args.push_back(tvar(a));
    r->expr = texpr(f.expr);
    return r;
}

rt::Ref<ShaderExpr> Clone::texpr(const rt::Ref<ShaderExpr>& e) {
    if (!e) return nullptr;
    // Children are copied through the virtual texpr, so an override sees nested expressions too.
    auto r = Tools::map(*e, [this](const rt::Ref<ShaderExpr>& x) { return texpr(x); });
    r->t = ttype(e->t);
    switch (r->kind) {
        case ExprKind::TVar:
        case ExprKind::TVarDecl:
        // After the map, r->v is still the source variable. The loop body may have been copied
        // first, but tvar returns the same copy in either order.
        case ExprKind::TFor: r->v = tvar(r->v); break;
        default: break;
    }
    return r;
}

std::function<std::unique_ptr<Specialiser>()> Specialiser::factory;

std::unique_ptr<Specialiser> Specialiser::make() {
    if (factory) return factory();
    return std::make_unique<Eval>();
}

// ---- SharedShader ----

void SharedShader::construct(const rt::String& src) {
    // With no text, data stays null and initialize is not run, since it reads data->vars.
    if (src.empty()) return;
    data = Serial::read(src);
    initialize();
}

void SharedShader::initialize() {
    for (auto& v : data->vars) browseVar(v, rt::String());
}

void SharedShader::browseVar(const rt::Ref<ShaderVar>& v, const rt::String& path) {
    // The id is changed in the description itself, for structures as well as their fields, before
    // anything is recorded under it.
    v->id = Tools::allocVarId();
    rt::String name = path.isNull() ? Tools::getName(*v) : path + "." + v->name;
    if (v->type.kind == TypeKind::TStruct) {
        // Only the leaves become globals or constants; field f of a structure named a is
        // registered under the path a.f.
        for (auto& f : v->type.fields()) browseVar(f, name);
        return;
    }
    int globalId = 0;
    if (v->kind == VarKind::Global) {
        globalId = Globals::allocID(name);
        globals.push_back(rt::create<ShaderGlobal>(v, globalId));
    }
    int width = Tools::isConst(*v) ? Tools::getConstBits(*v) : 0;
    if (width > 0) {
        // The head is the constant added last, so its end is the next free bit: widths 1, 4 and 2
        // land at positions 0, 1 and 5.
        int pos = consts ? consts->pos + consts->bits : 0;
        // Beyond 32 bits the packing would shift past the word: refuse the description instead.
        if (pos + width > 32) rt::throwError(rt::Value(data->name + " constants need more than 32 bits"));
        auto c = rt::create<ShaderConst>(v, pos, width);
        c->globalId = globalId;
        c->next = consts;
        consts = c;
    }
}

// Doesn't consult the cache itself: callers look there first, and a repeated call with the same
// bits builds a new instance that replaces the cached one.
rt::Ref<ShaderInstance> SharedShader::makeInstance(int constBits) {
    auto eval = Specialiser::make();
    for (ShaderConst* c = consts.get(); c; c = c->next.get()) {
        uint32_t bits = uint32_t(constBits);
        switch (c->v->type.kind) {
            case TypeKind::TBool: eval->setConstant(*c->v, Const::cbool((bits >> c->pos) & 1)); break;
            case TypeKind::TInt:
            case TypeKind::TChannel: {
                uint32_t mask = c->bits >= 32 ? 0xFFFFFFFFu : (1u << c->bits) - 1;
                // Undoes the packing: for a 4-bit constant at position 1, constBits 11 gives (11
                // >> 1) & 15 = 5.
                eval->setConstant(*c->v, Const::cint(int32_t((bits >> c->pos) & mask)));
                break;
            }
            default: rt::throwError("assert");
        }
    }
    eval->inlineCalls = true;
    // Constants must be set before this evaluation, and addParam can ask for variable copies only
    // after it.
    auto instance = rt::create<ShaderInstance>(eval->eval(*data));
    // Restarted for each instance, so a parameter has the same index in all of them.
    paramsCount = 0;
    for (auto& v : data->vars) addParam(*eval, *instance, *v);
    instanceCache[constBits] = instance;
    return instance;
}

void SharedShader::addParam(Specialiser& eval, ShaderInstance& instance, const ShaderVar& v) {
    if (v.type.kind == TypeKind::TStruct) {
        for (auto& f : v.type.fields()) addParam(eval, instance, *f);
        return;
    }
    if (v.kind != VarKind::Param) return;
    // A parameter the evaluation dropped still takes its number, so the indices stay those of
    // the class's parameter list.
    if (auto copy = eval.mapVar(v)) instance.params[copy->id] = paramsCount;
    paramsCount++;
}

}  // namespace hxsl
