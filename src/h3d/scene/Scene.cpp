#include "h3d/scene/Scene.h"

#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/mat/Pass.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/Default.h"
#include "h3d/pass/Object.h"
#include "h3d/pass/ShadowMap.h"
#include "h3d/scene/Light.h"
#include "h3d/shader/AmbientLight.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/scene/ListSort.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/scene/Renderer.h"
#include "hxd/Event.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"

namespace h3d::scene {

void Scene::construct() {
    Super::construct();
    camera = rt::create<Camera>();
    if (Engine::CURRENT) camera->screenRatio = double(Engine::CURRENT->width) / Engine::CURRENT->height;
    ctx = rt::create<RenderContext>();
    set_renderer(rt::create<DefaultRenderer>());
    lightSystem = rt::create<LightSystem>();
}

void Scene::set_renderer(const rt::Ref<Renderer>& r) {
    renderer = r;
    if (r) r->ctx = ctx.get();
}

pass::Object* Scene::groupByPass(pass::Object* chain, std::vector<rt::Ref<PassObjects>>& pool, size_t& count) {
    chain = sortLinkedList(
        chain, [](pass::Object* a, pass::Object* b) { return a->pass->passId - b->pass->passId; },
        [](pass::Object* p) { return p->next; }, [](pass::Object* p, pass::Object* n) { p->next = n; });
    count = 0;
    pass::Object* p = chain;
    while (p) {
        if (count == pool.size()) pool.push_back(rt::create<PassObjects>());
        PassObjects& g = *pool[count++];
        g.name = p->pass->name;
        g.passes = p;
        g.rendered = false;
        int id = p->pass->passId;
        while (p->next && p->next->pass->passId == id) p = p->next;
        pass::Object* n = p->next;
        p->next = nullptr;
        p = n;
    }
    return chain;
}

void Scene::renderScene(Engine& engine) {
    if (!getFlag(FAllocated)) onAdd();
    mat::Texture* t = engine.getCurrentTarget();
    camera->screenRatio = t ? double(t->width) / t->height : double(engine.width) / engine.height;
    camera->update();
    ctx->camera = camera;
    ctx->engine = &engine;
    ctx->scene = this;
    ctx->start();
    auto end = [this] {
        ctx->done();
        ctx->scene = nullptr;
        ctx->camera = nullptr;
        ctx->engine = nullptr;
    };
    try {
        renderer->start();
        syncRec(*ctx);
        emitRec(*ctx);
        size_t n = 0;
        ctx->passes = groupByPass(ctx->passes, groups_, n);
        std::vector<rt::Ref<PassObjects>> frame(groups_.begin(), groups_.begin() + long(n));
        ctx->lightSystem = lightSystem.get();
        lightSystem->initLights(*ctx);
        renderer->process(frame);
    } catch (...) {
        // A failed frame still gives its requests back and leaves the engine's target stack as
        // it found it, so the next frame starts clean.
        renderer->resetTarget();
        end();
        throw;
    }
    end();
}

void Scene::render(hxd::EngineApi& e) {
    if (auto* engine = dynamic_cast<Engine*>(&e)) renderScene(*engine);
}

void Scene::setElapsedTime(double seconds) { ctx->elapsedTime = seconds; }

void Scene::dispatchListeners(hxd::Event& e) {
    for (size_t i = 0; i < eventListeners.size(); i++) {
        if (i > 0 && !e.propagate) break;
        eventListeners[i](e);
    }
}

void Scene::dispose() {
    Super::dispose();
    if (renderer) renderer->dispose();
    // The frame's render targets (shadow, depth and normal maps) go too: no later frame would
    // hand them back to the memory manager.
    ctx->textures->dispose();
    // A plain renderer, which cannot draw: rendering again needs a new one.
    set_renderer(rt::create<Renderer>());
    groups_.clear();
}

rt::Ref<Object> Scene::clone(rt::Ref<Object> o) {
    rt::Ref<Scene> s = o ? o.cast<Scene>() : rt::create<Scene>();
    s->camera = camera->clone();
    return Super::clone(s);
}

Scene::~Scene() = default;

}  // namespace h3d::scene

QV_REFLECT(h3d::scene::Scene, "h3d.scene.Scene") {
    using S = h3d::scene::Scene;
    b.constructor<>();
    b.field("camera", &S::camera);
    b.field("lightSystem", &S::lightSystem);
    b.field("renderer", &S::renderer);
}

// The application's 3D scene is this one.
QV_STATIC_INIT("(application 3D scene)") {
    hxd::AppScene::make3d = []() -> hxd::IRef<hxd::AppScene> {
        // Over a platform engine that is not the render engine (tests), there is no 3D scene.
        if (!h3d::Engine::CURRENT) return nullptr;
        auto s = rt::create<h3d::scene::Scene>();
        return hxd::IRef<hxd::AppScene>(s.get());
    };
}
