/*
 * Hands out render targets by position within a frame, and begin separates one frame from the
 * next. Call begin before a frame's first allocTarget; otherwise positions keep growing and
 * nothing is reused.
 */
#include "h3d/impl/TextureCache.h"

#include "h3d/impl/MemoryManager.h"
#include "rt/Reflect.h"

namespace h3d::impl {

void TextureCache::construct(RenderContext* owner) {
    position = 0;
    ctx = owner;
    defaultFormat = mat::Texture::nativeFormat;
    defaultDepthBuffer = mat::DepthBuffer::getDefault();
}

void TextureCache::begin() {
    // With 5 cached targets and position 3, the last two went unused and are freed.
    while (cache.size() > size_t(position)) {
        rt::Ref<mat::Texture> t = std::move(cache.back());
        cache.pop_back();
        t->dispose();
    }
    position = 0;
}

rt::Ref<mat::Texture> TextureCache::allocTarget(const rt::String& name, int width, int height, bool defaultDepth,
                                                std::optional<hxd::PixelFormat> format) {
    hxd::PixelFormat f = format.value_or(defaultFormat);
    size_t pos = size_t(position);
    rt::Ref<mat::Texture> t = pos < cache.size() ? cache[pos] : nullptr;
    // A mismatch is replaced in its own slot, so later positions keep their reusable targets.
    if (!t || t->isDisposed() || t->width != width || t->height != height || t->format != f) {
        if (t) t->dispose();
        t = rt::create<mat::Texture>(width, height, std::initializer_list<mat::TextureFlags>{mat::TextureFlags::Target}, f);
        if (pos < cache.size())
            cache[pos] = t;
        else
            cache.push_back(t);
    }
    t->depthBuffer = defaultDepth ? defaultDepthBuffer : nullptr;
    // Set on every request, since a reused target may have served under another name.
    t->setName(name);
    position++;
    return t;
}

rt::Ref<mat::Texture> TextureCache::getNamed(const rt::String& name) const {
    // Stopping at position skips last frame's targets, whose names are stale.
    for (size_t i = 0; i < size_t(position); i++)
        if (cache[i]->name == name) return cache[i];
    return nullptr;
}

void TextureCache::dispose() {
    for (auto& t : cache) t->dispose();
    cache.clear();
    // Nothing is handed out any more: a later frame starts from an empty cache.
    position = 0;
}

}  // namespace h3d::impl

QV_REFLECT(h3d::impl::TextureCache, "h3d.impl.TextureCache") {
    using C = h3d::impl::TextureCache;
    b.field("position", &C::position);
}
