// Stand-in for the game's 2D world scene until the level effects land: a 2D scene without extra
// drawing passes, holding the colour matrix that the ambient environment grades it with.
#pragma once

#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h3d/Matrix.h"

namespace map::fx {

class Scene : public h2d::Scene {
public:
    rt::Ref<h3d::Matrix> colorMatrix;  // null: no grading

    void clearPasses() {}
};

}  // namespace map::fx
