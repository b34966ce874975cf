// Passes: the packed render-state word, blend modes, the shader chain shared with a parent pass,
// loading another pass's state, and stencil words.
#include <gtest/gtest.h>

#include "h2d/BlendMode.h"
#include "h3d/mat/Pass.h"
#include "h3d/pass/CopyShader.h"
#include "hxsl/SharedShader.h"
#include "failure.h"
#include "rt/Error.h"

namespace pass_test {

using namespace h3d::mat;
using h2d::BlendMode;

namespace {

int field(int bits, int shift, int width) { return (bits >> shift) & ((1 << width) - 1); }

rt::Ref<hxsl::Shader> shaderOf(int priority) {
    rt::Ref<hxsl::Shader> s = rt::create<h3d::pass::CopyShader>();
    s->setPriority(priority);
    return s;
}

std::vector<hxsl::Shader*> chain(hxsl::ShaderList* l) {
    std::vector<hxsl::Shader*> out;
    for (; l; l = l->next.get()) out.push_back(l->s.get());
    return out;
}


}  // namespace

TEST(Pass, NewPassWordAndSetterRanges) {
    auto p = rt::create<Pass>(rt::String("default"));
    EXPECT_EQ(field(p->bits, 0, 2), 1);   // culling Back
    EXPECT_EQ(field(p->bits, 2, 1), 1);   // depth write
    EXPECT_EQ(field(p->bits, 3, 3), 6);   // Less
    EXPECT_EQ(field(p->bits, 6, 16), 1 << 4 | 1 << 12);  // One, Zero, One, Zero
    EXPECT_EQ(field(p->bits, 22, 4), 0);  // Add, Add
    EXPECT_EQ(field(p->bits, 26, 4), 15);
    EXPECT_EQ(field(p->bits, 30, 2), 0);
    EXPECT_EQ(p->passId, hxsl::Globals::allocID("default"));
    EXPECT_FALSE(p->enableLights || p->dynamicParameters);
    EXPECT_FALSE(p->stencil);

    p->setColorMask(true, false, true, false);
    EXPECT_EQ(p->colorMask, 5);
    EXPECT_EQ(field(p->bits, 26, 4), 5);
    p->set_colorMask(31);
    EXPECT_EQ(p->colorMask, 31);
    EXPECT_EQ(field(p->bits, 26, 4), 15);
    EXPECT_EQ(field(p->bits, 30, 2), 0);

    int before = p->bits;
    p->setPassName("alpha");
    EXPECT_EQ(p->name.utf8(), "alpha");
    EXPECT_EQ(p->passId, hxsl::Globals::allocID("alpha"));
    EXPECT_EQ(p->bits, before);
}

TEST(Pass, BlendModesSetBothFactorPairsOnly) {
    struct Case {
        BlendMode mode;
        Blend src, dst;
    } cases[] = {
        {BlendMode::None, Blend::One, Blend::Zero},
        {BlendMode::Alpha, Blend::SrcAlpha, Blend::OneMinusSrcAlpha},
        {BlendMode::Add, Blend::SrcAlpha, Blend::One},
        {BlendMode::SoftAdd, Blend::OneMinusDstColor, Blend::One},
        {BlendMode::Multiply, Blend::DstColor, Blend::Zero},
        {BlendMode::Erase, Blend::Zero, Blend::OneMinusSrcColor},
        {BlendMode::Screen, Blend::One, Blend::OneMinusSrcColor},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        auto p = rt::create<Pass>(rt::String("x"));
        p->set_blendOp(Operation::Sub);
        int before = p->bits;
        p->setBlendMode(c.mode);
        EXPECT_EQ(field(p->bits, 6, 4), int(c.src));
        EXPECT_EQ(field(p->bits, 14, 4), int(c.src));
        EXPECT_EQ(field(p->bits, 10, 4), int(c.dst));
        EXPECT_EQ(field(p->bits, 18, 4), int(c.dst));
        EXPECT_EQ(p->blendAlphaSrc, c.src);
        EXPECT_EQ(p->blendAlphaDst, c.dst);
        // Nothing outside bits 6-21 moves.
        EXPECT_EQ(p->bits & ~(0xFFFF << 6), before & ~(0xFFFF << 6));
        EXPECT_EQ(p->blendOp, Operation::Sub);
    }
}

TEST(Pass, ShaderChainSortsAndSharesTheParentsLinks) {
    auto parent = rt::create<Pass>(rt::String("default"));
    auto a = shaderOf(0), b = shaderOf(5), c = shaderOf(0);
    parent->addShader(a);
    parent->addShader(b);
    parent->addShader(c);  // equal priority: the newest goes first
    EXPECT_EQ(chain(parent->shaders.get()), (std::vector<hxsl::Shader*>{c.get(), a.get(), b.get()}));
    EXPECT_FALSE(parent->addShader(nullptr));
    EXPECT_EQ(chain(parent->shaders.get()).size(), 3u);

    // A child without shaders answers the parent's list; after the parent's head changes, the
    // next call re-links it.
    auto child = rt::create<Pass>(rt::String("shadow"), nullptr, parent);
    EXPECT_EQ(child->getShadersRec(), parent->shaders.get());
    auto d = shaderOf(-1);
    parent->addShader(d);
    EXPECT_EQ(child->getShadersRec(), parent->shaders.get());
    EXPECT_EQ(child->getShader<h3d::pass::CopyShader>(), nullptr);  // the parent's are not searched

    // A child with a shader of its own: its own first, then the parent's; again after the
    // parent's head changes.
    auto own = shaderOf(10);
    auto child2 = rt::create<Pass>(rt::String("x"), nullptr, parent);
    child2->addShader(own);
    EXPECT_EQ(chain(child2->getShadersRec()), (std::vector<hxsl::Shader*>{own.get(), d.get(), c.get(), a.get(), b.get()}));
    EXPECT_EQ(child2->getShader<h3d::pass::CopyShader>(), own.get());
    EXPECT_EQ(child2->getShader(&hxsl::Shader::staticClass()), own.get());
    auto e = shaderOf(-2);
    parent->addShader(e);
    EXPECT_EQ(chain(child2->getShadersRec()),
              (std::vector<hxsl::Shader*>{own.get(), e.get(), d.get(), c.get(), a.get(), b.get()}));

    // Removing: the first link holding that very object; a stranger changes nothing.
    EXPECT_FALSE(parent->removeShader(shaderOf(0)));
    EXPECT_EQ(chain(parent->shaders.get()).size(), 5u);
    EXPECT_TRUE(parent->removeShader(a));
    EXPECT_TRUE(parent->removeShader(e));  // the head
    EXPECT_EQ(chain(parent->shaders.get()), (std::vector<hxsl::Shader*>{d.get(), c.get(), b.get()}));
    EXPECT_FALSE(parent->removeShader(a));
}

TEST(Pass, LoadCopiesStateButNotChainOrLinks) {
    auto src = rt::create<Pass>(rt::String("alpha"));
    src->setBlendMode(BlendMode::Alpha);
    src->depth(false, Compare::Always);
    src->set_culling(Face::None);
    src->set_blendAlphaOp(Operation::ReverseSub);
    src->setColorMask(true, true, false, false);
    src->enableLights = true;
    src->dynamicParameters = true;
    src->addShader(shaderOf(0));

    auto dst = rt::create<Pass>(rt::String("default"));
    auto own = shaderOf(0);
    dst->addShader(own);
    dst->load(*src);
    EXPECT_EQ(dst->name.utf8(), "alpha");
    EXPECT_EQ(dst->passId, src->passId);
    EXPECT_EQ(dst->bits, src->bits);
    EXPECT_EQ(dst->culling, Face::None);
    EXPECT_EQ(dst->blendDst, Blend::OneMinusSrcAlpha);
    EXPECT_EQ(dst->blendAlphaOp, Operation::ReverseSub);
    EXPECT_TRUE(dst->enableLights && dst->dynamicParameters);
    EXPECT_EQ(chain(dst->shaders.get()), std::vector<hxsl::Shader*>{own.get()});
    EXPECT_FALSE(dst->stencil);

    // A stencil is made when the source has one; the readable fields of a stencil are not loaded.
    src->stencil = rt::create<Stencil>();
    src->stencil->setFunc(Face::Front, Compare::Equal, 3, 7);
    dst->load(*src);
    ASSERT_TRUE(dst->stencil);
    EXPECT_EQ(dst->stencil->opBits, src->stencil->opBits);
    EXPECT_EQ(dst->stencil->frontRefBits, src->stencil->frontRefBits);
    EXPECT_EQ(dst->stencil->frontTest, Compare::Always);
    EXPECT_EQ(dst->stencil->frontRef, 0);
    // A source without stencil leaves this one's.
    auto kept = dst->stencil;
    src->stencil = nullptr;
    dst->load(*src);
    EXPECT_EQ(dst->stencil, kept);
}

TEST(Pass, StencilWordsAndFaces) {
    auto s = rt::create<Stencil>();
    EXPECT_EQ(s->opBits, 0);
    EXPECT_EQ(s->frontRefBits, 255 << 8 | 255 << 16);
    EXPECT_EQ(s->backRefBits, s->frontRefBits);
    s->setMask(std::nullopt, 7);
    EXPECT_EQ(s->frontWriteMask, 7);
    EXPECT_EQ(s->backWriteMask, 7);
    EXPECT_EQ(field(s->backRefBits, 16, 8), 7);
    s->setOp(Face::Back, StencilOp::Zero, StencilOp::Replace, StencilOp::Invert);
    EXPECT_EQ(field(s->opBits, 0, 12), 0);
    EXPECT_EQ(field(s->opBits, 15, 9), 1 | 2 << 3 | 7 << 6);
    s->set_frontRef(0x1FF);  // the word keeps the low byte, the field the whole value
    EXPECT_EQ(s->frontRef, 0x1FF);
    EXPECT_EQ(field(s->frontRefBits, 0, 8), 0xFF);
    int words = s->opBits;
    EXPECT_EQ(test::failure([&] { s->setFunc(Face::None, Compare::Never); }),
              "Invalid face (None), should be one of [Front, Back, Both]");
    EXPECT_EQ(s->opBits, words);
}

TEST(Pass, GlobalIdZeroIsNeverHandedOut) {
    // Id 0 marks a per-object constant; no path gets it, not even the first one asked for.
    EXPECT_NE(hxsl::Globals::allocID("pass_test.some.global"), 0);
    rt::String reservedName = hxsl::Globals::ALL()[0];
    EXPECT_NE(hxsl::Globals::allocID(reservedName), 0);
}

}  // namespace pass_test
