// Call sequences of the GL driver's state cache, recorded on the way to a real context.
#include "gpu_fixture.h"

#include "rt/Error.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace gpu_state_test {

using namespace gputest;
using namespace h3d::mat;
using Calls = std::vector<std::string>;

namespace {

// The word of a new pass: cull Back, depth write, test Less, One/Zero, Add, mask 15.
rt::Ref<Pass> newPass() { return rt::create<Pass>(rt::String("default")); }

}  // namespace

// Recorded calls are compared as an ordered list, so an extra, missing or reordered call fails.
// Face::Back reaches GL as 1028. One/Zero factors mean no blending, so the driver turns it off and
// sends no glBlendFunc.
TEST_F(GpuTest, FirstMaterialSendsEveryGroupInOrder) {
    auto p = newPass();
    EXPECT_EQ(record([&] { driver->selectMaterialBits(p->bits); }),
              (Calls{"glEnable(2884)", "glCullFace(1028)", "glDisable(3042)", "glBlendEquation(32774)",
                     "glDepthMask(true)", "glEnable(2929)", "glDepthFunc(513)",
                     "glColorMask(true,true,true,true)"}));
    // The same word again makes no call.
    EXPECT_EQ(record([&] { driver->selectMaterialBits(p->bits); }), Calls{});
}

TEST_F(GpuTest, BlendChangesSendOnlyTheirGroup) {
    auto p = newPass();
    // Selected outside record, so the cache already holds this word and only the differences from
    // it show up below.
    driver->selectMaterialBits(p->bits);
    auto alpha = newPass();
    alpha->blend(Blend::SrcAlpha, Blend::OneMinusSrcAlpha);
    EXPECT_EQ(record([&] { driver->selectMaterialBits(alpha->bits); }), (Calls{"glEnable(3042)", "glBlendFunc(770,771)"}));
    EXPECT_EQ(record([&] { driver->selectMaterialBits(p->bits); }), (Calls{"glDisable(3042)"}));

    struct Case {
        const char* what;
        Blend cs, cd, as, ad;
        Operation op, aop;
        Calls calls;
    };
    // Differing colour and alpha factors need the Separate call. In the second row the factors
    // stay One/Zero, so blending remains off, yet the changed alpha equation is still sent.
    const Case cases[] = {
        {"separate factors", Blend::SrcAlpha, Blend::One, Blend::One, Blend::Zero, Operation::Add, Operation::Add,
         {"glEnable(3042)", "glBlendFuncSeparate(770,1,1,0)"}},
        {"separate equations", Blend::One, Blend::Zero, Blend::One, Blend::Zero, Operation::Add, Operation::ReverseSub,
         {"glBlendEquationSeparate(32774,32779)"}},
    };
    for (const auto& c : cases) {
        // Puts the cache back to the default word before each row. Without it the second row would
        // start with the first row's blending on and also record glDisable(3042).
        driver->selectMaterialBits(p->bits);
        auto q = newPass();
        q->set_blendSrc(c.cs), q->set_blendDst(c.cd), q->set_blendAlphaSrc(c.as), q->set_blendAlphaDst(c.ad);
        q->set_blendOp(c.op), q->set_blendAlphaOp(c.aop);
        EXPECT_EQ(record([&] { driver->selectMaterialBits(q->bits); }), c.calls) << c.what;
    }
}

TEST_F(GpuTest, DepthAndCullingChanges) {
    auto p = newPass();
    driver->selectMaterialBits(p->bits);
    auto q = newPass();
    q->depth(true, Compare::Always);  // the test goes off, the mask stays on
    q->set_culling(Face::None);
    EXPECT_EQ(record([&] { driver->selectMaterialBits(q->bits); }), (Calls{"glDisable(2884)", "glDisable(2929)"}));
    // The same pass is changed in place; the driver compares its new word with the one last sent.
    // Turning culling and the test back on also sends their face and function.
    q->depth(false, Compare::LessEqual);
    q->set_culling(Face::Front);
    q->setColorMask(true, false, true, false);
    EXPECT_EQ(record([&] { driver->selectMaterialBits(q->bits); }),
              (Calls{"glEnable(2884)", "glCullFace(1029)", "glDepthMask(false)", "glEnable(2929)", "glDepthFunc(515)",
                     "glColorMask(true,false,true,false)"}));
}

