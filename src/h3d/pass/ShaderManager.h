// Between a draw pass and the shader system: links a shader list (behind the pass's output
// shader) into a program through the shared shader cache, and fills the CPU-side buffers of that
// program from the globals and the shader objects: globals, parameters and texture slots of both
// stages. The engine then uploads them.
#pragma once

#include <optional>
#include <vector>

#include "hxsl/Cache.h"
#include "hxsl/ShaderList.h"

namespace h3d::shader {
struct Buffers;
}

namespace h3d::pass {

class ShaderManager : public rt::Object {
    QV_CLASS(ShaderManager, rt::Object)
public:
    // A null texture parameter is an error (else it draws the loading colour).
    static inline bool STRICT = true;

    rt::Ref<hxsl::Globals> globals;
    hxsl::Cache* shaderCache = nullptr;
    rt::Ref<hxsl::ShaderList> currentOutput;  // the output shader, alone in its node

    // No outputs: one, the value "output.color".
    void construct(std::optional<std::vector<hxsl::Output>> outputs = std::nullopt);
    void setOutput(std::optional<std::vector<hxsl::Output>> outputs = std::nullopt);

    // Updates every shader's constants, then links the list behind the output shader.
    hxsl::RuntimeShader* compileShaders(hxsl::ShaderList* shaders);
    // Both stages' globals; "Missing global value <path>" for a global without a value.
    void fillGlobals(shader::Buffers& buf, const hxsl::RuntimeShader& s);
    // Both stages' parameters and textures from the compiled list (without the output shader).
    void fillParams(shader::Buffers& buf, const hxsl::RuntimeShader& s, const hxsl::ShaderList* shaders);

    // Writes v as type t at out[pos...] (growing out) and returns the floats written; matrices go
    // column by column. "assert <type>" for a type that has no float form.
    static int fillRec(const rt::Value& v, const hxsl::Type& t, std::vector<float>& out, int pos);

private:
    std::vector<hxsl::Shader*> shadersByPos_;  // fillParams' table of the list's shaders
};

}  // namespace h3d::pass
