// The part of a pass that the GL driver reads: the fixed-function render state packed into one
// word `bits`, kept in step with the readable fields by the setters, and an optional stencil.
// The shader chain, pass names and blend modes of a full pass are added with the material system.
#pragma once

#include "h3d/mat/Stencil.h"

namespace h3d::mat {

class Pass : public rt::Object {
    QV_CLASS(Pass, rt::Object)
public:
    rt::String name;
    int bits = 0;
    Face culling{};
    bool depthWrite = false;
    Compare depthTest{};
    Blend blendSrc{}, blendDst{}, blendAlphaSrc{}, blendAlphaDst{};
    Operation blendOp{}, blendAlphaOp{};
    int colorMask = 0;
    rt::Ref<Stencil> stencil;

    // Culling Back, depth write on with test Less, factors One and Zero, operations Add, mask 15.
    void construct(rt::String name = rt::String());

    Face set_culling(Face v);
    bool set_depthWrite(bool v);
    Compare set_depthTest(Compare v);
    Blend set_blendSrc(Blend v);
    Blend set_blendDst(Blend v);
    Blend set_blendAlphaSrc(Blend v);
    Blend set_blendAlphaDst(Blend v);
    Operation set_blendOp(Operation v);
    Operation set_blendAlphaOp(Operation v);
    // Stores the whole value; only its low four bits go into the word.
    int set_colorMask(int v);

    void depth(bool write, Compare test) {
        set_depthWrite(write);
        set_depthTest(test);
    }
    void setColorMask(bool r, bool g, bool b, bool a) { set_colorMask(int(r) | int(g) << 1 | int(b) << 2 | int(a) << 3); }
    // Both factor pairs at once.
    void blend(Blend src, Blend dst) {
        set_blendSrc(src), set_blendAlphaSrc(src);
        set_blendDst(dst), set_blendAlphaDst(dst);
    }
};

}  // namespace h3d::mat
