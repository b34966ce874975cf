// The engine's handle on one depth buffer, and the link of the engine's render-target stack.
#pragma once

#include "h3d/impl/Driver.h"

namespace h3d::mat {

class DepthBuffer : public rt::Object {
    QV_CLASS(DepthBuffer, rt::Object)
public:
    rt::Ref<impl::DepthBufferHandle> b;
    int width = 0, height = 0;

    // Allocates at once when width is 1 or more.
    void construct(int w, int h);
    void alloc();
    void dispose();
    bool isDisposed() const noexcept { return !b; }
    // The driver's default depth buffer of the current engine.
    static rt::Ref<DepthBuffer> getDefault();
};

}  // namespace h3d::mat
