/*
 * Runs one frame's draw requests through the passes. process lends the grouped request chains to
 * passObjects by name, calls the virtual render, then takes them back; render fetches a chain with
 * get or getSort, which also mark the group as rendered, and hands it to a pass. DefaultRenderer
 * supplies the concrete passes and their order.
 */
#include "h3d/scene/Renderer.h"

#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/Default.h"
#include "h3d/pass/Object.h"
#include "h3d/pass/ShadowMap.h"
#include "h3d/scene/DepthPass.h"
#include "h3d/scene/ListSort.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/shader/Buffers.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::scene {

void Renderer::process(const std::vector<rt::Ref<PassObjects>>& groups) {
    hasSetTarget = false;
    for (auto& p : allPasses) p->setContext(ctx);
    // Raw pointers, valid only while the caller's groups live, hence the reset to null at the end.
    // The keys remain in the map, so lookups must test the pointer as well as the key.
    for (auto& g : groups) passObjects[g->name] = g.get();
    ctx->textures->begin();
    render();
    resetTarget();
    for (auto& g : groups) passObjects[g->name] = nullptr;
}

void Renderer::render() { rt::throwError("Not implemented"); }

bool Renderer::has(const rt::String& name) const {
    auto it = passObjects.find(name);
    return it != passObjects.end() && it->second;
}

pass::Object* Renderer::get(const rt::String& name) {
    auto it = passObjects.find(name);
    if (it == passObjects.end() || !it->second) return nullptr;
    it->second->rendered = true;
    return it->second->passes;
}

pass::Object* Renderer::getSort(const rt::String& name, bool frontToBack) {
    auto it = passObjects.find(name);
    if (it == passObjects.end() || !it->second) return nullptr;
    PassObjects& g = *it->second;
    // Sorting relinks the chain and usually changes its head, so the new head is stored; a later
    // get would otherwise start in the middle and miss requests.
    g.passes = depthSort(g.passes, frontToBack);
    g.rendered = true;
    return g.passes;
}

void Renderer::draw(const rt::String& name) { defaultPass->draw(get(name)); }

// Replaces the target set earlier instead of stacking on it, so one pop in resetTarget is enough.
void Renderer::setTarget(const rt::Ref<mat::Texture>& t) {
    if (hasSetTarget) ctx->engine->popTarget();
    ctx->engine->pushTarget(t);
    hasSetTarget = true;
}

void Renderer::resetTarget() {
    if (!hasSetTarget) return;
    ctx->engine->popTarget();
    hasSetTarget = false;
}

pass::Object* Renderer::depthSort(pass::Object* chain, bool frontToBack) {
    if (!chain) return nullptr;
    const Matrix& m = *ctx->camera->m;
    // The objects and their matrices lie all over the heap: asked for in two walks ahead of the
    // one that reads them, their loads overlap in place of following one another.
    for (pass::Object* p = chain; p; p = p->next) __builtin_prefetch(p->obj);
    for (pass::Object* p = chain; p; p = p->next) __builtin_prefetch(p->obj->absPos.get());
    for (pass::Object* p = chain; p; p = p->next) {
        const Matrix& a = *p->obj->absPos;
        double x = a._41, y = a._42, z = a._43;
        // Depth of the object's origin after projection, z divided by w, so a large object is
        // ordered by that single point. absPos is read without syncing and must already be
        // current. Depths 0.2, 0.9, 0.5 become 0.2, 0.5, 0.9 front to back.
        p->depth = (x * m._13 + y * m._23 + z * m._33 + m._43) / (x * m._14 + y * m._24 + z * m._34 + m._44);
    }
    auto next = [](pass::Object* p) { return p->next; };
    auto setNext = [](pass::Object* p, pass::Object* n) { p->next = n; };
    if (frontToBack)
        return sortLinkedList(chain, [](pass::Object* a, pass::Object* b) { return a->depth > b->depth ? 1 : -1; }, next, setNext);
    return sortLinkedList(chain, [](pass::Object* a, pass::Object* b) { return a->depth > b->depth ? -1 : 1; }, next, setNext);
}

void Renderer::dispose() {
    for (auto& p : allPasses) p->dispose();
    passObjects.clear();
}

void DefaultRenderer::construct() {
    shadow = rt::create<pass::ShadowMap>(1024);
    normal = rt::create<NormalPass>();
    depth = rt::create<DepthPass>();
    Super::construct();
    defaultPass = rt::create<pass::Default>("default");
    // process gives the context to the passes in this list and dispose releases them, so a pass
    // added to this renderer has to be listed here too.
    allPasses = {defaultPass, depth, normal, shadow};
}

void DefaultRenderer::render() {
    // Without casters the shadow pass still publishes an empty map for the receivers.
    shadow->draw(get("shadow"));
    if (has("depth")) depth->draw(get("depth"));
    if (has("normal")) normal->draw(get("normal"));
    // Nearest first, so that nearer surfaces can reject hidden pixels behind them through the
    // depth test. Blended groups follow because they combine with what is already in the target; a
    // purely additive sum does not depend on order, so that chain is left unsorted.
    defaultPass->draw(getSort("default", true));
    defaultPass->draw(getSort("alpha"));
    defaultPass->draw(get("additive"));
}

void DefaultRenderer::renderPass(pass::Base& p, pass::Object* chain) { p.draw(chain); }

Renderer::~Renderer() = default;

DefaultRenderer::~DefaultRenderer() = default;

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::PassObjects, "h3d.scene.PassObjects") {
    b.field("name", &h3d::scene::PassObjects::name);
    b.field("rendered", &h3d::scene::PassObjects::rendered);
}

QV_REFLECT(h3d::scene::Renderer, "h3d.scene.Renderer") {
    b.constructor<>();
    b.field("hasSetTarget", &h3d::scene::Renderer::hasSetTarget);
}

QV_REFLECT(h3d::scene::DefaultRenderer, "h3d.scene.DefaultRenderer") {
    b.constructor<>();
}
