// Stand-in for the game's 2D world scene until the level effects land: a 2D scene without extra
// drawing passes, graded by the colour matrix that the ambient environment writes.
#pragma once

#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/filter/ColorMatrix.h"
#include "h3d/Matrix.h"

namespace map::fx {

class Scene : public h2d::Scene {
public:
    rt::Ref<h3d::Matrix> colorMatrix;  // null: no grading

    void clearPasses() {}
    // The grading goes through a colour-matrix filter over the whole scene, which reads the
    // matrix itself, so later writes show without a new filter.
    void render(hxd::EngineApi& engine) override {
        if (colorMatrix && !filter) set_filter(rt::create<h2d::filter::ColorMatrix>(colorMatrix));
        h2d::Scene::render(engine);
    }
};

}  // namespace map::fx
