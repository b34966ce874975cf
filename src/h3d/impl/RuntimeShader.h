// What the GL driver reads of a linked run-time shader. The shader system's hxsl.RuntimeShader
// fills this shape (it derives from these classes); until then tests give hand-written GLSL.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "rt/Object.h"

namespace h3d::impl {

// A variable of a stage's tree as the driver reads it: vertex inputs and fragment outputs.
struct ShaderVar {
    enum class Type { Float, Vec, Bytes, Other };
    int id = 0;
    rt::String name;
    Type type = Type::Float;
    int size = 1;         // components of TVec(n) and TBytes(n)
    rt::String typeText;  // the type's text, for the failure of an unsupported input
};

// The GLSL writer's settings for one program and the names it gave the variables.
struct GlslTarget {
    std::optional<double> glES;
    std::optional<int> version;
    std::unordered_map<int, rt::String> varNames;

    const rt::String& nameOf(const ShaderVar& v) const {
        auto it = varNames.find(v.id);
        return it == varNames.end() ? v.name : it->second;
    }
};

class RuntimeShaderData : public rt::Object {
public:
    bool vertex = false;
    rt::String code;  // the GLSL text, null until first written
    int paramsSize = 0, globalsSize = 0;  // in vec4 units
    int textures2DCount = 0, texturesCubeCount = 0;
    std::vector<ShaderVar> inputs;   // variables of kind Input, in order
    std::vector<ShaderVar> outputs;  // variables of kind Output, in order

    // The GLSL writer's text for this stage, naming variables in target.varNames.
    virtual rt::String writeGlsl(GlslTarget& target) = 0;
    // Drops what only the writer needed (the tree's function list) once the text is kept.
    virtual void dropFunctions() {}
};

class RuntimeShader : public rt::Object {
public:
    int id = 0;
    rt::Ref<RuntimeShaderData> vertex, fragment;
};

}  // namespace h3d::impl
