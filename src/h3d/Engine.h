// The part of the render engine that the driver, memory manager and textures rely on: the driver
// and memory manager in use, the frame counter, the size of the back buffer and the engine-wide
// caches, and the link record of the render-target stack. Frame drawing, the target stack itself
// and the scene side are added with the scene graph.
#pragma once

#include <unordered_map>

#include "h3d/impl/MemoryManager.h"

namespace h3d {

// One link of the engine's render-target stack: the target, the link below it (or the next spare
// link on the free list), and the cube face and mip level drawn to.
class TargetTmp : public rt::Object {
    QV_CLASS(TargetTmp, rt::Object)
public:
    rt::Ref<mat::Texture> t;
    rt::Ref<TargetTmp> next;
    int face = 0;
    int mipLevel = 0;

    void construct(rt::Ref<mat::Texture> t, rt::Ref<TargetTmp> next, int face, int mipLevel);
};

class Engine : public rt::Object {
    QV_CLASS(Engine, rt::Object)
public:
    rt::Ref<impl::Driver> driver;
    rt::Ref<impl::MemoryManager> mem;
    bool ready = false;
    int frameCount = 0;
    int width = 0, height = 0;
    bool hardware = false;
    std::unordered_map<int, rt::Ref<mat::Texture>> textureColorCache;
    rt::Callback<void()> onReady, onResized, onContextLost;

    // The engine most recently constructed; null before the first.
    static inline rt::Ref<Engine> CURRENT;

    // Takes the driver it draws with and the back buffer's size; becomes CURRENT.
    void construct(rt::Ref<impl::Driver> driver, int width, int height);
    // Has the driver create the context, then makes the memory manager and sizes the buffers.
    void init();
    // Clamps to at least 32 and resizes the driver (lowRes: right shift of the default depth).
    void resize(int width, int height, int lowRes = 0);
    // Starts a frame (false when the driver is disposed): counts it and calls the driver's begin.
    bool begin();
    void end();
    // Frees every GPU resource of the engine.
    void dispose();

    // Engine-wide resources by key object (identity).
    rt::Ref<rt::Object> getResource(const rt::Object* key) const;
    void setResource(rt::Ref<rt::Object> key, rt::Ref<rt::Object> value);

private:
    std::unordered_map<const rt::Object*, std::pair<rt::Ref<rt::Object>, rt::Ref<rt::Object>>> resCache_;
};

}  // namespace h3d
