/*
 * Holds the render state of one pass twice, as readable fields and as ranges of the word `bits`,
 * and manages its shader chain. State changes go through the setters, which write both forms;
 * assigning a field directly leaves `bits` behind. The chain is a linked list whose tail may be
 * the parent pass's own list, joined on demand by getShadersRec(), with `parentShaders` marking
 * where the parent's part begins.
 */
#include "h3d/mat/Pass.h"

#include "h2d/BlendMode.h"
#include "rt/Class.h"
#include "rt/Reflect.h"

namespace h3d::mat {

void Pass::construct(rt::String n, rt::Ref<hxsl::ShaderList> list, rt::Ref<Pass> parent) {
    // Only remembered here; the parent's shaders are joined at the first getShadersRec().
    parentPass = std::move(parent);
    shaders = std::move(list);
    setPassName(n);
    set_culling(Face::Back);
    blend(Blend::One, Blend::Zero);
    depth(true, Compare::Less);
    set_blendOp(Operation::Add);
    set_blendAlphaOp(Operation::Add);
    set_colorMask(15);
}

void Pass::setPassName(const rt::String& n) {
    name = n;
    // A null name stays null in the field but takes the id of the text "null".
    passId = hxsl::Globals::allocID(n.isNull() ? rt::String("null") : n);
}

// With operation Add, Alpha mixes a source of 0.8 at alpha 0.25 over 0.4 as 0.8 * 0.25 + 0.4 *
// 0.75 = 0.5. The alpha channel uses the same factors. A value outside the list leaves the factors
// as they were.
void Pass::setBlendMode(h2d::BlendMode mode) {
    switch (mode) {
        case h2d::BlendMode::None: blend(Blend::One, Blend::Zero); break;
        case h2d::BlendMode::Alpha: blend(Blend::SrcAlpha, Blend::OneMinusSrcAlpha); break;
        case h2d::BlendMode::Add: blend(Blend::SrcAlpha, Blend::One); break;
        case h2d::BlendMode::SoftAdd: blend(Blend::OneMinusDstColor, Blend::One); break;
        case h2d::BlendMode::Multiply: blend(Blend::DstColor, Blend::Zero); break;
        case h2d::BlendMode::Erase: blend(Blend::Zero, Blend::OneMinusSrcColor); break;
        case h2d::BlendMode::Screen: blend(Blend::One, Blend::OneMinusSrcColor); break;
    }
}

rt::Ref<hxsl::Shader> Pass::addShader(const rt::Ref<hxsl::Shader>& s) {
    if (!s) return nullptr;
    // The head is stored again because the new link may come first.
    shaders = hxsl::ShaderList::addSort(s, shaders);
    return s;
}

bool Pass::removeShader(const rt::Ref<hxsl::Shader>& s) { return s && hxsl::ShaderList::remove(shaders, s.get()); }

hxsl::Shader* Pass::getShader(const rt::ClassInfo* cls) const {
    // Stops where the parent's part begins; a null `parentShaders` means the whole chain is the
    // pass's own.
    for (hxsl::ShaderList* l = shaders.get(); l && l != parentShaders.get(); l = l->next.get()) {
        if (!l->s) continue;
        // Climbs from the shader's class through its bases, so asking for a base class also finds
        // a subclass.
        for (const rt::ClassInfo* c = l->s->getClass(); c; c = rt::getSuperClass(c))
            if (c == cls) return l->s.get();
    }
    return nullptr;
}

// Say the own chain is A, B and the parent's is P, Q: the first call links B to P. If the parent
// then gets N in front, its head differs from the remembered P, the walk stops at P with B as the
// last own link, and B is linked to N. With an unchanged head nothing is walked.
hxsl::ShaderList* Pass::getShadersRec() {
    if (!parentPass || parentShaders == parentPass->shaders) return shaders.get();
    hxsl::ShaderList* lastOwn = nullptr;
    for (hxsl::ShaderList* l = shaders.get(); l && l != parentShaders.get(); l = l->next.get()) lastOwn = l;
    // Replaced only after the walk, which needs the old head to know where the own links end.
    parentShaders = parentPass->shaders;
    if (lastOwn)
        lastOwn->next = parentShaders;
    else
        shaders = parentShaders;
    return shaders.get();
}

void Pass::load(const Pass& p) {
    name = p.name;
    passId = p.passId;
    // The setters below write the same values into their ranges again; bits 30 and 31 belong to no
    // setter and come over only here.
    bits = p.bits;
    enableLights = p.enableLights;
    dynamicParameters = p.dynamicParameters;
    set_culling(p.culling);
    set_depthWrite(p.depthWrite);
    set_depthTest(p.depthTest);
    set_blendSrc(p.blendSrc);
    set_blendDst(p.blendDst);
    set_blendAlphaSrc(p.blendAlphaSrc);
    set_blendAlphaDst(p.blendAlphaDst);
    set_blendOp(p.blendOp);
    set_blendAlphaOp(p.blendAlphaOp);
    set_colorMask(p.colorMask);
    if (p.stencil) {
        // The pass gets a stencil object of its own, so later changes to one pass's stencil do not
        // reach the other. When p has none, this pass keeps what it has.
        if (!stencil) stencil = rt::create<Stencil>();
        stencil->load(*p.stencil);
    }
}

#define QV_PASS_SETTER(Type, field, shift, width) \
    Type Pass::set_##field(Type v) {               \
        field = v;                                 \
        bits = packBits(bits, shift, width, int(v));    \
        return v;                                  \
    }
