// The shared side of shader classes: the parsed description of a class (SharedShader) with its
// globals, constants and specialised instances, the table of global values of a draw (Globals),
// and the deep copy of a tree with fresh variables (Clone).
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include "hxsl/Ast.h"

namespace h3d::mat {
class Texture;
}

namespace hxsl {

// One specialisation constant: `bits` bits of a shader's constBits from bit `pos`.
class ShaderConst : public rt::Object {
    QV_CLASS(ShaderConst, rt::Object)
public:
    rt::Ref<ShaderVar> v;
    int pos = 0;
    int bits = 0;
    int globalId = 0;  // the id of its global path, 0 for a per-object constant
    rt::Ref<ShaderConst> next;
    void construct(rt::Ref<ShaderVar> var, int p, int b) {
        v = std::move(var);
        pos = p;
        bits = b;
    }
};

class ShaderGlobal : public rt::Object {
    QV_CLASS(ShaderGlobal, rt::Object)
public:
    rt::Ref<ShaderVar> v;
    int globalId = 0;
    void construct(rt::Ref<ShaderVar> var, int id) {
        v = std::move(var);
        globalId = id;
    }
};

// One specialised program of a class; `params` maps a parameter's id in `shader` to its index
// for Shader::getParamValue.
class ShaderInstance : public rt::Object {
    QV_CLASS(ShaderInstance, rt::Object)
public:
    int id = 0;
    rt::Ref<ShaderTree> shader;
    std::unordered_map<int, int> params;
    void construct(rt::Ref<ShaderTree> tree);
};

class SharedShader;

// Names one instance of a class by its constant bits.
class ShaderInstanceDesc : public rt::Object {
    QV_CLASS(ShaderInstanceDesc, rt::Object)
public:
    rt::Ref<SharedShader> shader;
    int bits = 0;
    int index = 0;
    void construct(rt::Ref<SharedShader> s, int b) {
        shader = std::move(s);
        bits = b;
    }
};

// Named global values (by global id) and the channel textures of the current link.
class Globals : public rt::Object {
    QV_CLASS(Globals, rt::Object)
public:
    std::unordered_map<int, rt::Value> map;
    std::vector<rt::Ref<h3d::mat::Texture>> channels;
    int maxChannels = 0;

    Globals();
    ~Globals() override;  // out of line: the texture type is only declared here

    // Paths by id and ids by path, shared by everything that names values through allocID.
    static std::vector<rt::String>& ALL();
    static std::unordered_map<rt::String, int>& MAP();

    // The id of a path, allocated on first request: 1, 2, 3... in request order (0 is reserved,
    // the id of no global); never released.
    static int allocID(const rt::String& path);
    void set(const rt::String& path, const rt::Value& value) { map[allocID(path)] = value; }
    // The index of t among the channels of this link (by identity), appended when new; the ninth
    // distinct texture fails with "Too many unique channels".
    int allocChannelID(const rt::Ref<h3d::mat::Texture>& t);
};

// A deep copy of a tree in which every variable is replaced by a new one with a fresh id.
class Clone {
public:
    virtual ~Clone() = default;
    std::unordered_map<int, rt::Ref<ShaderVar>> varMap;  // source id -> copy

    static rt::Ref<ShaderTree> shaderData(const ShaderTree& s);

    rt::Ref<ShaderTree> shader(const ShaderTree& s);
    rt::Ref<ShaderVar> tvar(const rt::Ref<ShaderVar>& v);
    Type ttype(const Type& t);
    rt::Ref<ShaderFunction> tfun(const ShaderFunction& f);
    virtual rt::Ref<ShaderExpr> texpr(const rt::Ref<ShaderExpr>& e);
};

// What makeInstance asks of the specialiser: the constants' values, then one evaluation of the
// description into a tree of fresh variables, and the copy of each source variable.
class Specialiser {
public:
    virtual ~Specialiser() = default;
    bool inlineCalls = false;
    bool unrollLoops = false;
    bool eliminateConditionals = false;
    virtual void setConstant(const ShaderVar& v, const Const& c) = 0;
    virtual rt::Ref<ShaderTree> eval(const ShaderTree& s) = 0;
    // The copy of a source variable in the evaluated tree, or null.
    virtual rt::Ref<ShaderVar> mapVar(const ShaderVar& v) = 0;

    // The factory makeInstance uses: the evaluator (hxsl::Eval) installs itself at registration;
    // tests may put another in its place.
    static std::function<std::unique_ptr<Specialiser>()> factory;
    static std::unique_ptr<Specialiser> make();
};

class SharedShader : public rt::Object {
    QV_CLASS(SharedShader, rt::Object)
public:
    rt::Ref<ShaderTree> data;  // null when made from the empty text
    std::vector<rt::Ref<ShaderGlobal>> globals;
    rt::Ref<ShaderConst> consts;  // the last declared constant first
    std::unordered_map<int, rt::Ref<ShaderInstance>> instanceCache;
    int paramsCount = 0;

    // Reads the description text (the empty text leaves `data` for the shader cache to fill).
    void construct(const rt::String& src);
    void initialize();
    void browseVar(const rt::Ref<ShaderVar>& v, const rt::String& path);
    rt::Ref<ShaderInstance> makeInstance(int constBits);
    void addParam(Specialiser& eval, ShaderInstance& instance, const ShaderVar& v);
};

}  // namespace hxsl
