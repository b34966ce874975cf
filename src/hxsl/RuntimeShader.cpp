/*
 * Fills the slot records of a linked program, deriving a global's id from its path, and finds the
 * shader that supplies a parameter slot.
 */
#include "hxsl/RuntimeShader.h"

#include "hxsl/SharedShader.h"
#include "hxsl/ShaderList.h"
#include "rt/Reflect.h"

namespace hxsl {

QV_REFLECT(AllocGlobal, "hxsl.AllocGlobal") {}
QV_REFLECT(AllocParam, "hxsl.AllocParam") {}
QV_REFLECT(RuntimeShaderData, "hxsl.RuntimeShaderData") {}
QV_REFLECT(RuntimeShader, "hxsl.RuntimeShader") {}

int RuntimeShader::UID = 0;

void AllocGlobal::construct(int p, const rt::String& pth, const Type& t) {
    pos = p;
    path = pth;
    type = t;
    gid = Globals::allocID(pth);
}

void AllocParam::construct(const rt::String& n, int p, int inst, int idx, const Type& t) {
    name = n;
    pos = p;
    instance = inst;
    index = idx;
    type = t;
}

Shader* AllocParam::shaderAt(const ShaderList* drawn, int instance) {
    if (instance < 1) return nullptr;
    const ShaderList* l = drawn;
    // Starts at node 1, so instance 3 takes two steps. A list that ends sooner leaves `l` null,
    // and so the result.
    for (int i = 1; l && i < instance; i++) l = l->next.get();
    return l ? l->s.get() : nullptr;
}

}  // namespace hxsl
