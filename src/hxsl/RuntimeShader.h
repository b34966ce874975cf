// One linked GPU program as the shader cache hands it to the GL driver: an id shared by every
// program of the same printed code, a vertex and a fragment stage with their flattened trees, their
// packed parameter, global and texture slots, and the GLSL text the driver writes once and keeps.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "hxsl/Ast.h"

namespace hxsl {

class Shader;
class ShaderList;

// One slot of a packed globals array (a linked list in slot order).
class AllocGlobal : public rt::Object {
    QV_CLASS(AllocGlobal, rt::Object)
public:
    int pos = 0;  // floats from the array's start; -1 for a global packed with the parameters
    int gid = 0;  // Globals::allocID of path
    rt::String path;
    Type type;
    rt::Ref<AllocGlobal> next;
    void construct(int p, const rt::String& path, const Type& t);
};

// One slot of a packed parameter array or a texture slot (a linked list in slot order).
class AllocParam : public rt::Object {
    QV_CLASS(AllocParam, rt::Object)
public:
    rt::String name;
    int pos = 0;       // floats from the array's start; for a texture its index among its kind
    int instance = 0;  // position in the list given to Cache::link (see shaderAt); -1 for a global
    int index = 0;     // the parameter's index in that shader's instance; -1 for a global
    Type type;
    rt::Ref<AllocGlobal> perObjectGlobal;  // where a global packed with the parameters comes from
    rt::Ref<AllocParam> next;
    void construct(const rt::String& n, int p, int inst, int idx, const Type& t);

    // The shader that supplies slots of `instance`. The cache counts positions in the list it
    // links, whose position 0 is the output shader the shader manager puts in front; over the drawn
    // list (without that output node) the same shader is thus node `instance` counted from 1.
    // Null for -1 (a global), 0 (the output shader has no parameters) and beyond the list.
    static Shader* shaderAt(const ShaderList* drawn, int instance);
};

class RuntimeShaderData : public rt::Object {
    QV_CLASS(RuntimeShaderData, rt::Object)
public:
    bool vertex = false;
    rt::Ref<ShaderTree> data;  // the flattened stage; its functions go once the GLSL is written
    rt::String code;           // the GLSL text, null until the driver first writes it
    rt::Ref<AllocParam> params;
    int paramsSize = 0;  // in vec4 units
    rt::Ref<AllocGlobal> globals;
    int globalsSize = 0;
    rt::Ref<AllocParam> textures2D;
    int textures2DCount = 0;
    rt::Ref<AllocParam> texturesCube;
    int texturesCubeCount = 0;
    std::optional<std::vector<double>> consts;  // constants moved to a global array, when enabled
};

class RuntimeShader : public rt::Object {
    QV_CLASS(RuntimeShader, rt::Object)
public:
    static int UID;  // the id the next program takes

    int id = 0;  // equal for programs whose printed code is equal
    rt::Ref<RuntimeShaderData> vertex, fragment;
    std::unordered_map<int, bool> globals;  // ids of the globals either stage reads
    rt::String signature;                   // MD5 of the printed vertex and fragment stages
    // The GLSL name of each variable of both stages by id, kept with the code when it is written.
    std::unordered_map<int, rt::String> glslNames;

    void construct() { id = UID++; }
    // The name the GLSL text gives a variable of either stage.
    rt::String glslName(const ShaderVar& v) const {
        auto it = glslNames.find(v.id);
        return it == glslNames.end() ? v.name : it->second;
    }
};

}  // namespace hxsl
