// What the platform layer asks of the render engine and of an application's two scenes. The render
// engine (h3d.Engine) and the scenes (h2d.Scene, h3d.scene.Scene) implement these interfaces and
// install their factories; the frame loop, the application object and the keyboard state reach
// them only through here.
#pragma once

#include <functional>

#include "hxd/InterfaceRef.h"
#include "hxd/SceneEvents.h"
#include "rt/Function.h"

namespace hxd {

class App;

class EngineApi {
public:
    virtual ~EngineApi() = default;
    // True once the engine's ready callback has returned.
    virtual bool isReady() const = 0;
    // Frames begun; the first frame is 1.
    virtual int getFrameCount() const = 0;
    virtual void setOnReady(rt::Callback<void()> f) = 0;
    virtual void setOnResized(rt::Callback<void()> f) = 0;
    virtual void setOnContextLost(rt::Callback<void()> f) = 0;
    // Creates the GPU state and calls the ready callback when the context is usable.
    virtual void init() = 0;
    // Begins a frame (drawing nothing when that fails), calls app.render, ends the frame.
    virtual void render(App& app) = 0;
    // Presents the stage's window with the frame lock.
    virtual void present() = 0;

    // The engine in use (h3d.Engine.CURRENT); null before the first is made. The engine's module
    // owns it: it lives for the rest of the run.
    static inline EngineApi* CURRENT = nullptr;
    // Makes a new engine with its defaults; installed by the render engine's module.
    static inline std::function<EngineApi*()> factory;
};

// An engine that draws nothing: the state every engine keeps, for programs and tests that run
// without the render engine. `init` makes it current and ready; `render` counts the frame and lets the
// application render; `present` does nothing.
class BasicEngine : public rt::Object, public EngineApi {
public:
    bool ready = false;
    int frameCount = 0;
    rt::Callback<void()> onReady, onResized, onContextLost;

    bool isReady() const override { return ready; }
    int getFrameCount() const override { return frameCount; }
    void setOnReady(rt::Callback<void()> f) override { onReady = std::move(f); }
    void setOnResized(rt::Callback<void()> f) override { onResized = std::move(f); }
    void setOnContextLost(rt::Callback<void()> f) override { onContextLost = std::move(f); }
    void init() override;
    void render(App& app) override;
    void present() override {}
};

// An application's 2D or 3D scene as the application object drives it.
class AppScene : public InteractiveScene {
public:
    virtual void render(EngineApi& engine) = 0;
    virtual void setElapsedTime(double seconds) = 0;
    // Takes the engine's new size (2D scenes); nothing by default.
    virtual void checkResize() {}
    virtual void dispose() = 0;

    // Installed by the scene modules; without them an application runs without scenes.
    static inline std::function<AppScene*()> make2d;
    // The 3D scene's factory hands over its handle, so the application holds the only reference.
    static inline std::function<IRef<AppScene>()> make3d;
};

}  // namespace hxd
