// The linked list of shaders handed to the shader cache, kept by increasing priority.
#pragma once

#include <vector>

#include "hxsl/Shader.h"

namespace hxsl {

class RuntimeShader;

class ShaderList : public rt::Object {
    QV_CLASS(ShaderList, rt::Object)
public:
    // The program the shader cache last linked a list starting at this node into, behind an output
    // shader, with what decided it: the cache (by its serial number; the program is the cache's),
    // the output shader's instance and the instance of every shader along the list, in order.
    struct LinkMemo {
        RuntimeShader* linked = nullptr;
        int cache = 0;
        int output = 0;
        std::vector<int> instances;
    };

    rt::Ref<Shader> s;
    rt::Ref<ShaderList> next;
    LinkMemo linkMemo;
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
