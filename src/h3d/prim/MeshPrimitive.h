// A primitive fed by one vertex buffer per shader input: buffers are added under the input's
// name, and each draw binds them in the order the current program declares its inputs.
#pragma once

#include <unordered_map>
#include <vector>

#include "h3d/Buffer.h"
#include "h3d/Indexes.h"
#include "h3d/prim/Primitive.h"
#include "rt/String.h"

namespace h3d::prim {

class MeshPrimitive : public Primitive {
    QV_CLASS(MeshPrimitive, Primitive)
public:
    std::unordered_map<int, rt::Ref<BufferOffset>> bufferCache;  // by the input name's global id
    const std::vector<rt::String>* prevNames = nullptr;          // the program's list, by identity
    BufferOffset* prevBuffers = nullptr;

    void construct() {}
    // Replaces (and disposes) any buffer already given for that input.
    void addBuffer(const rt::String& name, const rt::Ref<Buffer>& buffer, int offset = 0);
    // The chain of the current program's inputs; "Buffer <name> is not available" for one
    // without a buffer. The same chain while the same program stays selected.
    BufferOffset* getBuffers(Engine& engine);
    void render(Engine& engine) override;
    bool drawsOnce() override { return true; }  // its buffers are bound together
    void dispose() override;
};

}  // namespace h3d::prim
