/*
 * Uploads a ready description at construction and counts its vertices and triangles. alloc reaches
 * the description through onContextLost, so whether that function is set decides if the buffers
 * can be rebuilt.
 */
#include "h3d/prim/RawPrimitive.h"

#include <memory>

#include "h3d/Buffer.h"
#include "h3d/Indexes.h"
#include "h3d/col/Bounds.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::prim::RawPrimitive, "h3d.prim.RawPrimitive") {
    using P = h3d::prim::RawPrimitive;
    b.field("vcount", &P::vcount);
    b.field("tcount", &P::tcount);
    b.field("bounds", &P::bounds);
}

namespace h3d::prim {

RawPrimitive::~RawPrimitive() = default;

void RawPrimitive::construct(RawDesc desc, bool persist) {
    auto kept = std::make_shared<RawDesc>(std::move(desc));
    // The function owns the description through the shared pointer; clearing it below lets the
    // lists go, after alloc has read them.
    onContextLost = [kept]() -> const RawDesc& { return *kept; };
    bounds = kept->bounds;
    alloc(nullptr);
    if (!persist) onContextLost = nullptr;
}

void RawPrimitive::alloc(Engine*) {
    if (!onContextLost) rt::throwError(rt::String("Cannot realloc ") + toString());
    const RawDesc& d = onContextLost();
    if (d.stride <= 0) rt::throwError(rt::String("Invalid stride for ") + toString());
    int bits = 0;
    if (!d.ibuf) bits |= bit(d.quads ? BufferFlag::Quads : BufferFlag::Triangles);
    if (d.stride < 8) bits |= bit(BufferFlag::RawFormat);
    // Whole vertices count: 25 floats at stride 8 give 3.
    int n = int(d.vbuf.size()) / d.stride;
    if (buffer) buffer->dispose();
    buffer = rt::createEmpty<Buffer>();
    buffer->constructBits(n, d.stride, bits);
    buffer->uploadVector(d.vbuf, 0, n);
    vcount = n;
    // Eight quad vertices give 4 triangles; twelve vertices of a plain list also give 4.
    tcount = d.ibuf ? int(d.ibuf->size()) / 3 : d.quads ? vcount >> 1 : vcount / 3;
    // An old index buffer must go even when the description has none, as render would prefer it.
    if (indexes) {
        indexes->dispose();
        indexes = nullptr;
    }
    if (d.ibuf) indexes = Indexes::alloc(*d.ibuf);
}

rt::Ref<col::Bounds> RawPrimitive::getBounds() {
    if (!bounds) rt::throwError(rt::String("Bounds not defined for ") + toString());
    return bounds;
}

}  // namespace h3d::prim
