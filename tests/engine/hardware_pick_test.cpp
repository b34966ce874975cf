// The picking pass on GL: records drawn as rectangles, the one under the pick point found by its
// colour; the records' render state is put back afterwards.
#include "gpu_fixture.h"

#include "h3d/Camera.h"
#include "h3d/Buffer.h"
#include "h3d/Indexes.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/mat/Pass.h"
#include "h3d/pass/CopyShader.h"
#include "h3d/pass/FixedColor.h"
#include "h3d/pass/HardwarePick.h"
#include "h3d/pass/Object.h"
#include "h3d/prim/RawPrimitive.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/RenderContext.h"

namespace hardware_pick_test {

using namespace gputest;
using h3d::pass::Object;

namespace {

// An object drawing the clip-space rectangle [x0, x1] x [y0, y1] (position and uv per vertex).
class RectObject : public h3d::scene::Object {
public:
    rt::Ref<h3d::prim::RawPrimitive> prim;
    void draw(h3d::scene::SceneContext& c) override { prim->render(*static_cast<h3d::scene::RenderContext&>(c).engine); }
};

struct Record {
    rt::Ref<RectObject> obj;
    rt::Ref<h3d::mat::Pass> pass;
    rt::Ref<Object> rec;
};

Record rect(double x0, double y0, double x1, double y1) {
    Record r;
    r.obj = rt::create<RectObject>();
    h3d::prim::RawDesc d;
    for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}})
        d.vbuf.insert(d.vbuf.end(), {float(x), float(y), 0.f, 0.f});
    d.stride = 4;
    d.quads = true;
    r.obj->prim = rt::create<h3d::prim::RawPrimitive>(std::move(d));
    auto copy = rt::create<h3d::pass::CopyShader>();
    copy->texture = h3d::mat::Texture::fromColor(0x336699);
    r.pass = rt::create<h3d::mat::Pass>(rt::String("default"));
    r.pass->set_culling(h3d::mat::Face::None);
    r.pass->depth(false, h3d::mat::Compare::Always);
    r.pass->setBlendMode(h2d::BlendMode::Alpha);
    r.pass->setColorMask(true, true, false, false);
    r.pass->addShader(copy);
    r.rec = rt::create<Object>();
    r.rec->pass = r.pass;
    r.rec->obj = r.obj.get();
    return r;
}

}  // namespace

TEST_F(GpuTest, PickingFindsTheRecordUnderThePoint) {
    auto ctx = rt::create<h3d::scene::RenderContext>();
    ctx->engine = engine;
    auto pick = rt::create<h3d::pass::HardwarePick>();
    pick->setContext(ctx.get());
    EXPECT_EQ(pick->name.utf8(), "hwpick");
    EXPECT_EQ(pick->pickedIndex, -1);
    // Three vertical bands of the 64x64 screen: left, middle, right (clip x -1..-0.3, -0.3..0.3, 0.3..1),
    // the middle one only in the upper half of the screen (clip y 0..1).
    Record a = rect(-1, -1, -0.3, 1), b = rect(-0.3, 0, 0.3, 1), c = rect(0.3, -1, 1, 1);
    a.rec->next = b.rec.get();
    b.rec->next = c.rec.get();
    int bitsBefore = b.pass->bits;
    struct Row {
        double x, y;
        int picked;
    };
    for (Row r : {Row{32, 10, 1}, Row{5, 40, 0}, Row{60, 3, 2}, Row{32, 50, -1}}) {
        pick->pickX = r.x;
        pick->pickY = r.y;
        pick->draw(a.rec.get());
        EXPECT_EQ(pick->pickedIndex, r.picked) << r.x << "," << r.y;
        EXPECT_EQ(pick->colorID, 4);  // one past the third record
    }
    EXPECT_EQ(engine->getCurrentTarget(), nullptr);
    EXPECT_EQ(ctx->extraShaders, nullptr);
    // The records' packed render state is their own again.
    EXPECT_EQ(b.pass->bits, bitsBefore);
    EXPECT_EQ(b.pass->blendSrc, h3d::mat::Blend::SrcAlpha);
    // Record numbers as colours: the low 24 bits as red, green and blue.
    auto v = rt::create<h3d::Vector>();
    h3d::pass::HardwarePick::colorOf(0x7F010203, *v);
    EXPECT_DOUBLE_EQ(v->x, 1 / 255.0);
    EXPECT_DOUBLE_EQ(v->y, 2 / 255.0);
    EXPECT_DOUBLE_EQ(v->z, 3 / 255.0);
    EXPECT_DOUBLE_EQ(v->w, 1);
    pick->dispose();
}

}  // namespace hardware_pick_test
