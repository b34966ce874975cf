/*
 * Keeps the scenes in drawing order and renders them from first to last, on a list that may change
 * meanwhile.
 */
#include "game/SceneView.h"

#include "rt/Reflect.h"

QV_REFLECT(SceneView, "SceneView") {}

void SceneView::construct(hxd::IRef<hxd::AppScene> scene) {
    s3d = std::move(scene);
    if (s3d) passes.push_back(s3d);
}

void SceneView::addPass(hxd::IRef<hxd::AppScene> pass) { passes.push_back(std::move(pass)); }

void SceneView::removePass(const hxd::IRef<hxd::AppScene>& pass) {
    for (size_t i = 0; i < passes.size(); i++)
        if (passes[i] == pass) {
            passes.erase(passes.begin() + long(i));
            return;
        }
}

void SceneView::render(hxd::EngineApi& engine) {
    // By index over the live list: a pass may add or remove passes.
    for (size_t i = 0; i < passes.size(); i++) {
        // A handle of its own, because the list's elements may move or go while this pass renders.
        hxd::IRef<hxd::AppScene> p = passes[i];
        p->render(engine);
    }
}
