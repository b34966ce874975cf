// Shared piece of the 2D scene tests: an engine over the driver that draws nothing, for the tests
// that need a scene but no GPU (made once per test program and kept as the current engine).
#pragma once

#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "h3d/impl/MemoryManager.h"

namespace scene2dtest {

inline h3d::Engine& nullEngine() {
    if (!h3d::Engine::CURRENT) {
        auto e = rt::create<h3d::Engine>(rt::create<h3d::impl::Driver>(), 200, 200);
        // Its memory manager, so that colour tiles and buffers can be made (they stay empty).
        e->mem = rt::create<h3d::impl::MemoryManager>(e->driver);
        e->mem->init();
    }
    return *h3d::Engine::CURRENT;
}

// No current engine while it lives (content is built on the CPU only); the previous one after.
struct NoEngine {
    rt::Ref<h3d::Engine> saved = h3d::Engine::CURRENT;
    NoEngine() { h3d::Engine::CURRENT = nullptr; }
    ~NoEngine() { h3d::Engine::CURRENT = saved; }
};

}  // namespace scene2dtest
