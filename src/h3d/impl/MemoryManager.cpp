/*
 * Allocates and frees GPU storage through the driver while keeping the byte totals and object
 * counts used to enforce the limits. Vertex data takes two steps: allocBuffer finds or creates a
 * ManagedBuffer with room for a Buffer, and allocManaged gives a ManagedBuffer its driver storage.
 * When storage runs short, allocation loops free something and try again, and throw once nothing
 * more can be freed. Textures, depth buffers and index buffers are registered on allocation and
 * removed on deletion, so that dispose can reach them after a lost context.
 */
#include "h3d/impl/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "h3d/Engine.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::impl {

void MemoryManager::construct(rt::Ref<Driver> d) {
    // An empty callback stands in when none was set, because allocManaged calls garbage without
    // testing it.
    if (!garbage) garbage = [] {};
    usedMemory = texMemory = 0;
    bufferCount = 0;
    driver = std::move(d);
}

// Only drops the references: nothing is disposed and the totals stay as they are. The lists are
// emptied before the shared index buffers are made.
void MemoryManager::init() {
    indexes.clear();
    textures.clear();
    buffers.clear();
    depths.clear();
    initIndexes();
}

void MemoryManager::initIndexes() {
    // Entry i holds i, from 0 to 65,532, so drawing through this buffer visits vertices in their
    // stored order.
    std::vector<uint16_t> idx(0xFFFD);
    for (int i = 0; i < 0xFFFD; i++) idx[size_t(i)] = uint16_t(i);
    triIndexes = Indexes::alloc(idx);
    idx.clear();
    for (int k = 0; k < 0x3FFF; k++) {
        int p = k * 4;
        // Each quad's four vertices become triangles (0,1,2) and (2,1,3); quad 1 gives
        // 4,5,6,6,5,7. The last quad, k = 16,382, ends at vertex 65,531, which is why allocBuffer
        // limits a quad part to 65,532 vertices.
        for (int d : {0, 1, 2, 2, 1, 3}) idx.push_back(uint16_t(p + d));
    }
    idx.push_back(0xFFFD);
    quadIndexes = Indexes::alloc(idx);
}

ManagedBuffer* MemoryManager::pools(int stride) const {
    // Strides index the vector directly. A stride beyond its end gives null, so the search loops
    // in allocBuffer simply run zero times.
    return size_t(stride) < buffers.size() ? buffers[size_t(stride)].get() : nullptr;
}

void MemoryManager::allocBuffer(Buffer* b, int stride) {
    bool quads = b->has(BufferFlag::Quads), tris = b->has(BufferFlag::Triangles);
    int max = quads ? 65532 : tris ? 65533 : 65534;
    if (b->vertices > max) {
        if (!quads && !tris) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Cannot split buffer with %d vertices if it's not Quads/Triangles", b->vertices);
            rt::throwError(msg);
        }
        // A quad buffer of 70,000 vertices keeps 65,532 here and passes the other 4,468 to a new
        // chained part.
        int rest = b->vertices - max;
        b->vertices = max;
        allocBuffer(b, stride);
        // The call above may itself have split b to fit the pools, so the rest belongs after the
        // last part, not directly after b.
        Buffer* last = b;
        while (last->next) last = last->next.get();
        auto part = rt::createEmpty<Buffer>();
        last->next = part;
        part->constructBits(rest, stride, b->flags);
        return;
    }
    // A buffer without the Managed flag gets a ManagedBuffer of exactly its own size, which never
    // enters the pool lists.
    if (!b->has(BufferFlag::Managed)) {
        rt::Ref<ManagedBuffer> m = b->has(BufferFlag::Dynamic) ? rt::create<ManagedBuffer>(stride, b->vertices, std::initializer_list<BufferFlag>{BufferFlag::Dynamic})
                                                              : rt::create<ManagedBuffer>(stride, b->vertices);
        if (!m->allocBuffer(b)) rt::throwError("assert");
        return;
    }
    // First fit: older pools are tried before newer ones.
    for (ManagedBuffer* m = pools(stride); m; m = m->next.get())
        if (m->allocBuffer(b)) return;
    if (tris || quads) {
        // No pool has room for the whole: try ever smaller first parts and chain the rest.
        int unit = quads ? 4 : 3;
        int total = b->vertices, size = total;
        while (size > 2048) {
            // Halves the size and rounds down to whole quads or triangles, so no primitive is cut
            // by this split. A quad buffer of 10,000 vertices tries 5,000, then 2,500, then 1,248,
            // and stops there as that is no longer above 2,048.
            size = unit * ((size / 2) / unit);
            b->vertices = size;
            for (ManagedBuffer* m = pools(stride); m; m = m->next.get()) {
                if (m->allocBuffer(b)) {
                    // The new part goes where a chain of this buffer would continue.
                    auto part = rt::createEmpty<Buffer>();
                    b->next = part;
                    part->constructBits(total - size, stride, b->flags);
                    return;
                }
            }
        }
        // Every smaller size failed, so the full count is put back before a new pool is asked to
        // hold the whole buffer.
        b->vertices = total;
    }
    auto m = rt::create<ManagedBuffer>(stride, 65533, std::initializer_list<BufferFlag>{BufferFlag::Managed});
    if (buffers.size() <= size_t(stride)) buffers.resize(size_t(stride) + 1);
    if (!buffers[size_t(stride)]) {
        buffers[size_t(stride)] = m;
    } else {
        // The new pool goes to the end of the chain, leaving the existing pools of this stride
        // reachable from the head.
        ManagedBuffer* last = buffers[size_t(stride)].get();
        while (last->next) last = last->next.get();
        last->next = m;
    }
    if (!m->allocBuffer(b)) rt::throwError("assert");
}

