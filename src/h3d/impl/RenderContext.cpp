/*
 * Sets up a context with the current engine, a clock at zero and its own target cache, and
 * detaches that cache on destruction.
 */
#include "h3d/impl/RenderContext.h"
#include "rt/Reflect.h"

namespace h3d::impl {

RenderContext::~RenderContext() {
    // Other holders may keep the cache alive longer, so its raw back pointer is cleared.
    if (textures && textures->ctx == this) textures->ctx = nullptr;
}

void RenderContext::construct() {
    engine = Engine::CURRENT;
    time = 0;
    elapsedTime = 1.0 / kDefaultFrameRate;
    frame = 0;
    textures = rt::create<TextureCache>(this);
}

}  // namespace h3d::impl

QV_REFLECT(h3d::impl::RenderContext, "h3d.impl.RenderContext") {
    using C = h3d::impl::RenderContext;
    b.field("time", &C::time);
    b.field("elapsedTime", &C::elapsedTime);
    b.field("frame", &C::frame);
}
