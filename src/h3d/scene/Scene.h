// The root of a 3D scene: owns the camera, the light system, the renderer and the frame's render
// context, and draws the tree once a frame (synchronise, emit, group the draw requests by pass,
// light, render). It is the application's 3D scene.
#pragma once

#include <functional>
#include <vector>

#include "h3d/Camera.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/scene/Renderer.h"
#include "hxd/EngineApi.h"
#include "rt/Function.h"

namespace h3d {
class Camera;
class Engine;
}
namespace h3d::pass {
class Object;
}
namespace hxd {
class Stage;
}

namespace h3d::scene {

class Interactive;
class LightSystem;
class PassObjects;
class RenderContext;
class Renderer;

class Scene : public Object, public hxd::AppScene {
    QV_CLASS(Scene, Object)
public:
    ~Scene() override;
    rt::Ref<Camera> camera;
    rt::Ref<LightSystem> lightSystem;
    rt::Ref<Renderer> renderer;
    rt::Ref<RenderContext> ctx;
    hxd::SceneEvents* events = nullptr;
    std::vector<std::function<void(hxd::Event&)>> eventListeners;
    // Pointer targets in registration order (registered from their onAdd to their onRemove).
    std::vector<Interactive*> interactives;
    // Targets hit by the current event and not yet offered it, the nearest last; a null entry
    // at the front marks the end.
    // Entries leave with their target (removeEventTarget).
    std::vector<Interactive*> hitInteractives;
    hxd::Stage* stage = nullptr;  // the window the pointer coordinates refer to

    void construct();
    bool isSceneRoot() const override { return true; }
    void set_renderer(const rt::Ref<Renderer>& r);
    // One frame of the scene into the engine's current target.
    void renderScene(Engine& engine);
    // Requests chained through next, sorted by their pass id (stable), cut into one group per
    // pass; groups are reused from `pool` and handed out in pass id order.
    static pass::Object* groupByPass(pass::Object* chain, std::vector<rt::Ref<PassObjects>>& pool, size_t& count);
    void dispose() override;
    rt::Ref<Object> clone(rt::Ref<Object> o = nullptr) override;

    // The application's view.
    void render(hxd::EngineApi& engine) override;
    void setElapsedTime(double seconds) override;
    void setEvents(hxd::SceneEvents* e) override { events = e; }
    void addEventTarget(Interactive* i);
    // Forgets i, and tells the dispatcher when i was registered.
    void removeEventTarget(Interactive* i);
    // Whether i and all its ancestors are visible.
    bool isInteractiveVisible(hxd::Interactive* i) override;
    // Casts the pointer's ray into the targets on a new event and offers the event to the hits,
    // nearest first, until one keeps it (does not cancel it); the rest wait for the next call
    // when the event propagates. Returns the target that kept it, or null.
    hxd::Interactive* handleEvent(hxd::Event& e, hxd::Interactive* last = nullptr) override;
    void dispatchListeners(hxd::Event& e) override;
    void dispatchEvent(hxd::Event& e, hxd::Interactive* to) override;
    // The size of the window the pointer moves in (the stage, else the current engine); false
    // when there is neither.
    bool pointerArea(double& width, double& height) const;

private:
    std::vector<rt::Ref<PassObjects>> groups_;  // reused every frame
};

}  // namespace h3d::scene
