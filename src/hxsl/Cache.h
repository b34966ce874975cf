// The entry of the shader system: turns a shader list (the output shader first) into a run-time
// program. Three levels of keys: output lists to their output shader, the instance ids along a
// list (a trie walked on every draw) to the list's program, and the MD5 signature of the printed
// code to the program id, so lists that make equal code share one GPU program.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "hxsl/RuntimeShader.h"

namespace hxsl {

class Shader;
class ShaderList;
class Flatten;

// What the output shader writes, one value per output.
struct Output {
    enum class Kind { Const, Value, PackNormal, PackFloat, Vec2, Vec3, Vec4, Swiz };
    Kind kind = Kind::Value;
    double value = 0;           // Const
    rt::String name;            // Value: a dotted path such as "output.color"
    std::optional<int> size;    // Value
    std::vector<Output> args;   // PackNormal, PackFloat, Swiz: one; Vec2..Vec4: the list
    std::vector<Component> components;  // Swiz

    static Output constant(double v);
    static Output val(const rt::String& name, std::optional<int> size = std::nullopt);
    static Output packNormal(Output v);
    static Output packFloat(Output v);
    static Output vec(int n, std::vector<Output> args);
    static Output swiz(Output v, std::vector<Component> comps);
    // The constructor and all its arguments, recursively: "Value(output.color)".
    rt::String toString() const;
};

// One node of the trie of instance ids.
struct SearchMap {
    rt::Ref<RuntimeShader> linked;
    std::unique_ptr<std::unordered_map<int, std::unique_ptr<SearchMap>>> next;
};

class Cache {
public:
    // Who supplies a merged parameter: its shader's list position and its index in that instance.
    struct ParamVar {
        int instance = 0;
        int index = -1;  // -1 when the instance has no entry for it
    };

    int serial = 0;  // tells this cache from earlier ones (reset), for the lists' link memos
    SearchMap linkCache;
    std::unordered_map<rt::String, rt::Ref<Shader>> linkShaders;
    std::unordered_map<rt::String, rt::Ref<RuntimeShader>> byID;
    bool constsToGlobal = false;

    Cache();
    static Cache& get();
    // Forgets every program and output shader (tests start afresh with it).
    static void reset();

    rt::Ref<Shader> getLinkShader(const std::vector<Output>& outputs);
    // The program of the list; a list already seen costs one map lookup per shader, no allocation.
    RuntimeShader* link(const ShaderList* shaders);
    // The program of `output` followed by the list, as link gives it for a list whose first node
    // holds output. The result is kept on the list's first node with the instances it was linked
    // from: while they stay the same, the next call returns it after comparing them, with no
    // lookup in the trie.
    RuntimeShader* linkBehind(const Shader& output, ShaderList* shaders);
    rt::Ref<RuntimeShader> compileRuntimeShader(const ShaderList* shaders);
    rt::Ref<RuntimeShader> buildRuntimeShader(const ShaderTree& vertex, const ShaderTree& fragment,
                                              const std::unordered_map<int, ParamVar>& paramVars);
    rt::Ref<RuntimeShaderData> flattenShader(const ShaderTree& s, FunctionKind kind,
                                             const std::unordered_map<int, ParamVar>& params);
    static void initGlobals(RuntimeShader& r, const RuntimeShaderData& s);
    static rt::String getPath(const ShaderVar& v);

private:
    static std::unique_ptr<Cache>& inst();
};

}  // namespace hxsl