// The ranges must not overlap and must be wide enough for their enum. For example, setColorMask
// with red and blue gives 1 | 4 = 5, stored from bit 26 as 0x14000000.
QV_PASS_SETTER(Face, culling, 0, 2)
QV_PASS_SETTER(bool, depthWrite, 2, 1)
QV_PASS_SETTER(Compare, depthTest, 3, 3)
QV_PASS_SETTER(Blend, blendSrc, 6, 4)
QV_PASS_SETTER(Blend, blendDst, 10, 4)
QV_PASS_SETTER(Blend, blendAlphaSrc, 14, 4)
QV_PASS_SETTER(Blend, blendAlphaDst, 18, 4)
QV_PASS_SETTER(Operation, blendOp, 22, 2)
QV_PASS_SETTER(Operation, blendAlphaOp, 24, 2)
QV_PASS_SETTER(int, colorMask, 26, 4)
#undef QV_PASS_SETTER

}  // namespace h3d::mat

QV_REFLECT(h3d::mat::Pass, "h3d.mat.Pass") {
    using P = h3d::mat::Pass;
    b.constructor<rt::String, rt::Ref<hxsl::ShaderList>, rt::Ref<P>>();
    b.field("name", &P::name);
    b.field("passId", &P::passId);
    b.field("bits", &P::bits);
    b.field("parentPass", &P::parentPass);
    b.field("parentShaders", &P::parentShaders);
    b.field("shaders", &P::shaders);
    b.field("nextPass", &P::nextPass);
    b.field("enableLights", &P::enableLights);
    b.field("dynamicParameters", &P::dynamicParameters);
    b.field("culling", &P::culling);
    b.method("set_culling", &P::set_culling);
    b.field("depthWrite", &P::depthWrite);
    b.method("set_depthWrite", &P::set_depthWrite);
    b.field("depthTest", &P::depthTest);
    b.method("set_depthTest", &P::set_depthTest);
    b.field("blendSrc", &P::blendSrc);
    b.method("set_blendSrc", &P::set_blendSrc);
    b.field("blendDst", &P::blendDst);
    b.method("set_blendDst", &P::set_blendDst);
    b.field("blendAlphaSrc", &P::blendAlphaSrc);
    b.method("set_blendAlphaSrc", &P::set_blendAlphaSrc);
    b.field("blendAlphaDst", &P::blendAlphaDst);
    b.method("set_blendAlphaDst", &P::set_blendAlphaDst);
    b.field("blendOp", &P::blendOp);
    b.method("set_blendOp", &P::set_blendOp);
    b.field("blendAlphaOp", &P::blendAlphaOp);
    b.method("set_blendAlphaOp", &P::set_blendAlphaOp);
    b.field("colorMask", &P::colorMask);
    b.method("set_colorMask", &P::set_colorMask);
    b.field("stencil", &P::stencil);
    b.method("depth", &P::depth);
    b.method("setColorMask", &P::setColorMask);
    b.method("setBlendMode", &P::setBlendMode);
    b.method("setPassName", &P::setPassName);
    b.method("addShader", &P::addShader);
    b.method("removeShader", &P::removeShader);
}
