#include "h3d/mat/Pass.h"
#include "rt/Reflect.h"

namespace h3d::mat {

void Pass::construct(rt::String n) {
    name = std::move(n);
    set_culling(Face::Back);
    blend(Blend::One, Blend::Zero);
    depth(true, Compare::Less);
    set_blendOp(Operation::Add);
    set_blendAlphaOp(Operation::Add);
    set_colorMask(15);
}

#define QV_PASS_SETTER(Type, field, shift, width) \
    Type Pass::set_##field(Type v) {               \
        field = v;                                 \
        bits = packBits(bits, shift, width, int(v));    \
        return v;                                  \
    }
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
    b.constructor<rt::String>();
    b.field("name", &P::name);
    b.field("bits", &P::bits);
}
