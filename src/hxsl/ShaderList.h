// The linked list of shaders handed to the shader cache, kept by increasing priority.
#pragma once

#include "hxsl/Shader.h"

namespace hxsl {

class ShaderList : public rt::Object {
    QV_CLASS(ShaderList, rt::Object)
public:
    rt::Ref<Shader> s;
    rt::Ref<ShaderList> next;
    void construct(rt::Ref<Shader> shader, rt::Ref<ShaderList> n) {
        s = std::move(shader);
        next = std::move(n);
    }

    // Inserts s before the first shader of priority >= its own (or at the end); returns the head.
    static rt::Ref<ShaderList> addSort(const rt::Ref<Shader>& s, const rt::Ref<ShaderList>& shaders);
    // Unlinks the first link from `head` to the end whose shader is this very object; false when
    // there is none.
    static bool remove(rt::Ref<ShaderList>& head, const Shader* s);
};

}  // namespace hxsl
