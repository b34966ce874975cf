#include "hxsl/ShaderList.h"
#include "rt/Reflect.h"

namespace hxsl {

QV_REFLECT(ShaderList, "hxsl.ShaderList") {
    b.field("s", &ShaderList::s);
    b.field("next", &ShaderList::next);
    b.staticMethod("addSort", &ShaderList::addSort);
}

rt::Ref<ShaderList> ShaderList::addSort(const rt::Ref<Shader>& s, const rt::Ref<ShaderList>& shaders) {
    if (!shaders || shaders->s->priority >= s->priority) return rt::create<ShaderList>(s, shaders);
    ShaderList* prev = shaders.get();
    while (prev->next && prev->next->s->priority < s->priority) prev = prev->next.get();
    prev->next = rt::create<ShaderList>(s, prev->next);
    return shaders;
}

}  // namespace hxsl
