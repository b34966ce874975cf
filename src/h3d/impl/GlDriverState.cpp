// GL driver render state: the packed pass word and the stencil words, compared with what was
// applied last so that only the differing groups of bits become GL calls, in a fixed order.
#include "h3d/impl/GlDriver.h"

namespace h3d::impl {

using sdl::GL;

// The engine's faces are the mirror of GL's: culling Back culls GL's front faces, and the
// stencil state of the engine's front face goes to GL's back face. Both follow from this table.
const int GlDriver::FACES[4] = {0, GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
// Indexed by the four-bit factor fields of the pass word, so the order is part of that format.
// selectMaterialBits relies on 0 being One and 1 being Zero.
const int GlDriver::BLEND[15] = {GL_ONE,
                                 GL_ZERO,
                                 GL_SRC_ALPHA,
                                 GL_SRC_COLOR,
                                 GL_DST_ALPHA,
                                 GL_DST_COLOR,
                                 GL_ONE_MINUS_SRC_ALPHA,
                                 GL_ONE_MINUS_SRC_COLOR,
                                 GL_ONE_MINUS_DST_ALPHA,
                                 GL_ONE_MINUS_DST_COLOR,
                                 GL_CONSTANT_COLOR,
                                 GL_CONSTANT_ALPHA,
                                 GL_ONE_MINUS_CONSTANT_COLOR,
                                 GL_ONE_MINUS_CONSTANT_ALPHA,
                                 GL_SRC_ALPHA_SATURATE};
// Index 0 is GL_ALWAYS, which lets selectMaterialBits treat a depth field of 0 as no depth test at
// all.
const int GlDriver::COMPARE[8] = {GL_ALWAYS, GL_NEVER, GL_EQUAL, GL_NOTEQUAL, GL_GREATER, GL_GEQUAL, GL_LESS, GL_LEQUAL};
const int GlDriver::STENCIL_OP[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT};
const int GlDriver::OP[3] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};
// Indexed by mip mode, then filter, then 0 for magnify or 1 for minify. The magnify entries never
// name a mipmap mode, since GL accepts none there.
const int GlDriver::TFILTERS[3][2][2] = {
    {{GL_NEAREST, GL_NEAREST}, {GL_LINEAR, GL_LINEAR}},
    {{GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST}, {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST}},
    {{GL_NEAREST, GL_NEAREST_MIPMAP_LINEAR}, {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR}},
};
const int GlDriver::TWRAP[2] = {GL_CLAMP_TO_EDGE, GL_REPEAT};

namespace {
// Table lookups where an index beyond the table reads as 0.
template <size_t N>
inline int at(const int (&t)[N], unsigned i) {
    // The packed fields can hold more than the tables do: a blend factor of 15 or an equation of 3
    // lands here.
    return i < N ? t[i] : 0;
}
}  // namespace

// A pass without a stencil still applies the default words, so the cached words always match GL.
// The stencil write mask also governs clears, even with the test disabled.
void GlDriver::selectMaterial(mat::Pass* pass) {
    selectMaterialBits(pass->bits);
    if (mat::Stencil* s = pass->stencil.get()) {
        if (!curStEnabled) {
            GL::enable(GL_STENCIL_TEST);
            curStEnabled = true;
        }
        selectStencilBits(s->opBits, s->frontRefBits, s->backRefBits);
    } else {
        if (curStEnabled) {
            GL::disable(GL_STENCIL_TEST);
            curStEnabled = false;
        }
        selectStencilBits(defStencil->opBits, defStencil->frontRefBits, defStencil->backRefBits);
    }
}

// A negative curMatBits means the GL state is unknown: every bit then counts as different and each
// group is sent, including the enables that otherwise depend on the old value.
void GlDriver::selectMaterialBits(int bits) {
    const int old = curMatBits;
    const unsigned diff = old < 0 ? ~0u : unsigned(old ^ bits);
    if (diff == 0) return;
    const unsigned b = unsigned(bits), o = unsigned(old);
    if (diff & 3) {
        unsigned cull = b & 3;
        if (cull) {
            // Enabled just on the way from no culling; a change from one face to another needs no
            // more than the new face.
            if (old < 0 || (o & 3) == 0) GL::enable(GL_CULL_FACE);
            GL::cullFace(FACES[cull]);
        } else {
            GL::disable(GL_CULL_FACE);
        }
    }
    if (diff & 0x3FFFC0) {
        unsigned cs = (b >> 6) & 15, cd = (b >> 10) & 15, as = (b >> 14) & 15, ad = (b >> 18) & 15;
        // The enable rule looks only at the old colour pair being (One, Zero).
        bool wasOff = old < 0 || (o & 0x3FC0) == 0x400;
        // One and Zero for both pairs means plain overwriting, so blending goes off. From there to
        // SrcAlpha and OneMinusSrcAlpha, fields 2 and 6 in both pairs, wasOff is true, so blending
        // is enabled and one blendFunc call serves colour and alpha.
        if (cs == as && cd == ad) {
            if (cs == 0 && cd == 1) {
                GL::disable(GL_BLEND);
            } else {
                if (wasOff) GL::enable(GL_BLEND);
                GL::blendFunc(at(BLEND, cs), at(BLEND, cd));
            }
        } else {
            if (wasOff) GL::enable(GL_BLEND);
            GL::blendFuncSeparate(at(BLEND, cs), at(BLEND, cd), at(BLEND, as), at(BLEND, ad));
        }
    }
    if (diff & (15u << 22)) {
        unsigned c = (b >> 22) & 3, a = (b >> 24) & 3;
        if (c == a)
            GL::blendEquation(at(OP, c));
        else
            GL::blendEquationSeparate(at(OP, c), at(OP, a));
    }
    if (diff & 4) GL::depthMask((b >> 2) & 1);
    if (diff & 0x38) {
        unsigned k = (b >> 3) & 7;
        // With the depth test disabled GL writes no depth either, whatever the depth mask set
        // above says.
        if (k) {
            if (old < 0 || (o & 0x38) == 0) GL::enable(GL_DEPTH_TEST);
            GL::depthFunc(COMPARE[k]);
        } else {
            GL::disable(GL_DEPTH_TEST);
        }
    }
    if (diff & (15u << 26)) GL::colorMask((b >> 26) & 1, (b >> 27) & 1, (b >> 28) & 1, (b >> 29) & 1);
    curMatBits = bits;
}

// In `op`, bits 0-2 are the front comparison and 3-11 its three operations; bits 12-14 and 15-23
// are the same for the back. Each reference word holds the reference, read mask and write mask in
// its three low bytes: 0xFF0F01 is reference 1, read mask 0x0F, write mask 0xFF.
void GlDriver::selectStencilBits(int op, int fr, int br) {
    const unsigned dOp = unsigned(curStOpBits ^ op), dFr = unsigned(curStFrBits ^ fr), dBr = unsigned(curStBrBits ^ br);
    if ((dOp | dFr | dBr) == 0) return;
    const unsigned o = unsigned(op), f = unsigned(fr), k = unsigned(br);
    if (dOp & 0xFF8)
        GL::stencilOpSeparate(FACES[2], STENCIL_OP[(o >> 3) & 7], STENCIL_OP[(o >> 6) & 7], STENCIL_OP[(o >> 9) & 7]);
    if (dOp & 0xFF8000)
        GL::stencilOpSeparate(FACES[1], STENCIL_OP[(o >> 15) & 7], STENCIL_OP[(o >> 18) & 7], STENCIL_OP[(o >> 21) & 7]);
    // GL takes comparison, reference and read mask in one call, so a change in either word sends
    // all three.
    if ((dOp & 7) || (dFr & 0xFFFF)) GL::stencilFuncSeparate(FACES[2], COMPARE[o & 7], int(f & 0xFF), int((f >> 8) & 0xFF));
    if ((dOp & 0x7000) || (dBr & 0xFFFF))
        GL::stencilFuncSeparate(FACES[1], COMPARE[(o >> 12) & 7], int(k & 0xFF), int((k >> 8) & 0xFF));
    if (dFr & 0xFF0000) GL::stencilMaskSeparate(FACES[2], int((f >> 16) & 0xFF));
    if (dBr & 0xFF0000) GL::stencilMaskSeparate(FACES[1], int((k >> 16) & 0xFF));
    // Whole words are stored, including bits that led to no call, so the next comparison starts
    // from exactly what was asked for.
    curStOpBits = op;
    curStFrBits = fr;
    curStBrBits = br;
}

}  // namespace h3d::impl
