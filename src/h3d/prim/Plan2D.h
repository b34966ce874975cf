// The full-screen quad every screen pass draws: positions from -1 to 1 and texture coordinates
// from 0 to 1 with v = 0 at the top, the picture's first row, so that a texture copied through it
// keeps its orientation. One per engine.
#pragma once

#include "h3d/prim/Primitive.h"

namespace h3d::prim {

class Plan2D : public Primitive {
    QV_CLASS(Plan2D, Primitive)
public:
    void construct() {}
    // Four vertices (x, y, u, v), drawn as one quad.
    void alloc(Engine* engine) override;
    // The engine's quad, made on first use and kept in its resource cache.
    static rt::Ref<Plan2D> get();
};

}  // namespace h3d::prim
