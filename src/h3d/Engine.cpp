#include "h3d/Engine.h"

namespace h3d {

void TargetTmp::construct(rt::Ref<mat::Texture> tex, rt::Ref<TargetTmp> below, int f, int mip) {
    t = std::move(tex);
    next = std::move(below);
    face = f;
    mipLevel = mip;
}

void Engine::construct(rt::Ref<impl::Driver> d, int w, int h) {
    driver = std::move(d);
    width = w;
    height = h;
    CURRENT = this;
}

void Engine::init() {
    // The GL driver calls back at once with false: a new context, not a restored one.
    driver->init(
        [this](bool restored) {
            CURRENT = this;
            if (restored) {
                mem->onContextLost();
                if (onContextLost) onContextLost();
                return;
            }
            mem = rt::create<impl::MemoryManager>(driver);
            mem->init();
            hardware = driver->hasFeature(impl::Feature::HardwareAccelerated);
            driver->setDebug(false);
            resize(width, height);
            if (onReady) onReady();
            ready = true;
        },
        false);
}

void Engine::resize(int w, int h, int lowRes) {
    width = w < 32 ? 32 : w;
    height = h < 32 ? 32 : h;
    if (driver->isDisposed()) return;
    driver->resize(width, height, lowRes);
}

bool Engine::begin() {
    if (driver->isDisposed()) return false;
    frameCount++;
    driver->begin(frameCount);
    return true;
}

void Engine::end() { driver->end(); }

void Engine::dispose() {
    textureColorCache.clear();
    resCache_.clear();
    if (mem) mem->dispose();
    driver->dispose();
    if (CURRENT == this) CURRENT = nullptr;
}

rt::Ref<rt::Object> Engine::getResource(const rt::Object* key) const {
    auto it = resCache_.find(key);
    return it == resCache_.end() ? nullptr : it->second.second;
}

void Engine::setResource(rt::Ref<rt::Object> key, rt::Ref<rt::Object> value) {
    const rt::Object* k = key.get();
    resCache_[k] = {std::move(key), std::move(value)};
}

}  // namespace h3d

QV_REFLECT(h3d::Engine, "h3d.Engine") {
    using E = h3d::Engine;
    b.field("ready", &E::ready);
    b.field("frameCount", &E::frameCount);
    b.field("width", &E::width);
    b.field("height", &E::height);
}

QV_REFLECT(h3d::TargetTmp, "h3d._Engine.TargetTmp") {
    using T = h3d::TargetTmp;
    b.field("face", &T::face);
    b.field("mipLevel", &T::mipLevel);
}
