#include "h3d/scene/RenderContext.h"

#include <algorithm>

#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/pass/Object.h"
#include "h3d/scene/Light.h"
#include "rt/Reflect.h"

namespace h3d::scene {

void RenderContext::construct() {
    Super::construct();
    engine = Engine::CURRENT;
    time = 0;
    elapsedTime = 1.0 / kDefaultFrameRate;
    frame = 0;
}

RenderContext::~RenderContext() = default;

void RenderContext::start() {
    sharedGlobals.clear();
    drawPass = nullptr;
    passes = nullptr;
    lights = nullptr;
    cachedPos = 0;
    visibleFlag = true;
    time += elapsedTime;
    frame++;
}

pass::Object* RenderContext::emitPass(mat::Pass* pass, scene::Object* obj) {
    pass::Object* o = pool;
    if (o) {
        pool = o->nextAlloc;
        // The next request is wanted by the next emit: fetched now, while the caller works.
        if (pool) __builtin_prefetch(pool, 1);
    } else {
        auto made = rt::create<pass::Object>();
        allocated_.push_back(made);
        o = made.get();
        o->nextAlloc = firstAlloc;
        firstAlloc = o;
    }
    o->pass = pass;
    o->obj = obj;
    o->next = passes;
    passes = o;
    used_++;
    return o;
}

void RenderContext::emitLight(Light* l) {
    l->next = lights;
    lights = l;
}

void RenderContext::setGlobalID(int gid, const rt::Value& value) {
    for (auto& g : sharedGlobals)
        if (g.gid == gid) {
            g.value = value;
            return;
        }
    sharedGlobals.push_back({gid, value});
}

hxsl::ShaderList* RenderContext::allocShaderList(hxsl::Shader* s, hxsl::ShaderList* next) {
    if (size_t(cachedPos) == cachedShaderList.size()) cachedShaderList.push_back(rt::create<hxsl::ShaderList>(nullptr, nullptr));
    hxsl::ShaderList* l = cachedShaderList[size_t(cachedPos++)].get();
    l->s = s;
    l->next = next;
    return l;
}

void RenderContext::done() {
    drawPass = nullptr;
    // Every request goes back to the pool; the chain through nextAlloc stays as made. The pool
    // hands requests out from the newest made, so this frame's are the last `used_` made; they are
    // cleared from the table of them rather than along the chain, whose steps each wait for the
    // last (the others were cleared when they last went back).
    size_t used = std::min(used_, allocated_.size());
    for (size_t i = allocated_.size() - used; i < allocated_.size(); i++) {
        pass::Object* o = allocated_[i].get();
        o->next = nullptr;
        o->pass = nullptr;
        o->obj = nullptr;
        o->shaders = nullptr;
        o->shader = nullptr;
        o->index = 0;
        o->texture = 0;
    }
    pool = firstAlloc;
    used_ = 0;
    for (auto& l : cachedShaderList) {
        l->s = nullptr;
        l->next = nullptr;
    }
    passes = nullptr;
    lights = nullptr;
}

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::RenderContext, "h3d.scene.RenderContext") {
    using R = h3d::scene::RenderContext;
    b.constructor<>();
    b.field("camera", &R::camera);
    b.field("extraShaders", &R::extraShaders);
}
