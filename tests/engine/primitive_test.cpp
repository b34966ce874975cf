// Primitives: triangle counts, rebuilding from a kept description, and the failures of bases that
// build nothing.
#include "gpu_fixture.h"

#include "h3d/Buffer.h"
#include "h3d/Indexes.h"
#include "h3d/col/Bounds.h"
#include "h3d/prim/Plan2D.h"
#include "h3d/prim/RawPrimitive.h"

namespace primitive_test {

using namespace gputest;
using h3d::prim::RawDesc;
using h3d::prim::RawPrimitive;

TEST_F(GpuTest, RawPrimitiveCountsAndRebuilds) {
    struct Case {
        const char* what;
        int vertices;
        bool quads;
        std::optional<std::vector<uint16_t>> ibuf;
        int triangles;
    } cases[] = {
        {"8 vertices as quads", 8, true, std::nullopt, 4},
        {"8 vertices as triangles", 8, false, std::nullopt, 2},
        {"an index list of 7", 4, true, std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 0}, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawDesc d;
        d.vbuf.assign(size_t(c.vertices) * 4, 0.f);
        d.stride = 4;
        d.quads = c.quads;
        d.ibuf = c.ibuf;
        auto p = rt::create<RawPrimitive>(d);
        EXPECT_EQ(p->triCount(), c.triangles);
        EXPECT_EQ(p->vcount, c.vertices);
        EXPECT_EQ(p->buffer->has(h3d::BufferFlag::RawFormat), true);
        EXPECT_EQ(bool(p->indexes), bool(c.ibuf));
        p->dispose();
    }

    // Without persist the description is gone after the first upload; with it, a freed primitive
    // builds its buffers again.
    RawDesc d;
    d.vbuf = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
    d.stride = 4;
    d.quads = true;
    auto once = rt::create<RawPrimitive>(d);
    once->dispose();
    EXPECT_EQ(errorOf([&] { once->alloc(engine.get()); }), "Cannot realloc RawPrimitive");
    EXPECT_EQ(errorOf([&] { once->getBounds(); }), "Bounds not defined for RawPrimitive");
    d.bounds = rt::create<h3d::col::Bounds>();
    auto kept = rt::create<RawPrimitive>(d, true);
    kept->dispose();
    EXPECT_EQ(errorOf([&] { kept->alloc(engine.get()); }), "");
    EXPECT_TRUE(kept->buffer && !kept->buffer->isDisposed());
    EXPECT_EQ(kept->getBounds(), d.bounds);
    kept->dispose();

    // The base builds nothing and counts nothing; the screen quad is one per engine.
    auto base = rt::create<h3d::prim::Primitive>();
    EXPECT_EQ(base->triCount(), 0);
    EXPECT_EQ(errorOf([&] { base->alloc(engine.get()); }), "not implemented");
    EXPECT_EQ(errorOf([&] { base->getCollider(); }), "not implemented for Primitive");
    EXPECT_EQ(h3d::prim::Plan2D::get(), h3d::prim::Plan2D::get());
    EXPECT_EQ(h3d::prim::Plan2D::get()->toString().utf8(), "Plan2D");
}

}  // namespace primitive_test