// selectMaterial sends the pass bits first and then the stencil, which selectMaterialBits leaves
// alone.
TEST_F(GpuTest, StencilGoesToTheMirroredFace) {
    auto p = newPass();
    // The default stencil on the first stencil-free pass: functions and write masks, no operations.
    EXPECT_EQ(record([&] { driver->selectMaterial(p.get()); }),
              (Calls{"glEnable(2884)", "glCullFace(1028)", "glDisable(3042)", "glBlendEquation(32774)",
                     "glDepthMask(true)", "glEnable(2929)", "glDepthFunc(513)", "glColorMask(true,true,true,true)",
                     "glStencilFuncSeparate(1029,519,0,255)", "glStencilFuncSeparate(1028,519,0,255)",
                     "glStencilMaskSeparate(1029,255)", "glStencilMaskSeparate(1028,255)"}));
    EXPECT_EQ(record([&] { driver->selectMaterial(p.get()); }), Calls{});

    // Each setter touches one face, and only what differs from the defaults is sent: the
    // operations for Back (1028) and the function for Front (1029).
    p->stencil = rt::create<Stencil>();
    p->stencil->setFunc(Face::Front, Compare::Equal, 3, 255);
    p->stencil->setOp(Face::Back, StencilOp::Keep, StencilOp::Keep, StencilOp::Replace);
    EXPECT_EQ(record([&] { driver->selectMaterial(p.get()); }),
              (Calls{"glEnable(2960)", "glStencilOpSeparate(1028,7680,7680,7681)",
                     "glStencilFuncSeparate(1029,514,3,255)"}));
    // Dropping the stencil disables the test and also returns the two changed settings to their
    // defaults, so the cache and GL still agree for the next material.
    p->stencil = nullptr;
    EXPECT_EQ(record([&] { driver->selectMaterial(p.get()); }),
              (Calls{"glDisable(2960)", "glStencilOpSeparate(1028,7680,7680,7680)",
                     "glStencilFuncSeparate(1029,519,0,255)"}));
}

TEST_F(GpuTest, StencilFaceNoneIsRefused) {
    auto s = rt::create<Stencil>();
    try {
        s->setMask(Face::None, 7);
        // Reached only if setMask accepts None; without it a missing exception would pass
        // unnoticed.
        FAIL();
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.message().utf8(), "Invalid face (None), should be one of [Front, Back, Both]");
    }
    // No face given means both faces. In the packed word the write mask starts at bit 16: 7 << 16
    // is 0x070000.
    s->setMask(std::nullopt, 7);
    EXPECT_EQ(s->frontWriteMask, 7);
    EXPECT_EQ(s->backWriteMask, 7);
    EXPECT_EQ(s->frontRefBits, 0x07FF00);
}

TEST_F(GpuTest, ScissorZoneFlipsToTheBottomLeft) {
    driver->resize(800, 600, 0);
    // GL counts y from the bottom, so the zone's lower edge is 600 - (20 + 50) = 530.
    EXPECT_EQ(record([&] { driver->setRenderZone(10, 20, 100, 50); }), (Calls{"glEnable(3089)", "glScissor(10,530,100,50)"}));
    EXPECT_EQ(record([&] { driver->setRenderZone(0, 0, -1, -1); }), (Calls{"glDisable(3089)"}));
    // Sizes of -1 alone do not switch the scissor off: with y at 5 the flip still runs, 600 - (5 -
    // 1) = 596.
    EXPECT_EQ(record([&] { driver->setRenderZone(0, 5, -1, -1); }), (Calls{"glEnable(3089)", "glScissor(0,596,-1,-1)"}));
}

TEST_F(GpuTest, ClearRecordsWhatItForces) {
    auto p = newPass();
    p->depth(false, Compare::Less);
    p->setColorMask(false, false, false, false);
    driver->selectMaterialBits(p->bits);
    // glClear obeys the depth mask, so writes must be on first. No colour is given, so the colour
    // mask stays as the pass left it.
    EXPECT_EQ(record([&] { driver->clear(nullptr, 1.0, std::nullopt); }),
              (Calls{"glDepthMask(true)", "glClearDepthf(1)", "glClear(256)"}));
    // Bit 4 is the depth write flag. If clear did not store it in the cached word, the next select
    // would see no difference and leave depth writes on.
    EXPECT_EQ(driver->curMatBits & 4, 4);
    // The pass that wants depth writes off sends the change again.
    EXPECT_EQ(record([&] { driver->selectMaterialBits(p->bits); }), (Calls{"glDepthMask(false)"}));
    // With nothing to clear, not even glClear is issued.
    EXPECT_EQ(record([&] { driver->clear(nullptr, std::nullopt, std::nullopt); }), Calls{});
}

}  // namespace gpu_state_test
