/*
 * Runs a frame of the 3D tree and offers pointer events to the targets in it. renderScene lends
 * the engine and camera to the shared context, lets the tree synchronise and then emit draw
 * requests into that context, and hands the groups cut by groupByPass to the renderer once the
 * lights are set up. Events take another path: handleEvent casts a ray on the first call and keeps
 * the hits in hitInteractives, so that further calls for a propagating event carry on from there.
 */
#include "h3d/scene/Scene.h"

#include <algorithm>
#include <climits>
#include <cmath>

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
#include "h3d/col/Ray.h"
#include "h3d/scene/Interactive.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/scene/ListSort.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/scene/Renderer.h"
#include "hxd/Event.h"
#include "hxd/Stage.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"

namespace h3d::scene {

void Scene::construct() {
    Super::construct();
    stage = hxd::Stage::getInstance();
    camera = rt::create<Camera>();
    if (Engine::CURRENT) camera->screenRatio = double(Engine::CURRENT->width) / Engine::CURRENT->height;
    // Must exist before set_renderer, which copies the raw context pointer into the renderer.
    ctx = rt::create<RenderContext>();
    set_renderer(rt::create<DefaultRenderer>());
    lightSystem = rt::create<LightSystem>();
}

void Scene::set_renderer(const rt::Ref<Renderer>& r) {
    renderer = r;
    if (r) r->ctx = ctx.get();
}

// The sort puts equal pass ids side by side, and the loop then cuts the chain after each run of
// them. Ids 3, 1, 3 become 1, 3, 3 and give two groups, the second with two requests in their
// former order. The returned head is the first request after the sort, and its chain now ends with
// the first group. A null chain gives a count of 0.
pass::Object* Scene::groupByPass(pass::Object* chain, std::vector<rt::Ref<PassObjects>>& pool, size_t& count) {
    chain = sortLinkedList(
        chain, [](pass::Object* a, pass::Object* b) { return a->pass->passId - b->pass->passId; },
        [](pass::Object* p) { return p->next; }, [](pass::Object* p, pass::Object* n) { p->next = n; });
    count = 0;
    pass::Object* p = chain;
    while (p) {
        // The pool grows but does not shrink here: entries from `count` on keep what an earlier
        // frame put in them, so a caller may read only the first `count`.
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
    // The aspect ratio follows whatever is drawn into: a 512 by 256 target gives 2. It has to be
    // set before camera->update().
    camera->screenRatio = t ? double(t->width) / t->height : double(engine.width) / engine.height;
    camera->update();
    ctx->camera = camera;
    ctx->engine = &engine;
    ctx->scene = this;
    ctx->start();
    // Shared by the normal and the failing path, so the context does not keep pointing at this
    // frame's engine, camera and scene.
    auto end = [this] {
        ctx->done();
        ctx->scene = nullptr;
        ctx->camera = nullptr;
        ctx->engine = nullptr;
    };
    try {
        renderer->start();
        // The order matters: poses and positions are brought up to date before requests are
        // emitted, and the requests must all be in ctx->passes before they are grouped.
        syncRec(*ctx);
        emitRec(*ctx);
        size_t n = 0;
        ctx->passes = groupByPass(ctx->passes, groups_, n);
        // Only the first n groups belong to this frame.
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

// An engine of another kind is ignored and nothing is drawn.
void Scene::render(hxd::EngineApi& e) {
    if (auto* engine = dynamic_cast<Engine*>(&e)) renderScene(*engine);
}

void Scene::setElapsedTime(double seconds) { ctx->elapsedTime = seconds; }

// The first listener gets the event even if propagate is already false; each later one gets it
// only while propagate still holds.
void Scene::dispatchListeners(hxd::Event& e) {
    for (size_t i = 0; i < eventListeners.size(); i++) {
        if (i > 0 && !e.propagate) break;
        eventListeners[i](e);
    }
}

void Scene::addEventTarget(Interactive* i) { interactives.push_back(i); }

void Scene::removeEventTarget(Interactive* i) {
    auto it = std::find(interactives.begin(), interactives.end(), i);
    if (it == interactives.end()) return;
    interactives.erase(it);
    // A target that leaves is no longer offered the event being dispatched.
    std::erase_if(hitInteractives, [i](const Interactive* h) { return h == i; });
    if (events) events->onRemove(i);
}

bool Scene::isInteractiveVisible(hxd::Interactive* hi) {
    auto* i = dynamic_cast<Interactive*>(hi);
    if (!i) return false;
    // Starts at the target itself, so its own visibility counts as well as that of its ancestors.
    for (const Object* o = i; o; o = o->parent)
        if (!o->get_visible()) return false;
    return true;
}

// A zero or negative size also gives false, which keeps handleEvent from dividing by it. A stage
// without a size does not fall back to the engine.
bool Scene::pointerArea(double& w, double& h) const {
    if (stage) {
        w = stage->get_width(), h = stage->get_height();
    } else if (Engine::CURRENT) {
        w = Engine::CURRENT->width, h = Engine::CURRENT->height;
    } else {
        return false;
    }
    return w > 0 && h > 0;
}

namespace {

// The world ray moved into an object's local space: origin with translation, direction without.
void rayInObjectSpace(const col::Ray& r, Object& o, col::Ray& l) {
    // Points are row vectors here, so the translation sits in _41 to _43 and is added to the
    // origin only.
    const Matrix& m = *o.getInvPos();
    l.px = r.px * m._11 + r.py * m._21 + r.pz * m._31 + m._41;
    l.py = r.px * m._12 + r.py * m._22 + r.pz * m._32 + m._42;
    l.pz = r.px * m._13 + r.py * m._23 + r.pz * m._33 + m._43;
    l.lx = r.lx * m._11 + r.ly * m._21 + r.lz * m._31;
    l.ly = r.lx * m._12 + r.ly * m._22 + r.lz * m._32;
    l.lz = r.lx * m._13 + r.ly * m._23 + r.lz * m._33;
    // With the direction normalised in local space, a distance along the ray is in the object's
    // own units. Distances of differently scaled objects therefore cannot be compared, and
    // handleEvent ranks its hits by projected depth instead.
    l.normalize();
}

}  // namespace

hxd::Interactive* Scene::handleEvent(hxd::Event& e, hxd::Interactive*) {
    if (interactives.empty()) return nullptr;
    // An empty list means a new event. Otherwise the hits left from the previous call are offered
    // without casting again.
    if (hitInteractives.empty()) {
        double sw, sh;
        if (!pointerArea(sw, sh)) return nullptr;
        // Window pixels become -1 to 1 with y pointing up: in an 800 by 600 window, the point
        // (200, 150) gives cx = -0.5 and cy = 0.5.
        double cx = (e.relX / sw - 0.5) * 2, cy = (e.relY / sh - 0.5) * -2;
        auto p0 = camera->unproject(cx, cy, 0), p1 = camera->unproject(cx, cy, 1);
        col::Ray ray;
        ray.set(p0->x, p0->y, p0->z, p1->x - p0->x, p1->y - p0->y, p1->z - p0->z);
        ray.normalize();
        int32_t best = INT32_MIN;
        col::Ray l;
        // A handler may register or drop targets: walk a copy.
        std::vector<rt::Ref<Interactive>> list(interactives.begin(), interactives.end());
        for (auto& i : list) {
            // Only the highest priority among the hits survives. With targets of priority 0, 5, 5
            // and 2 all under the pointer, the first is dropped when the second is hit, the third
            // joins it and the last is skipped untested.
            if (i->priority < best || !isInteractiveVisible(i.get()) || !i->shape) continue;
            rayInObjectSpace(ray, *i, l);
            if (std::isnan(l.lx)) continue;
            double t = i->shape->rayIntersection(l, i->bestMatch);
            // Written as a negation so that a NaN distance is refused along with a negative one.
            if (!(t >= 0)) continue;
            i->hitPoint->set(l.px + t * l.lx, l.py + t * l.ly, l.pz + t * l.lz);
            if (i->priority > best) {
                hitInteractives.clear();
                best = i->priority;
            }
            hitInteractives.push_back(i.get());
        }
        if (hitInteractives.empty()) return nullptr;
        if (hitInteractives.size() > 1) {
            const Matrix& cm = *camera->m;
            for (Interactive* i : hitInteractives) {
                // A target whose precise shape is missed stays a candidate but is pushed back by
                // 1. One missed at depth 0.4 counts as 1.4 and is offered after one truly hit at
                // 0.9.
                double add = 0;
                if (i->preciseShape) {
                    rayInObjectSpace(ray, *i, l);
                    double t = i->preciseShape->rayIntersection(l, i->bestMatch);
                    if (t > 0)
                        i->hitPoint->set(l.px + t * l.lx, l.py + t * l.ly, l.pz + t * l.lz);
                    else
                        add = 1;
                }
                // The local hit point goes to world space and then through the camera matrix; pz /
                // pw is its depth, kept in hitPoint->w for the sort.
                const Matrix& a = *i->getAbsPos();
                const Vector& h = *i->hitPoint;
                double wx = h.x * a._11 + h.y * a._21 + h.z * a._31 + a._41;
                double wy = h.x * a._12 + h.y * a._22 + h.z * a._32 + a._42;
                double wz = h.x * a._13 + h.y * a._23 + h.z * a._33 + a._43;
                double pz = wx * cm._13 + wy * cm._23 + wz * cm._33 + cm._43;
                double pw = wx * cm._14 + wy * cm._24 + wz * cm._34 + cm._44;
                i->hitPoint->w = pz / pw + add;
            }
            // Farthest first, so that the nearest is taken off the end first.
            std::stable_sort(hitInteractives.begin(), hitInteractives.end(),
                             [](const Interactive* a, const Interactive* b) { return b->hitPoint->w < a->hitPoint->w; });
        }
        // The mark outlives the last real target. Without it, a propagating event whose targets
        // are used up would find an empty list on the next call and be cast at the same targets
        // again.
        hitInteractives.insert(hitInteractives.begin(), nullptr);
    }
    Interactive* taken = nullptr;
    while (!hitInteractives.empty()) {
        // The entry is taken off the list before its handler runs, and the reference holds the
        // target even if the handler removes it from the scene.
        rt::Ref<Interactive> i(hitInteractives.back());
        hitInteractives.pop_back();
        if (!i) break;  // the end mark
        e.relX = i->hitPoint->x, e.relY = i->hitPoint->y, e.relZ = i->hitPoint->z;
        i->handleEvent(e);
        if (e.cancel) {
            // The flag is cleared so that the next target starts with an uncancelled event; the
            // loop goes on to it although propagate is now false.
            e.cancel = false;
            e.propagate = false;
            continue;
        }
        taken = i.get();
        break;
    }
    // An event that stops here drops the remaining hits, so the next event casts its own ray.
    if (!e.propagate) hitInteractives.clear();
    return taken;
}

void Scene::dispatchEvent(hxd::Event& e, hxd::Interactive* to) {
    if (auto* i = dynamic_cast<Interactive*>(to)) i->handleEvent(e);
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

// A new scene gets its own context, renderer and light system from construct; of the scene's own
// fields only the camera is copied here, and the base class does the rest.
rt::Ref<Object> Scene::clone(rt::Ref<Object> o) {
    rt::Ref<Scene> s = o ? o.cast<Scene>() : rt::create<Scene>();
    s->camera = camera->clone();
    return Super::clone(s);
}

Scene::~Scene() {
    // Targets someone else still holds outlive the scene: they forget it.
    for (Interactive* i : interactives) i->scene = nullptr;
}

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
