// GL driver instancing: a program's variant whose parameters are an array of per-instance blocks,
// indexed by the instance drawn, so that one draw puts many objects sharing program, buffers,
// textures and render state. The variant is the program's own text with the parameter array
// enlarged and its reads offset: the arithmetic, and so the pixels, are those of the program.
#include <algorithm>

#include "h3d/impl/GlDriver.h"
#include "rt/Error.h"

namespace h3d::impl {

using sdl::GL;

namespace {

constexpr int MAX_INSTANCES = 64;
// Uniform vectors left to the compiler beside the program's own arrays.
constexpr int UNIFORM_SPARE = 16;

bool isNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// A compiled stage, or 0 when the text does not compile.
sdl::GLName compileInstancedStage(bool vertex, const std::string& code) {
    sdl::GLName s = GL::createShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    GL::shaderSource(s, rt::String(code));
    GL::compileShader(s);
    if (GL::getShaderParameter(s, GL_COMPILE_STATUS) != 1) {
        GL::deleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

std::string GlDriver::instancedStageCode(const std::string& code, bool vertex, int paramsSize, int instances) {
    static const std::string mainLine = "void main(void) {\n";
    size_t mainAt = code.find(mainLine);
    if (mainAt == std::string::npos || code.find("qvInstance") != std::string::npos) return {};
    std::string out;
    std::string name = std::string(vertex ? "vertex" : "fragment") + "Params";
    size_t from = 0;
    if (paramsSize > 0) {
        // The first mention is the declaration "vec4 <name>[<size>]".
        std::string decl = "vec4 " + name + "[" + std::to_string(paramsSize) + "]";
        size_t d = code.find(name + "[");
        if (d == std::string::npos || d < 5 || code.compare(d - 5, decl.size(), decl) != 0 || d > mainAt) return {};
        out = code.substr(0, d - 5) + "vec4 " + name + "[" + std::to_string(paramsSize * instances) + "]";
        from = d - 5 + decl.size();
        std::string index = vertex ? "gl_InstanceID" : "qvInstance";
        std::string offset = name + "[" + index + " * " + std::to_string(paramsSize) + " + ";
        for (;;) {
            size_t u = code.find(name + "[", from);
            if (u == std::string::npos) break;
            out += code.substr(from, u - from);
            if (u > 0 && isNameChar(code[u - 1]))
                out += name + "[";
            else
                out += offset;
            from = u + name.size() + 1;
        }
    }
    out += code.substr(from);
    mainAt = out.find(mainLine);
    if (mainAt == std::string::npos) return {};
    if (vertex) out.insert(mainAt + mainLine.size(), "\tqvInstance = gl_InstanceID;\n");
    // Declared before the first uniform: functions ahead of main read the parameters too.
    size_t declAt = out.find("\nuniform ");
    declAt = declAt == std::string::npos || declAt > mainAt ? mainAt : declAt + 1;
    out.insert(declAt, vertex ? "flat out highp int qvInstance;\n" : "flat in highp int qvInstance;\n");
    return out;
}

int GlDriver::instanceCapacity(RuntimeShader* shader) {
    auto found = instancedPrograms.find(shader->id);
    if (found != instancedPrograms.end()) return found->second ? found->second->instances : 0;
    // Built once the program is: its text is the variant's source.
    if (!programs.count(shader->id)) return 0;
    std::unique_ptr<CompiledProgram>& slot = instancedPrograms[shader->id];
    if (!glES || *glES < 3) return 0;
    if (!maxVertexVectors_) {
        maxVertexVectors_ = GL::getInteger(GL_MAX_VERTEX_UNIFORM_VECTORS);
        maxFragmentVectors_ = GL::getInteger(GL_MAX_FRAGMENT_UNIFORM_VECTORS);
    }
    int k = MAX_INSTANCES;
    auto fit = [&k](int limit, const RuntimeShaderData& st) {
        if (st.paramsSize > 0) k = std::min(k, (limit - st.globalsSize - UNIFORM_SPARE) / st.paramsSize);
    };
    fit(maxVertexVectors_, *shader->vertex);
    fit(maxFragmentVectors_, *shader->fragment);
    if (k < 2) return 0;
    std::string vcode = instancedStageCode(shader->vertex->code.utf8(), true, shader->vertex->paramsSize, k);
    std::string fcode = instancedStageCode(shader->fragment->code.utf8(), false, shader->fragment->paramsSize, k);
    if (vcode.empty() || fcode.empty()) return 0;
    auto prog = std::make_unique<CompiledProgram>();
    sdl::GLName vs = compileInstancedStage(true, vcode);
    sdl::GLName fs = vs ? compileInstancedStage(false, fcode) : 0;
    if (!fs) {
        if (vs) GL::deleteShader(vs);
        return 0;
    }
    prog->p = GL::createProgram();
    GL::attachShader(prog->p, vs);
    GL::attachShader(prog->p, fs);
    GL::linkProgram(prog->p);
    GL::deleteShader(vs);
    GL::deleteShader(fs);
    if (GL::getProgramParameter(prog->p, GL_LINK_STATUS) != 1) return 0;  // GL frees it with the context
    prog->vertex.s = vs;
    prog->vertex.vertex = true;
    prog->vertex.shader = shader->vertex.get();
    prog->fragment.s = fs;
    prog->fragment.vertex = false;
    prog->fragment.shader = shader->fragment.get();
    initShader(*prog, prog->vertex, *shader->vertex);
    initShader(*prog, prog->fragment, *shader->fragment);
    initAttribs(*prog, *shader);
    prog->instances = k;
    slot = std::move(prog);
    return k;
}

bool GlDriver::selectInstancedShader(RuntimeShader* shader) {
    auto found = instancedPrograms.find(shader->id);
    if (found == instancedPrograms.end() || !found->second) rt::throwError("No instanced program");
    CompiledProgram* p = found->second.get();
    if (p == curShader) return false;
    useProgram(p);
    return true;
}

void GlDriver::uploadInstanceParams(const float* vertex, const float* fragment, int count) {
    if (!curShader || !curShader->instances) rt::throwError("No instanced program selected");
    if (count > curShader->instances) rt::throwError("Too many instances");
    auto put = [count](const CompiledShader& s, const float* data) {
        int n = s.shader->paramsSize * count;
        if (s.params >= 0 && n > 0) GL::uniform4fv(s.params, data, 0, n);
    };
    put(curShader->vertex, vertex);
    put(curShader->fragment, fragment);
}

}  // namespace h3d::impl
