// The base of an application object: the engine (shared by every application object), one 3D and
// one 2D scene with their event dispatcher, and the per-frame sequence: clock, input dispatch,
// update, animation time, render. The first application object starts the platform.
#pragma once

#include "hxd/EngineApi.h"
#include "hxd/SceneEvents.h"

namespace hxd {

class App : public rt::Object {
    QV_CLASS(App, rt::Object)
public:
    EngineApi* engine = nullptr;
    IRef<AppScene> s3d;
    IRef<AppScene> s2d;
    rt::Ref<SceneEvents> sevents;
    bool isDisposed = false;

    // Does nothing: a harmless replacement for engine callbacks.
    static const rt::Callback<void()>& staticHandler();

    void construct();
    // Builds the scenes once the engine is ready, then initialises the application.
    void setup();
    virtual void loadAssets(rt::Callback<void()> onLoaded) { onLoaded(); }

    virtual void onResize() {}
    virtual void render(EngineApi& e);
    virtual void dispose();
    virtual void init() {}
    virtual void mainLoop();
    virtual void update(double dt) {}
};

}  // namespace hxd
