// The root of a 2D scene: layers with a logical size and an integer zoom, its own render context,
// the interactive areas in hit order (topmost first) and the listeners of events no area took.
// It is the application's 2D scene (hxd::AppScene), drawn over the 3D one.
#pragma once

#include "h2d/Layers.h"
#include "hxd/EngineApi.h"

namespace h3d {
class Engine;
}

namespace hxd {
class Event;
class SceneEvents;
class Stage;
}  // namespace hxd

namespace h2d {

class Interactive;
class RenderContext;

class Scene : public Layers, public hxd::AppScene {
    QV_CLASS(Scene, Layers)
public:
    int width = 0, height = 0;
    bool fixedSize = false;
    // Registered areas (owned by the tree), topmost first.
    std::vector<Interactive*> interactive;
    std::vector<rt::Callback<void(rt::Ref<hxd::Event>)>> eventListeners;
    rt::Ref<RenderContext> ctx;
    hxd::Stage* stage = nullptr;
    hxd::SceneEvents* events = nullptr;

    void construct();
    ~Scene() override;

    int get_zoom() const;
    // v >= 1: the scene shows ceil(stage / v) units, each drawn as v x v pixels.
    int set_zoom(int v);
    void setFixedSize(int w, int h);
    void checkResize() override;
    void setElapsedTime(double seconds) override;
    // One frame: clock, sync, and the drawing when there is something to draw.
    void render(hxd::EngineApi& engine) override;
    void render(h3d::Engine& engine);
    void sync(RenderContext& ctx) override;
    // Detaches the tree (unregistering its areas) and frees the render context.
    void dispose() override;

    void addEventTarget(Interactive* i);
    void removeEventTarget(Interactive* i, bool notify = false);
    void addEventListener(rt::Callback<void(rt::Ref<hxd::Event>)> f) { eventListeners.push_back(std::move(f)); }
    bool removeEventListener(const rt::Callback<void(rt::Ref<hxd::Event>)>& f);
    void startDrag(rt::Callback<void(rt::Ref<hxd::Event>)> f, rt::Callback<void()> onCancel = nullptr,
                   hxd::Event* refEvent = nullptr);
    void stopDrag();
    // Window pixels to scene units.
    void screenToLocal(hxd::Event& e);

    // What the scene events ask.
    void setEvents(hxd::SceneEvents* e) override { events = e; }
    bool isInteractiveVisible(hxd::Interactive* i) override;
    hxd::Interactive* handleEvent(hxd::Event& e, hxd::Interactive* last) override;
    void dispatchListeners(hxd::Event& e) override;
    void dispatchEvent(hxd::Event& e, hxd::Interactive* to) override;

    // Set by the application factory: the scene holds one reference for its application, which
    // dispose gives back.
    bool heldForApp = false;

private:
    rt::Ref<rt::Object> lastHandled_;  // the area the last search handed out
    double stageWidth() const;
    double stageHeight() const;
};

}  // namespace h2d
