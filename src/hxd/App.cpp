/*
 * Runs an application object from engine start to disposal. construct gets hold of an engine and
 * has setup called once it is ready; setup builds the scenes, loads the assets, calls init and
 * installs mainLoop as the platform's loop. A frame ends in engine->render, which is handed this
 * object. setup needs engine to be set, and dispose stops later frames through isDisposed.
 */
#include "hxd/App.h"

#include "hxd/Key.h"
#include "hxd/System.h"
#include "hxd/Timer.h"
#include "rt/MainLoop.h"
#include "rt/Reflect.h"

namespace hxd {

const rt::Callback<void()>& App::staticHandler() {
    static const rt::Callback<void()> f = [] {};
    return f;
}

QV_REFLECT(hxd::App, "hxd.App") {
    b.field("isDisposed", &App::isDisposed);
    b.method("setup", &App::setup);
    b.method("dispose", &App::dispose);
    b.method("init", &App::init);
    b.method("update", &App::update);
}

void App::construct() {
    if (EngineApi::CURRENT) {
        engine = EngineApi::CURRENT;
        engine->setOnReady(rt::bind(this, &App::setup));
        rt::MainLoop::delay(rt::bind(this, &App::setup), 0);
        return;
    }
    System::start([this] {
        if (!EngineApi::factory) rt::throwError("No render engine");
        engine = EngineApi::factory();
        engine->setOnReady(rt::bind(this, &App::setup));
        engine->init();
    });
}

void App::setup() {
    auto setupDone = rt::create<rt::Cell<bool>>();
    engine->setOnReady(staticHandler());  // a second ready notice does nothing
    rt::Ref<App> self(this);  // dropped by dispose
    // The callback's own reference keeps this object alive until the callback is replaced.
    // setupDone is shared with the loadAssets callback, so a resize during loading adapts the 2D
    // scene but does not reach onResize.
    engine->setOnResized([self, setupDone] {
        if (self->s2d) self->s2d->checkResize();
        if (setupDone->value) self->onResize();
    });
    s3d = AppScene::make3d ? AppScene::make3d() : nullptr;
    s2d = AppScene::make2d ? AppScene::make2d() : nullptr;
    sevents = rt::create<SceneEvents>();
    // The 2D scene is asked first.
    if (s2d) sevents->addScene(s2d.get());
    if (s3d) sevents->addScene(s3d.get());
    rt::Ref<App> keep = self;
    loadAssets([keep, setupDone] {
        setupDone->value = true;
        keep->init();
        Timer::skip();  // the set-up does not count as frame time
        // A failure of the first frame is reported like any frame's; the application still runs.
        try {
            keep->mainLoop();
        } catch (...) {
            System::setLoop(rt::bind(keep.get(), &App::mainLoop));
            Key::initialize();
            throw;
        }
        System::setLoop(rt::bind(keep.get(), &App::mainLoop));
        Key::initialize();
    });
}

void App::render(EngineApi& e) {
    // The 2D scene is drawn after the 3D one, the reverse of the order for events.
    if (s3d) s3d->render(e);
    if (s2d) s2d->render(e);
}

void App::mainLoop() {
    if (System::appInBackground) return;
    Timer::update();
    if (sevents) sevents->checkEvents();
    // An event handler may have disposed this object, and update must not run after that.
    if (isDisposed) return;
    update(Timer::tmod);
    if (isDisposed) return;  // the update may have disposed this object
    if (s2d) s2d->setElapsedTime(Timer::tmod / 60);
    if (s3d) s3d->setElapsedTime(Timer::tmod / 60);
    if (engine) engine->render(*this);
}

void App::dispose() {
    if (engine) {
        // The handlers are replaced first, so that a resize no longer reaches scenes being
        // disposed.
        engine->setOnResized(staticHandler());
        engine->setOnContextLost(staticHandler());
    }
    isDisposed = true;
    if (s2d) s2d->dispose();
    if (s3d) s3d->dispose();
    if (sevents) sevents->dispose();
}

}  // namespace hxd
