// The base of the 3D and 2D scenes' render contexts: the engine, the clock of the frame being
// drawn and the cache of temporary render targets. The scenes' contexts keep time, elapsedTime
// and frame up to date.
#pragma once

#include "h3d/Engine.h"
#include "h3d/impl/TextureCache.h"

namespace h3d::impl {

class RenderContext : public rt::Object {
    QV_CLASS(RenderContext, rt::Object)
public:
    // The system's default frame rate, which gives the first frame's elapsed time.
    static constexpr int kDefaultFrameRate = 60;

    rt::Ref<Engine> engine;
    double time = 0;         // seconds
    double elapsedTime = 0;  // seconds of the last frame
    int frame = 0;
    rt::Ref<TextureCache> textures;

    ~RenderContext() override;
    void construct();
};

}  // namespace h3d::impl
