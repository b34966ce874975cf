// Stand-in for the game's 2D world scene until the level effects land: a 2D scene without extra
// drawing passes.
#pragma once

#include "h2d/RenderContext.h"
#include "h2d/Scene.h"

namespace map::fx {

class Scene : public h2d::Scene {
public:
    void clearPasses() {}
};

}  // namespace map::fx
