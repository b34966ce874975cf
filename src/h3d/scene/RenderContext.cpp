#include "h3d/scene/RenderContext.h"

#include "rt/Reflect.h"

QV_REFLECT(h3d::scene::RenderContext, "h3d.scene.RenderContext") {
    using R = h3d::scene::RenderContext;
    b.constructor<>();
    b.field("camera", &R::camera);
    b.field("extraShaders", &R::extraShaders);
}

namespace h3d::scene {

void RenderContext::construct() { Super::construct(); }

hxsl::ShaderList* RenderContext::allocShaderList(hxsl::Shader* s, hxsl::ShaderList* next) {
    if (cachedPos == cachedShaderList.size()) cachedShaderList.push_back(rt::create<hxsl::ShaderList>(nullptr, nullptr));
    hxsl::ShaderList* l = cachedShaderList[cachedPos++].get();
    l->s = s;
    l->next = next;
    return l;
}

}  // namespace h3d::scene
