// All GPU storage goes through the memory manager: vertex data of equal stride packed into shared
// pools of 65,533 vertices (or a pool of its own), split into chained parts when too long for
// 16-bit indexes; the shared triangle and quad index buffers; the registry of textures, depth
// buffers and index buffers; the limits; and freeing of idle rebuildable textures.
#pragma once

#include <unordered_set>
#include <vector>

#include "h3d/Buffer.h"
#include "h3d/Indexes.h"
#include "h3d/impl/ManagedBuffer.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Texture.h"

namespace h3d::impl {

class MemoryManager : public rt::Object {
    QV_CLASS(MemoryManager, rt::Object)
public:
    static constexpr int64_t MAX_MEMORY = 4294967296LL;
    static constexpr int MAX_BUFFERS = 65536;
    static constexpr BufferFlag ALL_FLAGS[] = {BufferFlag::Dynamic, BufferFlag::Triangles, BufferFlag::Quads,
                                               BufferFlag::Managed, BufferFlag::RawFormat, BufferFlag::NoAlloc};

    rt::Ref<Driver> driver;
    std::vector<rt::Ref<ManagedBuffer>> buffers;  // by stride: the first pool of that stride
    std::vector<rt::Ref<Indexes>> indexes;
    std::vector<rt::Ref<mat::Texture>> textures;
    std::vector<rt::Ref<mat::DepthBuffer>> depths;
    rt::Ref<Indexes> triIndexes, quadIndexes;
    double usedMemory = 0, texMemory = 0;
    int bufferCount = 0;
    rt::Callback<void()> garbage;

    void construct(rt::Ref<Driver> driver);
    void init();
    void initIndexes();
    void allocBuffer(Buffer* b, int stride);
    void allocManaged(ManagedBuffer* m);
    void freeManaged(ManagedBuffer* m);
    // A vertex buffer that still holds GPU storage goes away without freeing it.
    void forgetManaged(ManagedBuffer* m) { live_.erase(m); }
    void cleanManagedBuffers();
    int freeMemorySize() const;
    void allocIndexes(Indexes* i);
    void deleteIndexes(Indexes* i);
    void allocTexture(mat::Texture* t);
    void allocCompressedTexture(mat::Texture* t);
    void allocDepth(mat::DepthBuffer* b);
    void deleteTexture(mat::Texture* t);
    void deleteDepth(mat::DepthBuffer* b);
    // Frees at most one rebuildable texture: the least recently used one, if forced or idle for
    // more than 3,600 frames.
    bool cleanTextures(bool force = true);
    void wipeTextures();
    int bpp() const { return 4; }
    void onContextLost();
    void dispose();

private:
    // Every vertex buffer holding GPU storage, pooled or of its own: a lost context frees them
    // all, so that their holders see them disposed and upload again.
    std::unordered_set<ManagedBuffer*> live_;
    template <class Alloc>
    void allocTextureWith(mat::Texture* t, Alloc alloc, double bytes, bool stopWhenDisposed);
    ManagedBuffer* pools(int stride) const;
};

}  // namespace h3d::impl
