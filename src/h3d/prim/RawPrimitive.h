// Geometry handed over ready-made: a float list of vertices (`stride` floats each), an optional
// 16-bit index list, or quads/triangles without one. The description is kept only while the
// primitive may have to rebuild its buffers (`persist`).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "h3d/prim/Primitive.h"

namespace h3d::prim {

struct RawDesc {
    std::vector<float> vbuf;
    int stride = 0;
    std::optional<std::vector<uint16_t>> ibuf;
    bool quads = false;
    rt::Ref<col::Bounds> bounds;
};

class RawPrimitive : public Primitive {
    QV_CLASS(RawPrimitive, Primitive)
public:
    int vcount = 0;
    int tcount = 0;
    rt::Ref<col::Bounds> bounds;
    // Gives the description to rebuild from; empty when the primitive cannot be rebuilt.
    std::function<const RawDesc&()> onContextLost;

    ~RawPrimitive() override;
    // Uploads at once; without persist the description is dropped after that.
    void construct(RawDesc desc, bool persist = false);

    // "Cannot realloc <Name>" once the description is gone.
    void alloc(Engine* engine) override;
    int triCount() override { return tcount; }
    // "Bounds not defined for <Name>" without bounds.
    rt::Ref<col::Bounds> getBounds() override;
};

}  // namespace h3d::prim
