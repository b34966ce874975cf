#include "ui/UI.h"

#include "game/Game.h"
#include "game/SceneView.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "rt/Reflect.h"

namespace ui {

QV_REFLECT(ui::UI, "ui.UI") {
    b.field("coolDown", &UI::coolDown);
    b.method("isPaused", &UI::isPaused);
    b.method("togglePause", &UI::togglePause);
}

void UI::construct() {}

void UI::init() {
    s2d = rt::create<h2d::Scene>();
    if (Game::inst) view = Game::inst->view;
    if (view) view->addPass(hxd::IRef<hxd::AppScene>(s2d.get()));
}

void UI::togglePause() {
    paused = !paused;
    pauseToggles++;
}

void UI::dispose() {
    if (view) view->removePass(hxd::IRef<hxd::AppScene>(s2d.get()));
    view = nullptr;
    if (s2d) s2d->dispose();
}

}  // namespace ui