// Does nothing for a buffer that already has storage or has zero size. If the driver is disposed
// it returns with vbuf still null, so callers cannot assume storage on return.
void MemoryManager::allocManaged(ManagedBuffer* m) {
    if (m->vbuf || int64_t(m->stride) * m->size == 0) return;
    // Stride counts 4-byte units: stride 8 with 65,533 vertices takes 2,097,056 bytes.
    double bytes = double(m->stride) * m->size * 4;
    for (;;) {
        if (usedMemory + bytes <= double(MAX_MEMORY) && bufferCount < MAX_BUFFERS) {
            m->vbuf = driver->allocVertexes(m);
            if (m->vbuf) break;
        }
        if (driver->isDisposed()) return;
        // Both figures are taken before cleaning. If neither has changed afterwards, another round
        // would fail in the same way, so the loop ends with an error.
        double used = usedMemory - freeMemorySize(), held = usedMemory;
        garbage();
        cleanManagedBuffers();
        // Freeing empty pools returns GL memory without changing used - free: that counts too.
        if (usedMemory - freeMemorySize() == used && usedMemory == held) {
            if (bufferCount >= MAX_BUFFERS) rt::throwError("Too many buffers");
            char msg[96];
            std::snprintf(msg, sizeof msg, "Memory full (%d KB,%d buffers)", int(std::ceil(used / 1024)), bufferCount);
            rt::throwError(msg);
        }
    }
    // Totals change only after the driver has delivered, so a failed attempt needs no undoing.
    usedMemory += bytes;
    bufferCount++;
    // The set holds raw pointers, so an entry must leave through freeManaged or forgetManaged
    // before its buffer is destroyed.
    live_.insert(m);
}

void MemoryManager::freeManaged(ManagedBuffer* m) {
    // Makes repeated calls harmless: the bytes and the count are subtracted once per allocation.
    if (!m->vbuf) return;
    driver->disposeVertexes(m->vbuf.get());
    m->vbuf = nullptr;
    live_.erase(m);
    usedMemory -= double(m->stride) * m->size * 4;
    bufferCount--;
}

void MemoryManager::cleanManagedBuffers() {
    for (size_t i = 1; i < buffers.size(); i++) {
        ManagedBuffer* prev = nullptr;
        rt::Ref<ManagedBuffer> b = buffers[i];
        while (b) {
            // The successor is held before b is disposed and unlinked, so the walk can go on.
            rt::Ref<ManagedBuffer> next = b->next;
            // A pool is empty when its first free cell spans the whole pool. After a removal prev
            // stays put, so neighbouring empty pools unlink correctly.
            if (b->freeList->count == b->size) {
                b->dispose();
                if (prev)
                    prev->next = next;
                else
                    buffers[i] = next;
            } else {
                prev = b.get();
            }
            b = next;
        }
    }
}

// Sums the free cells of the pooled buffers only. Free cells of 100 and 50 vertices at stride 8
// give 4,800 bytes.
int MemoryManager::freeMemorySize() const {
    int64_t size = 0;
    for (const auto& head : buffers)
        for (ManagedBuffer* b = head.get(); b; b = b->next.get())
            for (FreeCell* c = b->freeList.get(); c; c = c->next.get()) size += int64_t(b->stride) * c->count * 4;
    return int(size);
}

void MemoryManager::allocIndexes(Indexes* i) {
    i->ibuf = driver->allocIndexes(i->count);
    // A driver that draws nothing gives no buffer: nothing to hold or count (such an index buffer
    // is never deleted, as it holds nothing).
    if (!i->ibuf) return;
    indexes.emplace_back(i);
    // Indexes are 16-bit, so the shared triangle buffer's 65,533 entries count as 131,066 bytes.
    usedMemory += double(i->count) * 2;
}

void MemoryManager::deleteIndexes(Indexes* i) {
    auto it = std::find(indexes.begin(), indexes.end(), i);
    if (it != indexes.end()) indexes.erase(it);
    driver->disposeIndexes(i->ibuf);
    i->ibuf = 0;
    // Takes back what allocIndexes added, so count must not change in between. There is no early
    // return for an unregistered buffer, so call this once per successful allocation.
    usedMemory -= double(i->count) * 2;
}

