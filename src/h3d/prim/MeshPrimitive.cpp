#include "h3d/prim/MeshPrimitive.h"

#include <algorithm>
#include <vector>

#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "hxsl/SharedShader.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::prim {

void MeshPrimitive::addBuffer(const rt::String& name, const rt::Ref<Buffer>& b, int offset) {
    int id = hxsl::Globals::allocID(name);
    auto it = bufferCache.find(id);
    if (it != bufferCache.end()) it->second->dispose();
    bufferCache[id] = rt::create<BufferOffset>(b, offset);
    prevNames = nullptr;  // the chain must be rebuilt with the new entry
}

BufferOffset* MeshPrimitive::getBuffers(Engine& engine) {
    const std::vector<rt::String>* names = engine.driver->getShaderInputNames();
    if (names && names == prevNames) return prevBuffers;
    BufferOffset* head = nullptr;
    BufferOffset* tail = nullptr;
    std::vector<BufferOffset*> linked;
    if (names)
        for (auto& n : *names) {
            auto it = bufferCache.find(hxsl::Globals::allocID(n));
            if (it == bufferCache.end()) rt::throwError(rt::String("Buffer ") + n + " is not available");
            BufferOffset* b = it->second.get();
            // Two inputs of one name (two shaders' input records both reading "position") read
            // the same buffer: the second gets a link of its own, as relinking the first would
            // cut the chain short.
            rt::Ref<BufferOffset> copy;
            if (std::find(linked.begin(), linked.end(), b) != linked.end()) {
                copy = rt::create<BufferOffset>(b->buffer, b->offset);
                b = copy.get();
            }
            linked.push_back(b);
            b->next = nullptr;
            if (tail) tail->next = b;
            else head = b;
            tail = b;
        }
    prevNames = names;
    prevBuffers = head;
    return head;
}

void MeshPrimitive::render(Engine& engine) {
    if (!indexes || indexes->isDisposed()) alloc(&engine);
    engine.renderMultiBuffers(getBuffers(engine), indexes.get());
}

void MeshPrimitive::dispose() {
    Super::dispose();
    // The chain links the cached entries: unlink before they go.
    for (auto& [id, b] : bufferCache) b->dispose();
    bufferCache.clear();
    prevNames = nullptr;
    prevBuffers = nullptr;
}

}  // namespace h3d::prim

QV_REFLECT(h3d::prim::MeshPrimitive, "h3d.prim.MeshPrimitive") {}
