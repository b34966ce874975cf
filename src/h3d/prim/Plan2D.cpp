/*
 * Uploads four corner vertices as a quad buffer and shares one instance through the current
 * engine's resource cache, keyed by the class object, so get needs a current engine.
 */
#include "h3d/prim/Plan2D.h"

#include "h3d/Buffer.h"
#include "h3d/Engine.h"
#include "rt/Class.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::prim::Plan2D, "h3d.prim.Plan2D") {
    b.constructor<>();
    b.staticMethod("get", &h3d::prim::Plan2D::get);
}

namespace h3d::prim {

void Plan2D::alloc(Engine*) {
    dispose();
    // Corners run bottom left, bottom right, top left, top right, four floats to a vertex.
    static const float quad[] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
    buffer = Buffer::ofFloats(quad, 4, {BufferFlag::Quads, BufferFlag::RawFormat});
}

rt::Ref<Plan2D> Plan2D::get() {
    Engine& e = *Engine::CURRENT;
    if (auto p = e.getResource(&staticClass()).cast<Plan2D>()) return p;
    auto p = rt::create<Plan2D>();
    e.setResource(rt::Ref<rt::Object>(&staticClass()), p);
    return p;
}

}  // namespace h3d::prim