template <class Alloc>
void MemoryManager::allocTextureWith(mat::Texture* t, Alloc alloc, double bytes, bool stopWhenDisposed) {
    // Each round first drops one idle texture, then asks the driver. On failure the least recently
    // used rebuildable texture is evicted and the request repeated, until it succeeds or no
    // candidate is left.
    for (;;) {
        cleanTextures(false);
        t->t = alloc(t);
        if (t->t) {
            textures.emplace_back(t);
            texMemory += bytes;
            return;
        }
        if (stopWhenDisposed && driver->isDisposed()) return;
        if (!cleanTextures(true)) rt::throwError("Maximum texture memory reached");
    }
}

void MemoryManager::allocTexture(mat::Texture* t) {
    allocTextureWith(t, [this](mat::Texture* x) { return driver->allocTexture(x); }, double(t->width) * t->height * 4, true);
}

void MemoryManager::allocCompressedTexture(mat::Texture* t) {
    // With false, a disposed driver does not end the loop quietly: eviction goes on until the
    // allocation succeeds or the error is thrown.
    allocTextureWith(t, [this](mat::Texture* x) { return driver->allocCompressedTexture(x); },
                     double(t->width) * t->height / 2, false);
}

void MemoryManager::allocDepth(mat::DepthBuffer* b) {
    // Room is made by evicting textures only; depth buffers are never evicted here.
    for (;;) {
        cleanTextures(false);
        b->b = driver->allocDepthBuffer(b);
        if (b->b) {
            depths.emplace_back(b);
            texMemory += double(b->width) * b->height * 4;
            return;
        }
        if (driver->isDisposed()) return;
        if (!cleanTextures(true)) rt::throwError("Maximum texture memory reached");
    }
}

void MemoryManager::deleteTexture(mat::Texture* t) {
    auto it = std::find(textures.begin(), textures.end(), t);
    // An unregistered texture is ignored, so a second call does not subtract its bytes again.
    if (it == textures.end()) return;
    rt::Ref<mat::Texture> keep = *it;  // the list may hold the last reference
    textures.erase(it);
    driver->disposeTexture(t);
    texMemory -= double(t->width) * t->height * 4;
}

void MemoryManager::deleteDepth(mat::DepthBuffer* b) {
    auto it = std::find(depths.begin(), depths.end(), b);
    if (it == depths.end()) return;
    // Keeps b alive through the driver call and the size arithmetic after its list entry is gone.
    rt::Ref<mat::DepthBuffer> keep = *it;
    depths.erase(it);
    driver->disposeDepthBuffer(b);
    texMemory -= double(b->width) * b->height * 4;
}

bool MemoryManager::cleanTextures(bool force) {
    // Oldest first, so the first entry with a realloc callback is the best one to free. Entries
    // without one are skipped, as their content could not be rebuilt.
    std::stable_sort(textures.begin(), textures.end(),
                     [](const rt::Ref<mat::Texture>& a, const rt::Ref<mat::Texture>& b) { return a->lastFrame < b->lastFrame; });
    int frame = Engine::CURRENT ? Engine::CURRENT->frameCount : 0;
    for (const auto& t : textures) {
        if (!t->realloc) continue;
        // 64-bit so that a frame count near the start cannot wrap the idle limit.
        if (force || int64_t(t->lastFrame) < int64_t(frame) - 3600) {
            // Disposal may remove the entry from the list being walked, so a reference of its own
            // is held and the loop is left at once.
            rt::Ref<mat::Texture> keep = t;
            keep->dispose();
            return true;
        }
    }
    return false;
}

void MemoryManager::wipeTextures() {
    // Walks a copy because disposing can remove entries from textures.
    auto copy = textures;
    for (const auto& t : copy)
        if (t->realloc) t->dispose();
}

// Releases everything, then rebuilds only the two shared index buffers; other storage comes back
// when its owners allocate again.
void MemoryManager::onContextLost() {
    dispose();
    initIndexes();
}

void MemoryManager::dispose() {
    if (triIndexes) triIndexes->dispose();
    if (quadIndexes) quadIndexes->dispose();
    triIndexes = quadIndexes = nullptr;
    for (auto t : std::vector(textures)) t->dispose();
    for (auto d : std::vector(depths)) d->dispose();
    for (auto head : std::vector(buffers))
        for (rt::Ref<ManagedBuffer> b = head; b; b = b->next) b->dispose();
    // The buffers of their own (not pooled).
    for (ManagedBuffer* m : std::vector<ManagedBuffer*>(live_.begin(), live_.end())) m->dispose();
    for (auto i : std::vector(indexes)) i->dispose();
    buffers.clear();
    indexes.clear();
    textures.clear();
    // The reset follows the disposals because the freeing methods subtract from these totals, and
    // a later subtraction would leave them negative.
    usedMemory = texMemory = 0;
    bufferCount = 0;
}

}  // namespace h3d::impl

QV_REFLECT(h3d::impl::MemoryManager, "h3d.impl.MemoryManager") {
    using M = h3d::impl::MemoryManager;
    b.field("usedMemory", &M::usedMemory);
    b.field("texMemory", &M::texMemory);
    b.field("bufferCount", &M::bufferCount);
}
