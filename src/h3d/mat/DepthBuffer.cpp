/*
 * Makes and frees a depth buffer through the current engine's memory manager, with the handle `b`
 * alone telling whether there is storage.
 */
#include "h3d/mat/DepthBuffer.h"

#include "h3d/Engine.h"
#include "rt/Reflect.h"

namespace h3d::mat {

void DepthBuffer::construct(int w, int h) {
    width = w;
    height = h;
    if (w >= 1) alloc();
}

void DepthBuffer::alloc() { Engine::CURRENT->mem->allocDepth(this); }

// A second call finds `b` null and frees nothing.
void DepthBuffer::dispose() {
    if (b) Engine::CURRENT->mem->deleteDepth(this);
    b = nullptr;
}

rt::Ref<DepthBuffer> DepthBuffer::getDefault() { return Engine::CURRENT->driver->getDefaultDepthBuffer(); }

}  // namespace h3d::mat

QV_REFLECT(h3d::mat::DepthBuffer, "h3d.mat.DepthBuffer") {
    using D = h3d::mat::DepthBuffer;
    b.field("width", &D::width);
    b.field("height", &D::height);
}
