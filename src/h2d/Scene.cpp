/*
 * Runs a 2D scene's frame and routes input to its interactive areas. A render advances the
 * context's clock, syncs the sprite tree and then, given a real engine and at least one child,
 * draws between the context's begin and end. Events arrive in screen coordinates, are turned into
 * scene coordinates in place and go to listeners or areas. The list of areas is kept in search
 * order as they are added, so the hit search simply walks it from the front.
 */
#include "h2d/Scene.h"

#include <algorithm>
#include <cmath>

#include "h2d/Interactive.h"
#include "h2d/RenderContext.h"
#include "h3d/Engine.h"
#include "hxd/SceneEvents.h"
#include "hxd/Stage.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"

namespace h2d {

void Scene::construct() {
    Super::construct(nullptr);
    ctx = rt::create<RenderContext>(this);
    if (h3d::Engine::CURRENT) {
        width = h3d::Engine::CURRENT->width;
        height = h3d::Engine::CURRENT->height;
    }
    stage = hxd::Stage::getInstance();
    if (!h3d::Engine::CURRENT && stage) {
        width = stage->get_width();
        height = stage->get_height();
    }
    posChanged = true;
}

// The context is reference counted and may outlive the scene, so its plain pointer back is
// cleared.
Scene::~Scene() {
    if (ctx && ctx->scene == this) ctx->scene = nullptr;
}

double Scene::stageWidth() const { return stage ? stage->get_width() : width; }
double Scene::stageHeight() const { return stage ? stage->get_height() : height; }

int Scene::get_zoom() const {
    auto* e = h3d::Engine::CURRENT.get();
    if (!e || width == 0) return 1;
    return e->width / width;
}

int Scene::set_zoom(int v) {
    if (v < 1) v = 1;  // a zoom below 1 would divide by zero
    // Rounded up so that the zoomed scene covers the stage: 800 x 600 at zoom 3 gives a scene of
    // 267 x 200 and an engine of 801 x 600. get_zoom then finds 801 / 267 = 3.
    int w = int(std::ceil(stageWidth() / v)), h = int(std::ceil(stageHeight() / v));
    auto* e = h3d::Engine::CURRENT.get();
    if (e && (v * w != e->width || v * h != e->height)) e->resize(v * w, v * h);
    width = w;
    height = h;
    fixedSize = true;
    posChanged = true;
    return v;
}

void Scene::setFixedSize(int w, int h) {
    width = w;
    height = h;
    fixedSize = true;
    posChanged = true;
}

void Scene::checkResize() {
    auto* e = h3d::Engine::CURRENT.get();
    if (fixedSize || !e) return;
    if (e->width != width || e->height != height) {
        width = e->width;
        height = e->height;
        posChanged = true;
    }
}

void Scene::setElapsedTime(double seconds) { ctx->elapsedTime = seconds; }

void Scene::render(hxd::EngineApi& engine) {
    if (auto* e = dynamic_cast<h3d::Engine*>(&engine)) {
        render(*e);
        return;
    }
    // An engine that draws nothing: the scene still lives its frame.
    ctx->frame++;
    ctx->time += ctx->elapsedTime;
    ctx->globalAlpha = alpha;
    sync(*ctx);
}

void Scene::render(h3d::Engine& engine) {
    // Keeps the scene alive if code run during the frame drops the last other reference.
    rt::Ref<Scene> keep(this);
    ctx->engine = &engine;
    ctx->frame++;
    ctx->time += ctx->elapsedTime;
    ctx->globalAlpha = alpha;
    sync(*ctx);
    if (children.empty()) return;
    ctx->begin();
    ctx->drawScene();
    ctx->end();
}

void Scene::sync(RenderContext& c) {
    if (!allocated) onAdd();
    // The size is settled before Sprite::sync, so that the tree is synced with the new size and
    // posChanged already set.
    if (!fixedSize && c.engine && (c.engine->width != width || c.engine->height != height)) {
        width = c.engine->width;
        height = c.engine->height;
        posChanged = true;
    }
    Sprite::sync(c);
}

void Scene::dispose() {
    rt::Ref<Scene> keep(this);
    if (allocated) onRemove();
    if (ctx) ctx->dispose();
    eventListeners.clear();
    lastHandled_ = nullptr;
    // Gives back the reference that make2d detached. The flag is cleared first, so a second
    // dispose does not release again; keep holds the scene until this method ends.
    if (heldForApp) {
        heldForApp = false;
        Object::release();  // the application's handle still holds the scene
    }
}

// Inserts i before the first area that it outranks. Two areas are compared at their deepest common
// ancestor by the index of the child leading to each: under child 1, i goes before an area under
// child 0. An area also goes before its own ancestor, which counts as -1.
void Scene::addEventTarget(Interactive* i) {
    // Ancestor chains, root first.
    auto chain = [](const Sprite* n) {
        std::vector<const Sprite*> c;
        for (; n; n = n->parent) c.push_back(n);
        std::reverse(c.begin(), c.end());
        return c;
    };
    const auto ci = chain(i);
    for (size_t j = 0; j < interactive.size(); j++) {
        const auto cr = chain(interactive[j]);
        if (cr.empty() || ci.empty() || cr[0] != ci[0]) continue;  // another tree: no order
        size_t k = 0;
        while (k + 1 < ci.size() && k + 1 < cr.size() && ci[k + 1] == cr[k + 1]) k++;
        const Sprite* P = ci[k];
        // The child of the common parent on each side; the parent itself counts as -1.
        int x1 = k + 1 < ci.size() ? P->getChildIndex(ci[k + 1]) : -1;
        int x2 = k + 1 < cr.size() ? P->getChildIndex(cr[k + 1]) : -1;
        if (x1 > x2) {
            interactive.insert(interactive.begin() + long(j), i);
            return;
        }
    }
    interactive.push_back(i);
}

void Scene::removeEventTarget(Interactive* i, bool notify) {
    auto it = std::find(interactive.begin(), interactive.end(), i);
    if (it != interactive.end()) interactive.erase(it);
    if (notify && events) events->onRemove(i);
}

bool Scene::removeEventListener(const rt::Callback<void(rt::Ref<hxd::Event>)>& f) {
    auto it = std::find(eventListeners.begin(), eventListeners.end(), f);
    if (it == eventListeners.end()) return false;
    eventListeners.erase(it);
    return true;
}

void Scene::startDrag(rt::Callback<void(rt::Ref<hxd::Event>)> f, rt::Callback<void()> onCancel, hxd::Event* refEvent) {
    if (!events) return;
    Scene* self = this;
    // Holds the scene as a plain pointer, so the scene must outlive the drag.
    events->startDrag(
        [self, f](rt::Ref<hxd::Event> e) {
            self->screenToLocal(*e);
            f(e);
        },
        std::move(onCancel), refEvent);
}

void Scene::stopDrag() {
    if (events) events->stopDrag();
}

// Overwrites relX and relY, so an event must carry screen coordinates on entry and be converted
// once. A zero stage size or scale skips the division.
void Scene::screenToLocal(hxd::Event& e) {
    double sw = stageWidth(), sh = stageHeight();
    double px = sw * scaleX == 0 ? e.relX : e.relX * width / (sw * scaleX);
    double py = sh * scaleY == 0 ? e.relY : e.relY * height / (sh * scaleY);
    px -= x;
    py -= y;
    e.relX = px * matA + py * matB + absX;
    e.relY = px * matC + py * matD + absY;
}

bool Scene::isInteractiveVisible(hxd::Interactive* hi) {
    auto* i = dynamic_cast<Interactive*>(hi);
    if (!i) return false;
    for (const Sprite* s = i; s; s = s->parent)
        if (!s->visible) return false;
    return true;
}

// Returns the first area after last that accepts the event, or null. A last that has left the list
// ends the search. On a hit, e holds coordinates local to that area.
hxd::Interactive* Scene::handleEvent(hxd::Event& e, hxd::Interactive* last) {
    rt::Ref<rt::Object> previous = std::move(lastHandled_);  // kept while last is looked up
    screenToLocal(e);
    const double ex = e.relX, ey = e.relY;
    size_t index = 0;
    if (last) {
        auto* l = dynamic_cast<Interactive*>(last);
        auto it = std::find(interactive.begin(), interactive.end(), l);
        if (it == interactive.end()) return nullptr;
        index = size_t(it - interactive.begin()) + 1;
    }
    const size_t end = interactive.size();
    for (; index < end; index++) {
        // A cancelling handler may have shortened the list, so the index is checked again.
        if (index >= interactive.size() || !interactive[index]) break;
        rt::Ref<Interactive> i(interactive[index]);
        // kx / max and ky / max are the point's fractions across the area. Unrotated, 100 x 50
        // with dx 25 and dy 10: kx 1250, ky 1000, max 5000, so 0.25 and 0.2, local (25, 10). The
        // far edges are outside, and an area of zero size is not hit.
        double dx = ex - i->absX, dy = ey - i->absY;
        double w1 = i->width * i->matA, h1 = i->width * i->matC;
        double ky = h1 * dx + w1 * dy;
        if (ky < 0) continue;
        double w2 = i->height * i->matB, h2 = i->height * i->matD;
        double kx = w2 * dy + h2 * dx;
        double max = w1 * h2 - h1 * w2;
        if (!(kx >= 0 && ky < max && kx < max)) continue;
        if (!isInteractiveVisible(i.get())) continue;
        e.relX = (kx / max) * i->width;
        e.relY = (ky / max) * i->height;
        i->handleEvent(e);
        // The area declined the event, so its flags are reset and the search goes on.
        if (e.cancel) {
            e.cancel = false;
            e.propagate = false;
            continue;
        }
        // The caller goes on from this area: it stays alive until the next search even when its
        // handler took it out of the tree.
        lastHandled_ = rt::Ref<rt::Object>(i.get());
        return i.get();
    }
    return nullptr;
}

// Delivers without a hit or visibility test, so local coordinates may lie outside the area, such
// as a negative relX.
void Scene::dispatchEvent(hxd::Event& e, hxd::Interactive* to) {
    auto* i = dynamic_cast<Interactive*>(to);
    if (!i) return;
    rt::Ref<Interactive> keep(i);
    screenToLocal(e);
    double dx = e.relX - i->absX, dy = e.relY - i->absY;
    double w1 = i->width * i->matA, h1 = i->width * i->matC;
    double ky = h1 * dx + w1 * dy;
    double w2 = i->height * i->matB, h2 = i->height * i->matD;
    double kx = w2 * dy + h2 * dx;
    double max = w1 * h2 - h1 * w2;
    e.relX = (kx / max) * i->width;
    e.relY = (ky / max) * i->height;
    i->handleEvent(e);
}

void Scene::dispatchListeners(hxd::Event& e) {
    screenToLocal(e);
    // Iterates over a copy, since a listener may add or remove listeners.
    auto list = eventListeners;
    rt::Ref<hxd::Event> ev(&e);
    for (auto& l : list) {
        l(ev);
        if (!e.propagate) break;
    }
}

}  // namespace h2d

// The application's 2D scene.
QV_STATIC_INIT("(application 2D scene)") {
    // detach hands one reference to the application as a plain pointer; heldForApp records it for
    // dispose.
    hxd::AppScene::make2d = [] {
        auto s = rt::create<h2d::Scene>();
        s->heldForApp = true;
        return static_cast<hxd::AppScene*>(s.detach());
    };
}

QV_REFLECT(h2d::Scene, "h2d.Scene") {
    using S = h2d::Scene;
    b.constructor<>();
    b.field("width", &S::width);
    b.field("height", &S::height);
    b.field("fixedSize", &S::fixedSize);
    b.property("zoom", &S::get_zoom, &S::set_zoom);
    b.method("setFixedSize", &S::setFixedSize);
    b.method("checkResize", &S::checkResize);
    b.method("dispose", &S::dispose);
}
