// Temporary render targets handed out in request order and reused on the next frame: the n-th
// request of a frame takes back the n-th target of the frame before when its size and format
// still match, so a frame that asks for the same targets as the last one creates nothing.
#pragma once

#include <optional>
#include <vector>

#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Texture.h"

namespace h3d::impl {

class RenderContext;

class TextureCache : public rt::Object {
    QV_CLASS(TextureCache, rt::Object)
public:
    // Entries before `position` were handed out since the last begin; those from `position` on
    // are the last frame's, waiting to be reused or freed.
    std::vector<rt::Ref<mat::Texture>> cache;
    int position = 0;
    // The driver's default depth buffer: the driver resizes this same object with the window.
    rt::Ref<mat::DepthBuffer> defaultDepthBuffer;
    RenderContext* ctx = nullptr;  // the owner; cleared when it goes
    hxd::PixelFormat defaultFormat{};

    void construct(RenderContext* ctx);

    // Starts a frame: frees the last frame's targets that were not asked for again.
    void begin();
    // The target at the next position: last frame's when it is alive and of this size and format,
    // else a new one. It carries the default depth buffer when defaultDepth is true, else none.
    rt::Ref<mat::Texture> allocTarget(const rt::String& name, int width, int height, bool defaultDepth = true,
                                      std::optional<hxd::PixelFormat> format = std::nullopt);
    // The first target of this name handed out since the last begin, or null.
    rt::Ref<mat::Texture> getNamed(const rt::String& name) const;
    // Frees every cached target.
    void dispose();
};

}  // namespace h3d::impl
