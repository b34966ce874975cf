/*
 * Keeps a singly linked list of shaders sorted by increasing priority, changing the existing links
 * in place. Insertion relies on the list being sorted already, and callers must go on with the
 * resulting head, since either operation can change it.
 */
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
    // Equal priorities put the newcomer first: adding 3 to 1, 3 gives 1, new 3, old 3.
    prev->next = rt::create<ShaderList>(s, prev->next);
    return shaders;
}

}  // namespace hxsl

namespace hxsl {

bool ShaderList::remove(rt::Ref<ShaderList>& head, const Shader* s) {
    ShaderList* prev = nullptr;
    for (ShaderList* l = head.get(); l; prev = l, l = l->next.get()) {
        if (l->s.get() != s) continue;
        rt::Ref<ShaderList> keep = l;  // the link stays alive while it is unlinked
        if (prev)
            prev->next = l->next;
        else
            head = l->next;
        // Stops at the first match, so a shader listed twice keeps its second link.
        return true;
    }
    return false;
}

}  // namespace hxsl
